/*
 * Translates between 32-byte recorder records and Record structs, and works out where an image's
 * records begin and how many fit. The constructor builds the header from the stored bytes and
 * counts the records once; records are decoded later from those same bytes. decodeRecord and
 * encodeRecord share one set of offsets, so a change to either needs its match in the other.
 */
#include "recorder/memoryimage.h"

#include <QtEndian>
#include <algorithm>

RecordKind Record::kind() const
{
    switch (recordType) {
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

Record decodeRecord(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    Record r;
    r.recordType = b[0];
    r.recordFlag = b[1];
    r.ambientByte = b[2];
    r.alarmBits = b[3];
    r.deliveryNumber = b[5];
    r.probeInvalid = b[6];
    for (int i = 0; i < 4; ++i) {
        r.doorState[i] = b[8 + i];
        r.probeStatus[i] = qFromLittleEndian<quint16>(b + 16 + 2 * i);
        r.probeValue[i] = qFromLittleEndian<qint16>(b + 24 + 2 * i);
    }
    r.rawTime = qFromLittleEndian<quint32>(b + 12);
    return r;
}

void encodeRecord(const Record &r, char *bytes)
{
    auto *b = reinterpret_cast<uchar *>(bytes);
    // Bytes 4 and 7 belong to no field, so clearing first keeps old buffer contents out of them.
    std::fill(b, b + RecordSize, uchar(0));
    b[0] = r.recordType;
    b[1] = r.recordFlag;
    b[2] = r.ambientByte;
    b[3] = r.alarmBits;
    b[5] = r.deliveryNumber;
    b[6] = r.probeInvalid;
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = r.doorState[i];
        qToLittleEndian<quint16>(r.probeStatus[i], b + 16 + 2 * i);
        qToLittleEndian<qint16>(r.probeValue[i], b + 24 + 2 * i);
    }
    qToLittleEndian<quint32>(r.rawTime, b + 12);
}

qint64 recordsStartOf(qint64 fileSize)
{
    return fileSize <= 2 * 1024 * 1024 ? 4096 : 1024 * 1024;
}

// m_bytes must stay declared before m_header, which is built from it after the parameter has been
// moved away.
MemoryImage::MemoryImage(QByteArray bytes) : m_bytes(std::move(bytes)), m_header(m_bytes)
{
    const qint64 area = size() - recordsStart();
    // A bare 512-byte header gives 512 - 4096 = -3584, hence the test for a positive area.
    m_count = area > 0 ? area / RecordSize : 0;
}

MemoryImage MemoryImage::load(const QString &path)
{
    return MemoryImage(readRecorderFile(path));
}
