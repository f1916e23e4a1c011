#pragma once
// The delivery report: the printed record of a trip or of a recorder's period, a
// title block (the printout header, the trip or period line, the recorder's
// number and name) over a table with one line per stored sample. It reads the
// database only. Samples arrive a batch at a time, so a long report can show its
// first pages while the rest is still being fetched; meanwhile a thread of its own
// decodes the recorder's original memory, against which the samples are checked
// as they arrive.
#include "db/samples.h"
#include "reports/layout.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>

#include <array>
#include <atomic>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <memory>

class DataModule;
class RecorderCheck;
class SampleCursor;

// The texts of the title block and the column headings.
struct DeliveryReportTexts {
    QString header;       // the printout header, lines separated by "\n"
    QString trip;         // "Рейс:    start  -  end" or "Распечатка за период:    start  -  end"
    QString serial;       // "№ серийный: N"
    QString name;         // "Название:       NAZWA"
    std::array<QString, 4> probeNames;
    std::array<QString, 4> doorNames;  // NAZWAD1..NAZWAD4 when set, else "Д 1".."Д 4"
    QString documentTitle;  // the name its file and print job carry
};

class DeliveryReport : public report::RowSource {
public:
    // The report of delivery `id`; nullptr when there is no such delivery. An
    // open delivery runs to the current time.
    static std::unique_ptr<DeliveryReport> forDelivery(DataModule &dm, int id);
    // Every sample of the recorder from `from` to `to`, both included.
    static std::unique_ptr<DeliveryReport> forPeriod(DataModule &dm, int recorder, const QDateTime &from,
                                                     const QDateTime &to);
    ~DeliveryReport() override;

    const DeliveryReportTexts &texts() const { return m_texts; }
    int sampleCount() const { return int(m_rows.size()); }

    // Fetches up to `count` further samples and lays the new pages out; once
    // every sample is in, a further call adds the closing bands (waiting a few
    // milliseconds for the check against the originals when it is not done yet).
    // False once the report is complete.
    bool fetchMore(int count);
    void fetchAll();

    const report::Layout &layout() const { return *m_layout; }
    report::Layout &layout() { return *m_layout; }

    // The line saying whether the recorder's original memory confirms the
    // report's range, made once the report is complete; empty before, or with
    // nothing to confirm.
    const QString &originalsLine() const { return m_originalsLine; }

    // The summary of the samples fetched so far; printed after the table once
    // every sample is in.
    SampleSummary summary() const { return m_summary.result(); }

    int rowCount() const override { return int(m_rows.size()); }
    bool complete() const override;
    void rowTexts(int row, QVector<QString> &texts) const override;

    // The samples fetched with the first pages: a few pages' worth.
    static constexpr int kFirstBatch = 400;

private:
    DeliveryReport(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to, const QString &tripLabel);

    // What a line prints of a sample, in a fifth of a SampleReading's room, so a
    // year of samples stays small. They are kept in a deque, which grows without
    // moving the rows it has.
    struct Row {
        qint64 msecs;            // the naive wall-clock time
        qint32 hundredths[4];    // the stored probe values; kNoReading for NULL
        qint16 doors[4];
        qint16 alarms;
    };
    static constexpr qint32 kNoReading = std::numeric_limits<qint32>::min();
    static constexpr qint64 kMaxHundredths = std::numeric_limits<qint32>::max();
    void append(const QVector<SampleReading> &samples);
    // The closing bands: the line under the table, then the summary and the
    // line of the check against the originals once complete.
    QVector<report::Band> trailingBands() const;
    // Takes the check made on its thread when it is done (or once done, after
    // waiting up to `waitMs`) and adds the samples fetched meanwhile; false while
    // it is not done. Throws what the check threw, at this call and every later one.
    bool takeCheck(int waitMs);
    // Makes the line of the check; the report is complete.
    void finish();

    QString m_originalsLine;  // set once complete
    DeliveryReportTexts m_texts;
    QLocale m_locale;
    std::deque<Row> m_rows;
    SummaryBuilder m_summary;
    std::unique_ptr<SampleCursor> m_cursor;
    std::unique_ptr<RecorderCheck> m_check;
    std::atomic<bool> m_cancelled{false};  // the report is going: the check's thread stops
    std::future<std::unique_ptr<RecorderCheck>> m_checking;
    std::exception_ptr m_checkFailed;  // what the check threw, thrown again by each later call
    QVector<SampleReading> m_unchecked;  // fetched before the check was made
    bool m_complete = false;
    std::unique_ptr<report::Layout> m_layout;
};

