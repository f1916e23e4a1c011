/*
 * Turns recorder records into sample rows and deliveries without touching a database. ImportReplay
 * feeds each image's records in order: samples go into a map keyed by time, while start and end
 * records go to a DeliveryBook. The book owns the deliveries and finds them through maps by start
 * time and by number. Later records depend on the state earlier ones left, so images must be added
 * in import order.
 */
#include "recorder/importrules.h"

#include "recorder/headerblock.h"

#include <algorithm>

Sample sampleOf(const Record &r, const HeaderBlock &header)
{
    Sample s;
    s.time = r.rawTime;
    s.ambient = r.ambientByte;
    for (int i = 0; i < 4; ++i) {
        // The marker is in tenths like other values, so probeValue gives -300.0 for it, or -3000
        // when the probe is raw.
        s.probe[size_t(i)] = r.probeValid(i) ? r.probeValue[size_t(i)] : qint16(-3000);
        s.kind[size_t(i)] = r.probeRaw(i) ? 32768 : 0;
        s.kind[size_t(4 + i)] = header.doorFitted(i + 1) != 0 ? r.doorState[size_t(i)] : -1;
    }
    s.kind[8] = r.alarmBits;
    s.kind[9] = r.recordType;
    s.kind[10] = r.recordFlag;
    return s;
}

QString modelText(int modelFlag)
{
    return modelFlag == 0 ? QStringLiteral("Kriotrak-R") : QStringLiteral("Kriotrak-C");
}

Delivery *DeliveryBook::add(const Delivery &d)
{
    auto owned = std::make_unique<Delivery>(d);
    Delivery *p = owned.get();
    // Growing the vector moves only the owners, so the plain pointers in the maps and in m_opened
    // stay valid.
    m_all.push_back(std::move(owned));
    m_byStart[p->start] = p;
    if (p->number > 0 && p->number < 256)
        m_byNumber[size_t(p->number)][p->start] = p;
    return p;
}

void DeliveryBook::addStored(const Delivery &d)
{
    if (!m_byStart.count(d.start))
        add(d);
}

Delivery *DeliveryBook::latestBefore(const std::map<qint64, Delivery *> &byStart, qint64 t)
{
    // Strictly before: with starts 100 and 200, t = 200 finds 100 and t = 100 finds nothing.
    auto it = byStart.lower_bound(t);
    return it == byStart.begin() ? nullptr : std::prev(it)->second;
}

void DeliveryBook::start(qint64 time, int number)
{
    // Done before the duplicate check, so a start already in the book still closes its
    // predecessor.
    if (Delivery *prev = latestBefore(m_byStart, time); prev && !prev->end)
        prev->end = time;
    if (m_byStart.count(time))
        return;  // stored already
    Delivery d;
    d.start = time;
    d.number = number;
    m_opened.push_back(add(d));
}

void DeliveryBook::end(qint64 time, int number)
{
    Delivery *d = latestBefore(number > 0 ? m_byNumber[size_t(number)] : m_byStart, time);
    // An end of 300 set by the next start becomes 250 on an end record at 250; a later one at 280
    // changes nothing.
    if (d && (!d->end || time < *d->end))
        d->end = time;
}

std::vector<Delivery *> DeliveryBook::changedEnds() const
{
    std::vector<Delivery *> changed;
    // Deliveries with id 0 are left to opened().
    for (const auto &d : m_all)
        if (d->id != 0 && d->end != d->storedEnd)
            changed.push_back(d.get());
    return changed;
}

std::vector<const Delivery *> DeliveryBook::all() const
{
    std::vector<const Delivery *> list;
    list.reserve(m_all.size());
    for (const auto &d : m_all)
        list.push_back(d.get());
    return list;
}

void ImportReplay::add(const MemoryImage &image, int source)
{
    const HeaderBlock &header = image.header();
    for (qint64 i = 0, count = image.recordCount(); i < count; ++i) {
        const Record r = image.record(i);
        switch (r.kind()) {
        case RecordKind::Sample:
            // The range limits samples only; deliveries need every record, and try_emplace keeps
            // the first sample of an instant.
            if (r.rawTime >= m_from && r.rawTime <= m_to)
                m_samples.try_emplace(r.rawTime, Original{sampleOf(r, header), source});
            break;
        case RecordKind::DeliveryStart: m_book.start(r.rawTime, r.deliveryNumber); break;
        case RecordKind::DeliveryEnd: m_book.end(r.rawTime, r.deliveryNumber); break;
        case RecordKind::Empty:
        case RecordKind::Ignored: break;
        }
    }
}

std::vector<ImportReplay::Original> ImportReplay::samples() const
{
    std::vector<Original> rows;
    rows.reserve(m_samples.size());
    for (const auto &[time, original] : m_samples)
        rows.push_back(original);
    // The hash map has no order; its keys are unique, so no two times tie.
    std::sort(rows.begin(), rows.end(), [](const Original &a, const Original &b) { return a.sample.time < b.sample.time; });
    return rows;
}

std::vector<Delivery> ImportReplay::deliveries() const
{
    std::vector<Delivery> rows;
    for (const Delivery *d : m_book.opened())
        rows.push_back(*d);
    std::sort(rows.begin(), rows.end(), [](const Delivery &a, const Delivery &b) { return a.start < b.start; });
    return rows;
}
