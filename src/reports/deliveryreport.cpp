/*
 * Builds the printed report of a recorder's samples and feeds it to a page layout. The constructor
 * reads the title texts and a first batch of samples; a report that ends there is checked and
 * finished at once, while a longer one starts a check on another thread and leaves the rest to
 * repeated fetchMore() calls. Every batch passes through append(), which stores compact rows, adds
 * to the summary and hands the samples to the check or holds them until it is ready. When both the
 * samples and the check are in, finish() makes the originals line and the closing bands are
 * replaced. The layout asks for row texts by index, so detailBand() and rowTexts() must agree on
 * the order of columns.
 */
#include "reports/deliveryreport.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/evidence.h"
#include "db/printoutheader.h"
#include "db/recorders.h"
#include "db/reportdata.h"
#include "recorder/presentation.h"
#include "reports/fonts.h"
#include "import/verify.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The template: A4 portrait, margins of 15 mm, 180 mm of printable width.
constexpr double kWidth = 180.0;
constexpr double kRowHeight = 4.2;
// Also the height of the closing band, whose only content is a line at its top.
constexpr double kHeadingHeight = 5.3;

using report::sansFont;

QFont fixedFont()
{
    QFont f(QStringLiteral("Courier New"));
    // The hint and the fixed pitch ask for another monospaced face where Courier New is not
    // installed, so the figures still line up.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(10);
    return f;
}

// The left edges of the probe and door columns (mm from the printable area's
// left edge) and their widths.
constexpr double kProbeLeft[4] = {50.8, 73.7, 97.0, 119.8};
// The boxes have to end before the next separator: the first probe column ends at 50.8 + 21.4 =
// 72.2 mm and the line stands at 73.0.
constexpr double kProbeWidth = 21.4;
constexpr double kDoorLeft[4] = {142.9, 152.3, 161.8, 171.3};
constexpr double kDoorWidth = 6.35;
// Drawn only in the column header: one line before each probe and each door column. Moving a
// column means moving its separator too.
constexpr double kSeparators[8] = {50.0, 73.0, 96.0, 119.1, 141.8, 150.9, 160.4, 169.5};

// The bands above the rows: title, trip block and column header. The header is marked to appear
// only with rows, so a report without samples goes from the trip block to its note.
QVector<report::Band> leadingBands(const DeliveryReportTexts &t)
{
    using report::Band;
    using report::TextBox;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    Band title;
    title.height = 8.5;
    title.grows = true;
    title.frame = true;
    title.texts << TextBox{QRectF(1.1, 1.0, 177.2, 6.5), t.header, sansFont(12, true), Qt::AlignHCenter | Qt::AlignTop,
                           true};

    Band trip;
    trip.height = 16.2;
    trip.grows = true;
    trip.frame = true;
    // Trip, serial number and name share one box as three lines, so the block grows as a whole
    // when one of them wraps.
    trip.texts << TextBox{QRectF(3.0, 0.8, 170.2, 14.6), t.trip + QLatin1Char('\n') + t.serial + QLatin1Char('\n') + t.name,
                          sansFont(12, true), Qt::AlignLeft | Qt::AlignTop, true};

    Band columns;
    columns.height = kHeadingHeight;
    columns.frame = true;
    columns.onlyWithRows = true;
    const QFont bold = sansFont(10, true);
    columns.texts << TextBox{QRectF(1.1, 0, 47.6, kHeadingHeight), QStringLiteral("Дата и время измерения"), bold,
                             Qt::AlignLeft | Qt::AlignVCenter, false};
    for (int i = 0; i < 4; ++i)
        columns.texts << TextBox{QRectF(kProbeLeft[i], 0, kProbeWidth, kHeadingHeight), t.probeNames[size_t(i)], bold,
                                 right, false};
    for (int i = 0; i < 4; ++i)
        columns.texts << TextBox{QRectF(kDoorLeft[i], 0, kDoorWidth, kHeadingHeight), defaultDoorLabel(i), bold,
                                 right, false};
    // Runs after all the headings are in; a heading appended below this loop would not be clipped.
    for (report::TextBox &heading : columns.texts)  // a long probe name stays in its column
        heading.clip = true;
    for (double x : kSeparators)
        columns.lines << QLineF(x, 0, x, kHeadingHeight);
    return {title, trip, columns};
}

// One sample: time, four probe texts, four door marks; only the outer vertical
// lines, so the rows form an open-sided box under the column header.
report::Band detailBand()
{
    report::Band row;
    row.height = kRowHeight;
    const QFont fixed = fixedFont();
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The texts stay empty here because they differ per row. The boxes are in the order rowTexts()
    // fills: 0 the time, 1 to 4 the probes, 5 to 8 the doors.
    row.texts << report::TextBox{QRectF(2.1, 0, 47.6, kRowHeight), {}, fixed, Qt::AlignLeft | Qt::AlignVCenter, false};
    for (double left : kProbeLeft)
        row.texts << report::TextBox{QRectF(left, 0, kProbeWidth, kRowHeight), {}, fixed, right, false};
    for (double left : kDoorLeft)
        row.texts << report::TextBox{QRectF(left, 0, kDoorWidth, kRowHeight), {}, fixed, right, false};
    row.lines << QLineF(0, 0, 0, kRowHeight) << QLineF(kWidth, 0, kWidth, kRowHeight);
    return row;
}

// The closing line under the last row.
report::Band footerBand()
{
    report::Band footer;
    footer.height = kHeadingHeight;
    footer.onlyWithRows = true;
    footer.lines << QLineF(0, 0, kWidth, 0);
    return footer;
}

// Under the title of a report without samples.
report::Band noDataBand()
{
    report::Band note;
    note.height = 10;
    note.texts << report::TextBox{QRectF(1.1, 3.0, kWidth - 2.2, 6.0), noDataText(), sansFont(11, false),
                                  Qt::AlignLeft | Qt::AlignTop, false};
    return note;
}

// The summary table after the closing line: a row per probe with a reading (its
// minimum and maximum over the times they were first reached) and a row per
// fitted door, then the line saying how long a sample counts.
constexpr double kSummaryLine = 3.6;

QFont smallFixedFont()
{
    QFont f = fixedFont();
    f.setPointSizeF(8);
    return f;
}

// Lays the table out from top to bottom with y as the running position in mm; each part advances y
// by the height it used, and the band's height is taken from y at the end. A part without any
// probe or door is left out, heading included.
report::Band summaryBand(const SampleSummary &summary, const DeliveryReportTexts &t, const QLocale &locale)
{
    using report::TextBox;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment leftAlign = Qt::AlignLeft | Qt::AlignVCenter;
    const QFont heading = sansFont(8, true);
    const QFont value = smallFixedFont();
    // Column left edges and widths (mm): name, readings, minimum, maximum, mean,
    // mean kinetic temperature, high alarm, low alarm.
    constexpr double left[8] = {1.1, 29.0, 44.0, 78.0, 112.0, 127.0, 142.0, 161.0};
    // Each column ends before the next begins, and the last one at 161.0 + 18.5 = 179.5 mm, inside
    // the 180 mm of the page. The door table reuses the first three columns.
    constexpr double width[8] = {27.5, 14.5, 33.0, 33.0, 14.5, 14.5, 18.5, 18.5};

    report::Band band;
    band.onlyWithRows = true;
    band.grows = true;
    double y = 1.0;
    // Places one clipped text in a column. It writes to band by reference but leaves y alone, so
    // the caller moves on after a finished row.
    auto cell = [&](int column, double top, double height, const QString &text, const QFont &font,
                    Qt::Alignment alignment) {
        band.texts << TextBox{QRectF(left[column], top, width[column], height), text, font, alignment, false, true};
    };
    band.texts << TextBox{QRectF(1.1, y, 177.0, 5.0), QStringLiteral("Сводка"), sansFont(10, true), leftAlign,
                          false};
    y += 5.0;

    bool anyProbe = false;
    for (const auto &p : summary.probes)
        anyProbe = anyProbe || p.has_value();
    if (anyProbe) {
        const QString headings[8] = {QStringLiteral("Датчик"),  QStringLiteral("Измерений"),
                                     QStringLiteral("Минимум"), QStringLiteral("Максимум"),
                                     QStringLiteral("Среднее"), QStringLiteral("СКТ"),
                                     QStringLiteral("Выше нормы"), QStringLiteral("Ниже нормы")};
        for (int c = 0; c < 8; ++c)
            cell(c, y, kSummaryLine, headings[c], heading, c == 0 ? leftAlign : right);
        // The rule lies 0.3 mm below the headings and the rows start 0.3 mm below the rule, hence
        // the 0.6 added to y.
        band.lines << QLineF(0, y + kSummaryLine + 0.3, kWidth, y + kSummaryLine + 0.3);
        y += kSummaryLine + 0.6;
        for (const auto &p : summary.probes) {
            if (!p)
                continue;
            // A name of blanks only counts as unset; the probe is then shown by its number counted
            // from 1.
            const QString name = t.probeNames[size_t(p->probe)].trimmed();
            const ProbeSummaryTexts texts = probeSummaryTexts(*p, locale);
            cell(0, y, kSummaryLine, name.isEmpty() ? QStringLiteral("%1").arg(p->probe + 1) : name, value,
                 leftAlign);
            cell(1, y, kSummaryLine, texts.readings, value, right);
            cell(2, y, kSummaryLine, texts.min, value, right);
            cell(2, y + kSummaryLine, kSummaryLine, texts.minMoment, value, right);
            cell(3, y, kSummaryLine, texts.max, value, right);
            cell(3, y + kSummaryLine, kSummaryLine, texts.maxMoment, value, right);
            cell(4, y, kSummaryLine, texts.mean, value, right);
            cell(5, y, kSummaryLine, texts.mkt, value, right);
            cell(6, y, kSummaryLine, texts.highAlarm, value, right);
            cell(7, y, kSummaryLine, texts.lowAlarm, value, right);
            // A probe takes two lines, as the moments of its minimum and maximum stand under the
            // values.
            y += 2 * kSummaryLine;
        }
        y += 1.0;
    }

    bool anyDoor = false;
    for (const auto &d : summary.doors)
        anyDoor = anyDoor || d.has_value();
    if (anyDoor) {
        cell(0, y, kSummaryLine, QStringLiteral("Дверь"), heading, leftAlign);
        cell(1, y, kSummaryLine, QStringLiteral("Открытий"), heading, right);
        cell(2, y, kSummaryLine, QStringLiteral("Открыта"), heading, right);
        band.lines << QLineF(0, y + kSummaryLine + 0.3, kWidth, y + kSummaryLine + 0.3);
        y += kSummaryLine + 0.6;
        for (const auto &d : summary.doors) {
            if (!d)
                continue;
            cell(0, y, kSummaryLine, t.doorNames[size_t(d->door)], value, leftAlign);
            cell(1, y, kSummaryLine, QString::number(d->openings), value, right);
            cell(2, y, kSummaryLine, summaryDurationText(d->openSecs), value, right);
            y += kSummaryLine;
        }
        y += 1.0;
    }
    band.texts << TextBox{QRectF(1.1, y, 177.0, kSummaryLine), summaryRuleLine(), sansFont(8, false),
                          Qt::AlignLeft | Qt::AlignTop, true};
    y += kSummaryLine;
    band.texts << TextBox{QRectF(1.1, y, 177.0, kSummaryLine), summaryNoReadingLine(), sansFont(8, false),
                          Qt::AlignLeft | Qt::AlignTop, true};
    // With one probe and no door, y goes 1.0, 6.0, 10.2, 17.4, 18.4 and, after the first note,
    // 22.0; the height is then 22.0 + 3.6 + 1.0 = 26.6 mm.
    band.height = y + kSummaryLine + 1.0;
    return band;
}

// How long a call of fetchMore() waits for the check once every sample is in: a
// pass of the preview's event loop at most.
constexpr int kCheckWaitMs = 5;

// The check of the recorder's range against its original memory, made on a thread
// of its own with a connection of its own (`own`, used and closed there): reading
// and decoding the images takes long. It stops between images once `cancelled` is set.
std::future<std::unique_ptr<RecorderCheck>> checkInTheBackground(std::unique_ptr<DataModule> own, int recorder,
                                                                 const QDateTime &from, const QDateTime &to,
                                                                 const std::atomic<bool> &cancelled)
{
    // The launch policy forces a real thread; a deferred task would never report itself ready to
    // takeCheck(). The flag is captured by reference, so the report must outlive the thread. It
    // does: m_checking is declared after m_cancelled, is destroyed before it, and its destructor
    // waits for the thread.
    return std::async(std::launch::async, [own = std::move(own), recorder, from, to, &cancelled]() mutable {
        // Thrown only to unwind out of the check when the report is being destroyed. It ends up in
        // the future, which nobody reads any more.
        struct Cancelled {};
        // Moving the connection out of the capture needs the lambda to be mutable. The returned
        // check outlives this connection, so adding samples to it and finishing it must not need
        // the database.
        const std::unique_ptr<DataModule> connection = std::move(own);  // closed on this thread
        return std::make_unique<RecorderCheck>(*connection, recorder, from, to,
                                               readStoredImages(*connection, recorder),
                                               RecorderCheck::Findings::Counted, [&cancelled] {
                                                   if (cancelled)
                                                       throw Cancelled{};
                                               });
    });
}

} // namespace

DeliveryReport::DeliveryReport(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                               const QString &tripLabel)
{
    // The label decides the kind of report: the period label gives a period title with both ends,
    // any other a delivery title with the start only.
    const bool period = tripLabel == periodLabel();
    m_texts.header = headerLines(readPrintoutHeader(dm).value_or(QString())).join(QLatin1Char('\n'));
    m_texts.trip = tripLine(tripLabel, from, to, m_locale);
    m_texts.serial = serialLine(recorder);
    const std::optional<RecorderRow> row = readRecorder(dm, recorder);
    m_texts.name = nameLine(row ? row->name : QString());
    const QString recorderName = row ? row->name : QString();
    m_texts.documentTitle = period ? periodDocumentTitle(recorderName, recorder, from, to)
                                   : deliveryDocumentTitle(recorderName, recorder, from);
    // Without a recorder row the probe names stay empty, while the doors still get labels made
    // from an empty name and their number.
    if (row)
        m_texts.probeNames = row->probeNames;
    for (size_t i = 0; i < 4; ++i)
        m_texts.doorNames[i] = doorLabel(row ? row->doorNames[i] : QString(), int(i));
    // The check's connection is opened before the samples' query: a server lost
    // while the rows are read then breaks connections in use, not one being made.
    auto own = std::make_unique<DataModule>();
    own->connectLike(dm);
    m_cursor = std::make_unique<SampleCursor>(dm, recorder, from, to);
    QVector<SampleReading> batch;
    m_cursor->fetch(batch, kFirstBatch);
    // The first batch already tells whether the report is short. In that case the second
    // connection goes unused and is closed when the constructor returns.
    if (m_cursor->atEnd()) {
        // A short report is checked at once.
        m_cursor.reset();
        // The check must exist before append(), which then hands it the samples directly, and
        // finish() must come last because it uses the check up.
        m_check = std::make_unique<RecorderCheck>(dm, recorder, from, to, readStoredImages(dm, recorder),
                                                  RecorderCheck::Findings::Counted);
        append(batch);
        finish();
    } else {
        m_checking = checkInTheBackground(std::move(own), recorder, from, to, m_cancelled);
        // No check has been taken over yet, so append() puts this batch in m_unchecked for
        // takeCheck() to pass on.
        append(batch);
    }
    // Made last, since the title bands need the texts and trailingBands() looks at the rows and at
    // completion. As the last member declared it is also destroyed first, before the rows it draws
    // from.
    m_layout = std::make_unique<report::Layout>(report::PageSetup{}, leadingBands(m_texts), detailBand(),
                                                trailingBands(), *this);
}

// The flag has to be set before the members go: the future's destructor blocks until the thread
// ends, and without the flag that would mean waiting for the whole check.
DeliveryReport::~DeliveryReport()
{
    m_cancelled = true;  // m_checking waits for its thread as it goes
}

std::unique_ptr<DeliveryReport> DeliveryReport::forDelivery(DataModule &dm, int id)
{
    const std::optional<DeliveryListing> d = readDelivery(dm, id);
    if (!d)
        return nullptr;
    // A plain new, because std::make_unique cannot reach the private constructor.
    return std::unique_ptr<DeliveryReport>(
        new DeliveryReport(dm, d->recorder, d->start, deliveryPeriodEnd(d->end), tripLabel()));
}

std::unique_ptr<DeliveryReport> DeliveryReport::forPeriod(DataModule &dm, int recorder, const QDateTime &from,
                                                          const QDateTime &to)
{
    return std::unique_ptr<DeliveryReport>(
        new DeliveryReport(dm, recorder, from, to, periodLabel()));
}

bool DeliveryReport::complete() const
{
    return m_complete;
}

// One step of the work per call: a batch while the cursor is open, then waiting for the check,
// then completion. True means call again, even when the last batch has just come in or no sample
// was added.
bool DeliveryReport::fetchMore(int count)
{
    if (m_complete)
        return false;
    // Polls without waiting, so that a finished check is taken early and m_unchecked stops
    // growing; a failure of the check also surfaces here, before more rows are read.
    takeCheck(0);
    if (m_cursor) {
        QVector<SampleReading> batch;
        m_cursor->fetch(batch, count);
        if (m_cursor->atEnd())
            m_cursor.reset();  // closes the query
        append(batch);
        m_layout->update();
        return true;  // the closing bands come with the next call
    }
    // Gives control back after a short wait, so a caller with an event loop stays responsive and
    // simply calls again.
    if (!takeCheck(kCheckWaitMs))
        return true;
    // Has to precede trailingBands(), which adds the summary and the originals line only once the
    // report is complete.
    finish();
    m_layout->setTrailing(trailingBands());
    m_layout->update();
    return false;
}

// Moves the check from the future into m_check exactly once; calls after that return true at once.
bool DeliveryReport::takeCheck(int waitMs)
{
    if (m_check)
        return true;
    // Tested before the future is touched: get() leaves it without a state even when it throws,
    // and waiting on it again would be undefined.
    if (m_checkFailed)
        std::rethrow_exception(m_checkFailed);
    if (m_checking.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
        return false;
    try {
        // Rethrows here whatever ended the thread. The exception is kept so that later calls fail
        // in the same way instead of seeing a check that never arrives.
        m_check = m_checking.get();
    } catch (...) {
        m_checkFailed = std::current_exception();
        throw;
    }
    // Hands over the held samples in the order they were fetched. Later batches go straight to
    // m_check, so the check sees each sample once and in sequence.
    for (const SampleReading &s : std::as_const(m_unchecked))
        m_check->addStored(s);
    m_unchecked = {};
    return true;
}

// Needs m_check and uses it up, so it can run only once; fetchMore() returns early on a complete
// report.
void DeliveryReport::finish()
{
    const VerifyResult result = m_check->finish();
    m_check.reset();
    // The :: picks the free function, which the member of the same name would otherwise hide.
    // Without a matching image it gets a null time and an empty hash.
    m_originalsLine = ::originalsLine(result.unconfirmed, result.image ? result.image->storedAt : QDateTime(),
                                      result.image ? result.image->sha256 : QString());
    m_complete = true;
}

void DeliveryReport::fetchAll()
{
    // The loop does not spin while the check is still running, as each call then waits up to
    // kCheckWaitMs.
    while (fetchMore(20000)) {
    }
}

// Takes each batch once, in fetch order: the summary measures time from one sample to the next
// across batch borders.
void DeliveryReport::append(const QVector<SampleReading> &samples)
{
    for (const SampleReading &s : samples) {
        Row row;
        row.msecs = s.time.toMSecsSinceEpoch();
        for (size_t i = 0; i < 4; ++i) {
            const double p = s.probe[i];
            // The engine keeps a NUMERIC(9,2) in 32 bits, so its hundredths fit.
            row.hundredths[i] = std::isnan(p) ? kNoReading
                                              : qint32(std::clamp<qint64>(storedHundredths(p), -kMaxHundredths,
                                                                          kMaxHundredths));
            row.doors[i] = qint16(s.door[i]);
        }
        row.alarms = qint16(s.alarms);
        m_rows.push_back(row);
        // The summary is fed from the full sample, not from the rounded row.
        addToSummary(m_summary, s);
    }
    if (m_check) {
        for (const SampleReading &s : samples)
            m_check->addStored(s);
    } else {
        // Held only until the check is taken over; takeCheck() then passes these samples on.
        m_unchecked += samples;
    }
}

// Called while the layout is built and again on completion. Until then the result is the closing
// line alone, so no partial summary is printed.
QVector<report::Band> DeliveryReport::trailingBands() const
{
    QVector<report::Band> bands{footerBand()};
    if (complete()) {
        // An empty report shows only the note here, as the closing line and the summary are both
        // marked to appear only with rows.
        bands << (m_rows.empty() ? noDataBand() : summaryBand(m_summary.result(), m_texts, m_locale));
        if (!m_originalsLine.isEmpty()) {
            report::Band line;
            line.texts << report::TextBox{QRectF(1.1, 0, 177.0, kSummaryLine), m_originalsLine, sansFont(8, true),
                                  Qt::AlignLeft | Qt::AlignTop, true};
            line.height = kSummaryLine + 1.0;
            bands << line;
        }
    }
    return bands;
}

// Writes nine texts by index into the caller's vector, which must already have that size; the
// order is that of the boxes in detailBand().
void DeliveryReport::rowTexts(int row, QVector<QString> &texts) const
{
    const Row &r = m_rows[row];
    // The count is a naive wall-clock time, so it is read as UTC; a local zone would shift it by
    // its offset.
    texts[0] = dateTimeText(QDateTime::fromMSecsSinceEpoch(r.msecs, Qt::UTC), true, m_locale);
    for (int i = 0; i < 4; ++i) {
        // The alarm bits go along with the value, as the printed text depends on them; a missing
        // reading prints a blank.
        texts[1 + i] = r.hundredths[i] == kNoReading ? QStringLiteral(" ")
                                                     : probeTextOfHundredths(r.hundredths[i], r.alarms, i, m_locale);
        texts[5 + i] = doorMark(r.doors[i]);
    }
}
