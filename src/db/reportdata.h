#pragma once
// What the reports read besides the header: a recorder's samples over a period,
// fetched a batch at a time so that a long report can show its first page while
// the rest is still arriving.
#include "db/fb.h"
#include "db/samples.h"

#include <QDateTime>
#include <QVector>


class DataModule;

// The recorder's samples from `from` to `to` (both included), in time order, from
// one range query on browseTransaction that stays open until the last row is
// read or the cursor is destroyed.
class SampleCursor {
public:
    SampleCursor(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to);

    // Appends up to `count` further rows; returns how many came.
    int fetch(QVector<SampleReading> &rows, int count);
    bool atEnd() const { return m_atEnd; }

private:
    fb::Query m_query;
    bool m_atEnd = false;
};

// The summary of the recorder's samples from `from` to `to` (both included), read
// a batch at a time through a SampleCursor, so a year of samples is never held
// at once.
SampleSummary summarizePeriod(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to);
