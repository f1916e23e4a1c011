#pragma once
// The recorder memory image: a 512-byte header block, then 32-byte records up to
// the end of the file. There is no record count and no end marker.
#include "recorder/headerblock.h"

#include <QByteArray>
#include <QDateTime>
#include <array>

// Record types.
inline constexpr int SampleRecord = 1;     // 1 and 2 are samples, handled alike
inline constexpr int SampleRecord2 = 2;
inline constexpr int DeliveryStartRecord = 15;
inline constexpr int DeliveryEndRecord = 16;
inline constexpr int EmptyRecord = 255;

inline constexpr int RecordSize = 32;

enum class RecordKind { Sample, DeliveryStart, DeliveryEnd, Empty, Ignored };

// One 32-byte record. Start and end records carry RecordType, deliveryNumber and
// the time only; samples carry everything but deliveryNumber.
struct Record {
    quint8 recordType = EmptyRecord;
    quint8 recordFlag = 0;
    quint8 ambientByte = 0;      // unscaled, 0 .. 255
    quint8 alarmBits = 0;        // two bits a probe: bit 2i high, bit 2i+1 low alarm of probe i+1
    quint8 deliveryNumber = 0;   // 1 .. 255 as the recorder counts; 0: none
    quint8 probeInvalid = 0;     // bit i: the value of probe i+1 is not valid
    std::array<quint8, 4> doorState{};
    quint32 rawTime = 0;         // seconds since 1970-01-01 00:00:00, wall clock
    std::array<quint16, 4> probeStatus{}; // 0: no probe; bit 15: raw integer, else tenths
    std::array<qint16, 4> probeValue{};

    // The time as a naive wall-clock value (a QDateTime in UTC used as a plain value).
    QDateTime recordTime() const { return QDateTime::fromSecsSinceEpoch(rawTime, Qt::UTC); }
    RecordKind kind() const;
    // Probe i (0 .. 3) is fitted and its value is valid.
    bool probeValid(int i) const { return probeStatus[i] != 0 && !(probeInvalid & (1 << i)); }
    // Probe i (0 .. 3) gives a raw integer rather than tenths of a degree.
    bool probeRaw(int i) const { return probeStatus[i] & 0x8000; }
};

// The 32 bytes at `bytes` as a record.
Record decodeRecord(const char *bytes);
// The inverse of decodeRecord, for the simulator and the tests: writes 32 bytes
// (the bytes not read are written as 0).
void encodeRecord(const Record &record, char *bytes);

// Offset of the first record in an image of that size: 4096 up to 2 MiB
// included, 1 MiB in larger images.
qint64 recordsStartOf(qint64 fileSize);

// A whole image held in memory, decoded record by record on request: the
// records of a 32 MiB image are never held as a list. A tail shorter than a
// record after the last whole record is ignored.
class MemoryImage {
public:
    // Refuses data shorter than a header block with an Error.
    explicit MemoryImage(QByteArray bytes);
    static MemoryImage load(const QString &path);

    const HeaderBlock &header() const { return m_header; }
    // The image as read, header block and records.
    const QByteArray &bytes() const { return m_bytes; }
    qint64 size() const { return m_bytes.size(); }
    qint64 recordsStart() const { return recordsStartOf(size()); }
    qint64 recordCount() const { return m_count; }
    // Record i, 0 .. recordCount() - 1; its bytes start at recordsStart() + 32 i.
    Record record(qint64 i) const { return decodeRecord(recordBytes(i)); }
    const char *recordBytes(qint64 i) const { return m_bytes.constData() + recordsStart() + i * RecordSize; }

private:
    QByteArray m_bytes;
    HeaderBlock m_header;
    qint64 m_count = 0;
};
