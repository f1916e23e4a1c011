#pragma once
// A database with one registered recorder, deliveries and samples written as the
// tests need them, and the PDF text of a report.
#include "support/testdb.h"

#include <QDateTime>
#include <QStringList>

namespace reportfixture {

inline constexpr int kRecorder = 501;

// Registers recorder kRecorder with a name and the probe names given.
void addRecorder(DataModule &dm, const QStringList &probeNames);

// A delivery of kRecorder; an invalid end leaves it open.
void addDelivery(const testsupport::TestDatabase &db, int id, const QDateTime &start, const QDateTime &end);

struct Row {
    QDateTime time;
    double probes[4];
    int alarms;
    int doors[4];  // -1 stays -1: the contact is not fitted
};
void addSamples(const testsupport::TestDatabase &db, const QVector<Row> &rows);

// `count` samples of kRecorder a minute apart from `start`, with plain values.
void addMinuteSamples(const testsupport::TestDatabase &db, const QDateTime &start, int count);

// The pages of a PDF as pdftotext -layout reads them.
QStringList pdfPages(const QString &path);

} // namespace reportfixture
