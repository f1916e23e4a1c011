#pragma once
// The delivery report: the printed record of a trip or of a recorder's period, a
// title block (the printout header, the trip or period line, the recorder's
// number and name) over a table with one line per stored sample. It reads the
// database only. Samples arrive a batch at a time, so a long report can show its
// first pages while the rest is still being fetched.
#include "db/samples.h"
#include "reports/layout.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>

#include <array>
#include <limits>
#include <memory>

class DataModule;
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

    // Fetches up to `count` further samples and lays the new pages out; false
    // once every sample is in.
    bool fetchMore(int count);
    void fetchAll();

    const report::Layout &layout() const { return *m_layout; }
    report::Layout &layout() { return *m_layout; }

    // The line saying whether the recorder's original memory confirms the
    // report's range, made once every sample is in; empty before, or with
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
    // year of samples stays small.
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
    // Checks the report's range against the recorder's original memory.
    void checkOriginals();

    DataModule &m_dm;
    int m_recorder;
    QDateTime m_from;
    QDateTime m_to;
    QString m_originalsLine;  // set once complete
    DeliveryReportTexts m_texts;
    QLocale m_locale;
    QVector<Row> m_rows;
    SummaryBuilder m_summary;
    std::unique_ptr<SampleCursor> m_cursor;
    std::unique_ptr<report::Layout> m_layout;
};

