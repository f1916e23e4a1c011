#include "recorder/memoryimage.h"

#include <QtEndian>
#include <algorithm>

RecordKind Record::kind() const
{
    switch (RecordType) {
    case SampleRecord:
    case SampleRecord2:
        return RecordKind::Sample;
    case DeliveryStartRecord:
        return RecordKind::DeliveryStart;
    case DeliveryEndRecord:
        return RecordKind::DeliveryEnd;
    case EmptyRecord:
        return RecordKind::Empty;
    default:
        return RecordKind::Ignored;
    }
}

Record DecodeRecord(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    Record r;
    r.RecordType = b[0];
    r.RecordFlag = b[1];
    r.AmbientByte = b[2];
    r.AlarmBits = b[3];
    r.DeliveryNumber = b[5];
    r.ProbeInvalid = b[6];
    for (int i = 0; i < 4; ++i) {
        r.DoorState[i] = b[8 + i];
        r.ProbeStatus[i] = qFromLittleEndian<quint16>(b + 16 + 2 * i);
        r.ProbeValue[i] = qFromLittleEndian<qint16>(b + 24 + 2 * i);
    }
    r.RawTime = qFromLittleEndian<quint32>(b + 12);
    return r;
}

void EncodeRecord(const Record &r, char *bytes)
{
    auto *b = reinterpret_cast<uchar *>(bytes);
    std::fill(b, b + RecordSize, uchar(0));
    b[0] = r.RecordType;
    b[1] = r.RecordFlag;
    b[2] = r.AmbientByte;
    b[3] = r.AlarmBits;
    b[5] = r.DeliveryNumber;
    b[6] = r.ProbeInvalid;
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = r.DoorState[i];
        qToLittleEndian<quint16>(r.ProbeStatus[i], b + 16 + 2 * i);
        qToLittleEndian<qint16>(r.ProbeValue[i], b + 24 + 2 * i);
    }
    qToLittleEndian<quint32>(r.RawTime, b + 12);
}

qint64 RecordsStart(qint64 fileSize)
{
    return fileSize <= 2 * 1024 * 1024 ? 4096 : 1024 * 1024;
}

MemoryImage::MemoryImage(QByteArray bytes) : m_bytes(std::move(bytes)), m_header(m_bytes)
{
    const qint64 area = size() - recordsStart();
    m_count = area > 0 ? area / RecordSize : 0;
}

MemoryImage MemoryImage::load(const QString &path)
{
    return MemoryImage(ReadRecorderFile(path));
}
