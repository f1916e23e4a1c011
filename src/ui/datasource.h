#pragma once
// What the windows' small widgets read and change: the browser's calendars, day
// pages and cards, the recorder tiles and the recorder list. The window that owns
// them hands a source down at construction; DatabaseSource is the program's
// database, a test may give a small source of its own.
#include "db/deliveries.h"
#include "db/recorders.h"
#include "db/samples.h"
#include <optional>

class DataModule;

class DataSource {
public:
    virtual ~DataSource() = default;

    // Every registered recorder.
    virtual QList<RecorderRow> recorders() = 0;
    // A recorder's registration; nothing when it is not registered.
    virtual std::optional<RecorderRow> recorder(int number) = 0;
    // Deletes a registration (its deliveries and samples stay); false when refused.
    virtual bool removeRecorder(int number) = 0;

    // recorderFilter: a recorder's number, or -1 for all of them.
    virtual std::optional<DeliveryYears> deliveryYears(int recorderFilter) = 0;
    virtual QVector<DayDeliveries> dayDeliveries(QDate from, QDate to, int recorderFilter) = 0;
    virtual QVector<DeliveryListing> deliveries(int recorderFilter, const QDateTime &from,
                                                const QDateTime &to) = 0;
    // A recorder's samples from `from` to `to`, both included, in time order.
    virtual QVector<SampleReading> samples(int recorder, const QDateTime &from, const QDateTime &to) = 0;
};

// The program's database, read on its browse transaction.
class DatabaseSource final : public DataSource {
public:
    explicit DatabaseSource(DataModule &dm) : m_dm(dm) {}

    QList<RecorderRow> recorders() override { return listRecorders(m_dm); }
    std::optional<RecorderRow> recorder(int number) override { return readRecorder(m_dm, number); }
    bool removeRecorder(int number) override { return deleteRecorder(m_dm, number); }
    std::optional<DeliveryYears> deliveryYears(int recorderFilter) override
    {
        return readDeliveryYears(m_dm, recorderFilter);
    }
    QVector<DayDeliveries> dayDeliveries(QDate from, QDate to, int recorderFilter) override
    {
        return readDayDeliveries(m_dm, from, to, recorderFilter);
    }
    QVector<DeliveryListing> deliveries(int recorderFilter, const QDateTime &from, const QDateTime &to) override
    {
        return readDeliveries(m_dm, recorderFilter, from, to);
    }
    QVector<SampleReading> samples(int recorder, const QDateTime &from, const QDateTime &to) override
    {
        return readSamples(m_dm, recorder, from, to);
    }

private:
    DataModule &m_dm;
};
