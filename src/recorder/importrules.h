#pragma once
// The rules by which an image's records become stored rows, free of any
// database: the values of a sample row, the model text of a recorder, and the
// deliveries that start and end records open and close.
#include "recorder/memoryimage.h"

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class HeaderBlock;

// One sample row (POZYCJE) as the import stores it. Its values split in two:
// those that change from sample to sample (time, ambient value, probe values)
// and the rest, which stay the same over long runs of samples (the row's kind).
struct Sample {
    qint64 time = 0;  // seconds since 1970, wall clock
    int ambient = 0;  // 0 .. 255, unscaled
    // As recorded: tenths of a degree, or the raw integer when the probe's type
    // is 32768; -3000 when the probe had no valid value.
    std::array<qint16, 4> probe{};
    // TYP1..TYP4 (32768 or 0), DRZWI..DRZWI4 (-1: door not fitted), ALARMY,
    // TYP_REKORDU, FLAGA.
    std::array<int, 11> kind{};

    int probeType(int i) const { return kind[size_t(i)]; }
    // The stored probe value: degrees with one decimal, or the raw integer.
    double probeValue(int i) const { return probeType(i) != 0 ? double(probe[size_t(i)]) : probe[size_t(i)] / 10.0; }
    int door(int i) const { return kind[size_t(4 + i)]; }
    int alarms() const { return kind[8]; }
    int recordType() const { return kind[9]; }
    int flag() const { return kind[10]; }
};

// The row of a sample record: an invalid probe value (status 0, or its bit of
// ProbeInvalid set) becomes -3000; a door whose contact the header marks as not
// fitted reads -1.
Sample sampleOf(const Record &record, const HeaderBlock &header);

// The model text of a recorder: "Kriotrak-R" for model flag 0, else "Kriotrak-C".
QString modelText(int modelFlag);

// One delivery of a recorder, as stored and as the records change it.
struct Delivery {
    int id = 0;  // 0 until stored
    qint64 start = 0;
    std::optional<qint64> end;
    std::optional<qint64> storedEnd;  // as the database holds it
    int number = 0;                   // as the recorder counts, 1 .. 255; 0: none
};

// A recorder's deliveries while records are examined:
//  - a start record opens a delivery unless one of the recorder starts at that
//    time already, and first ends the latest delivery started before it when
//    that one is still open;
//  - an end record ends the latest delivery started before it (with its number,
//    when it has one); an end only ever moves earlier.
class DeliveryBook {
public:
    // A delivery the database holds. Of two stored with one start the first serves.
    void addStored(const Delivery &d);
    void start(qint64 time, int number);
    void end(qint64 time, int number);

    // Deliveries opened by start records and not stored yet, in their order.
    const std::vector<Delivery *> &opened() const { return m_opened; }
    // Stored deliveries whose end differs from what the database holds.
    std::vector<Delivery *> changedEnds() const;
    bool hasChanges() const { return !m_opened.empty() || !changedEnds().empty(); }
    // Every delivery of the book, stored and opened, in the order they came.
    std::vector<const Delivery *> all() const;

private:
    Delivery *add(const Delivery &d);
    static Delivery *latestBefore(const std::map<qint64, Delivery *> &byStart, qint64 t);

    std::vector<std::unique_ptr<Delivery>> m_all;
    std::map<qint64, Delivery *> m_byStart;
    std::array<std::map<qint64, Delivery *>, 256> m_byNumber;
    std::vector<Delivery *> m_opened;
};

// What the import stores of images imported one after the other into a
// database that held none of their rows: each record examined in order, as the
// import examines it. Checks the stored rows against the recorder's originals.
class ImportReplay {
public:
    // Samples are kept from `from` to `to` (seconds since 1970, both included).
    ImportReplay(qint64 from, qint64 to) : m_from(from), m_to(to) {}

    // The records of the next image imported; `source` names it in the result.
    void add(const MemoryImage &image, int source);

    struct Original {
        Sample sample;
        int source = 0;  // the image whose record it is
    };
    // The samples kept, in time order: of two at one instant the first one
    // imported, as a recorder has at most one sample per instant.
    std::vector<Original> samples() const;
    // Every delivery the records open, with its end and number, in order of start.
    std::vector<Delivery> deliveries() const;

private:
    qint64 m_from;
    qint64 m_to;
    std::unordered_map<qint64, Original> m_samples;
    DeliveryBook m_book;
};
