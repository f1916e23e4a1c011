#pragma once
// A recorder simulator: a realistic memory image for tests, benchmarks and
// anyone without a recorder at hand. The same options give the same bytes on
// every platform and compiler (our own generator, integer arithmetic only).
#include <QByteArray>
#include <QDateTime>
#include <QString>

struct SimulatorOptions {
    static constexpr qint64 DefaultSize = 2 * 1024 * 1024;
    static constexpr qint64 MaxSize = 1024 * 1024 * 1024;

    qint64 serial = 12345;
    // Naive wall-clock time of the first sample (UTC used as a plain value).
    QDateTime start = QDateTime(QDate(2024, 1, 8), QTime(6, 0), Qt::UTC);
    qint64 days = 7;
    qint64 intervalSeconds = 300;
    qint64 size = DefaultSize;
    quint64 seed = 1;
    qint64 modelFlag = 0;

    // What is wrong with the options, empty when they can be simulated. The
    // numbers are wide so that a value out of range is told, never truncated.
    QString problem() const;
};

// A memory image of options.size bytes: a header with names and alarm settings,
// samples every intervalSeconds over the days (fewer when the record area fills
// up), deliveries with start and end records, door openings, alarm bits, now and
// then a probe absent or invalid, the rest of the record area empty (0xFF).
// Options with a problem() are refused with an Error.
QByteArray simulateImage(const SimulatorOptions &options);
