#include "db/fb.h"

#include "core/codepage1251.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <clocale>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

namespace fb {

namespace {

IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

// The client's message text: English with the names it was given (a host or a
// file name, in the system's code page, UTF-8 as Qt sets it) and the server's
// own arguments (in the connection's code page).
QString messageText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    return utf8.hasError() ? fromWindows1251(bytes) : text;
}

// One status vector per call site; check() turns an error into DbError.
class Status {
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    CheckStatusWrapper *operator&() { return &m_wrapper; }
    bool failed() const { return m_wrapper.hasData(); }
    void check()
    {
        if (!m_wrapper.hasData())
            return;
        throw makeError();
    }
    // As check(), letting the caller clean up before the error is thrown.
    template <typename Cleanup>
    void check(Cleanup cleanup)
    {
        if (!m_wrapper.hasData())
            return;
        DbError e = makeError();
        cleanup(e);
        throw e;
    }
    DbError makeError()
    {
        char buf[4096];
        const unsigned len = master()->getUtilInterface()->formatStatus(buf, sizeof buf, m_status);
        QVector<long> codes;
        QVector<long> systemErrors;
        const intptr_t *v = m_status->getErrors();
        for (int i = 0; v[i] != isc_arg_end && i < 60;) {
            const intptr_t tag = v[i];
            if (tag == isc_arg_gds)
                codes << long(v[i + 1]);
            else if (tag == isc_arg_unix || tag == isc_arg_win32)
                systemErrors << long(v[i + 1]);
            i += tag == isc_arg_cstring ? 3 : 2;
        }
        m_wrapper.clearException();
        return DbError(messageText(QByteArrayView(buf, len)).trimmed(), codes, systemErrors);
    }

private:
    IStatus *m_status;
    CheckStatusWrapper m_wrapper;
};

// Days between the Firebird date origin (1858-11-17) and 1970-01-01.
constexpr qint64 kEpochDays = 40587;
constexpr qint64 kMsPerDay = 86400000;

ISC_TIMESTAMP toTimestamp(const QDateTime &t)
{
    const qint64 ms = t.toMSecsSinceEpoch();  // naive value, kept in Qt::UTC
    const qint64 days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(days + kEpochDays);
    ts.timestamp_time = ISC_TIME((ms - days * kMsPerDay) * 10);
    return ts;
}

QDateTime fromTimestamp(ISC_DATE date, ISC_TIME time)
{
    const qint64 ms = (qint64(date) - kEpochDays) * kMsPerDay + qint64(time) / 10;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

qint64 powerOfTen(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

std::vector<Column> describe(IMessageMetadata *meta)
{
    Status st;
    std::vector<Column> cols;
    const unsigned n = meta->getCount(&st);
    st.check();
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromLatin1(meta->getAlias(&st, i)).toUpper();
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        st.check();
        cols.push_back(c);
    }
    return cols;
}

// Bytes of Windows-1251 that the connection's WIN1250 cannot carry (unassigned
// there): Ѓ ѓ € ђ and the unassigned 0x98. They are sent as their nearest letters.
QByteArray connectionBytes(const QString &text)
{
    QByteArray b = toWindows1251(text);
    for (char &c : b) {
        switch (static_cast<unsigned char>(c)) {
        case 0x81: c = char(0xC3); break;  // Ѓ -> Г
        case 0x83: c = char(0xE3); break;  // ѓ -> г
        case 0x88: c = 'E'; break;         // €
        case 0x90: c = char(0xE4); break;  // ђ -> д
        case 0x98: c = '?'; break;
        default: break;
        }
    }
    return b;
}

// Character set number of the engine's binary strings.
constexpr unsigned kCharSetOctets = 1;

// The characters of Windows-1250 at the bytes 0x80 to 0xFF (U+FFFD where it has none).
constexpr char16_t kWindows1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// A text as stored (see storedText()). UTF-8, the storage of a UNICODE_FSS or
// UTF8 column: each character that the connection's WIN1250 has stands for
// that byte of Windows-1251, the text our workstations store through it; any
// other character was stored in real Unicode by another program and is taken as
// it is. Other bytes (a column of character set NONE or WIN1250) are the
// Windows-1251 text as it was sent.
QString fromStoredBytes(QByteArrayView bytes)
{
    static const QHash<char16_t, QChar> ours = [] {
        QHash<char16_t, QChar> map;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = char(b);
            if (kWindows1250High[b - 0x80] != 0xFFFD)
                map.insert(kWindows1250High[b - 0x80], fromWindows1251(QByteArrayView(&byte, 1)).at(0));
        }
        return map;
    }();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return fromWindows1251(bytes);
    for (QChar &c : text)
        if (c.unicode() >= 0x80)
            c = ours.value(c.unicode(), c);
    return text;
}

QByteArray readBlob(IAttachment *att, ITransaction *tra, ISC_QUAD id)
{
    Status st;
    IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
    st.check();
    QByteArray bytes;
    char buf[32768];
    for (;;) {
        unsigned len = 0;
        const int r = blob->getSegment(&st, sizeof buf, buf, &len);
        if (r == IStatus::RESULT_NO_DATA || st.failed())
            break;
        bytes.append(buf, len);
    }
    st.check([&](const DbError &) { blob->release(); });
    blob->close(&st);
    st.check();
    return bytes;
}

ISC_QUAD writeBlob(IAttachment *att, ITransaction *tra, const QByteArray &bytes)
{
    Status st;
    ISC_QUAD id;
    IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
    st.check();
    for (qsizetype pos = 0; pos < bytes.size() && !st.failed(); pos += 32768) {
        const unsigned len = unsigned(std::min<qsizetype>(32768, bytes.size() - pos));
        blob->putSegment(&st, len, bytes.constData() + pos);
    }
    st.check([&](const DbError &) { blob->release(); });
    blob->close(&st);
    st.check();
    return id;
}

} // namespace

// A statement's failure; a broken connection leaves the whole connection unusable.
static void checkStatement(Status &st, Transaction &tr)
{
    st.check([&](const DbError &e) {
        if (e.isNetworkError())
            tr.database().abandon(e);
    });
}

// --- DbError

DbError::DbError(const QString &text, QVector<long> codes, QVector<long> systemErrors)
    : Error(text), m_codes(std::move(codes)), m_systemErrors(std::move(systemErrors))
{
}

bool DbError::isNetworkError() const
{
    return has(isc_network_error) || has(isc_net_read_err) || has(isc_net_write_err) ||
           has(isc_lost_db_connection) || has(isc_shutdown) || has(isc_att_shutdown);
}

bool DbError::isBrokenLink() const
{
    return has(isc_network_error) || has(isc_net_read_err) || has(isc_net_write_err) || has(isc_lost_db_connection);
}

bool DbError::isDuplicateKey() const
{
    return has(isc_unique_key_violation) || has(isc_no_dup);
}

bool DbError::isConflict() const
{
    return has(isc_update_conflict) || has(isc_deadlock) || has(isc_lock_conflict);
}

bool DbError::isOpenElsewhere() const
{
    return has(isc_already_opened);
}

bool DbError::isLoginError() const
{
    return has(isc_login);
}

bool DbError::isFileAccessError() const
{
    return has(isc_io_error);
}

bool DbError::isMissingFile() const
{
    // A local engine gives the system's number: ENOENT, and ERROR_FILE_NOT_FOUND
    // of Windows, are both 2. A server gives only its text, so there any
    // failure to open the file counts: making a database never overwrites a file.
    constexpr long kNoSuchFile = 2;
    if (!has(isc_io_error) || !has(isc_io_open_err))
        return false;
    return m_systemErrors.isEmpty() || m_systemErrors.contains(kNoSuchFile);
}

QString storedText(const QString &column, int length, const QString &alias)
{
    return QStringLiteral("cast(%1 as varchar(%2) character set octets) as %3")
        .arg(column)
        .arg(length * 4)
        .arg(alias.isEmpty() ? column : alias);
}

void shutdownClient()
{
    Status st;
    IProvider *provider = master()->getDispatcher();
    provider->shutdown(&st, 0, fb_shutrsn_app_stopped);
    provider->release();
}

void prepareEmbeddedEngine()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    // Every process of this user must find the same folder, so its name is one
    // anyone can guess in a folder everyone may write: it is used only when it
    // is this user's own, a real folder that no one else may write.
    const QString dir = QDir::tempPath() + QStringLiteral("/kriotrakr-firebird-") + QString::number(getuid());
    const QByteArray path = QFile::encodeName(dir);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw DbError(QCoreApplication::translate("fb", "Cannot create the engine's lock folder %1: %2")
                          .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        throw DbError(QCoreApplication::translate("fb", "The engine's lock folder %1 is not this user's own folder: "
                                                        "remove it, or name another folder in FIREBIRD_LOCK")
                          .arg(dir));
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        throw DbError(QCoreApplication::translate("fb", "Cannot make the engine's lock folder %1 private: %2")
                          .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    qputenv("FIREBIRD_LOCK", path);
}

// The client reads a database name (with its host) in the character type of
// the C library's locale and puts it back into its messages that way. Qt
// encodes names as UTF-8 whatever the locale; under the C locale (ASCII) the
// client would refuse any other letter ("Cannot transliterate character").
static void useUtf8CharacterType()
{
    if (qstrcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");
}

// --- Database

Database::Database() = default;

Database::~Database()
{
    try {
        close();
    } catch (...) {
    }
    for (Query *q : m_queries)
        q->forgetHandles();
}

IAttachment *Database::attachment() const
{
    if (!m_attachment)
        throw DbError(QCoreApplication::translate("fb", "Database not connected"));
    return m_attachment;
}

// Attaches to the database, or creates it (SQL dialect 3) when a character set is given.
void Database::attach(const QString &createCharacterSet, int pageSize)
{
    if (m_attachment)
        throw DbError(QCoreApplication::translate("fb", "Database already connected"));
    prepareEmbeddedEngine();  // before the client first looks for its lock folder
    useUtf8CharacterType();
    const bool creating = !createCharacterSet.isEmpty();
    Status st;
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertString(&st, isc_dpb_user_name, params.userName.toUtf8().constData());
    if (!params.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, params.password.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, params.lcCtype.toLatin1().constData());
    if (params.embedded)
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    if (creating) {
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertString(&st, isc_dpb_set_db_charset, createCharacterSet.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
    }
    const QByteArray block(reinterpret_cast<const char *>(dpb->getBuffer(&st)), int(dpb->getBufferLength(&st)));
    dpb->dispose();
    st.check();

    IProvider *provider = master()->getDispatcher();
    const QByteArray name = QFile::encodeName(databaseName);
    const auto *bytes = reinterpret_cast<const unsigned char *>(block.constData());
    IAttachment *att = creating ? provider->createDatabase(&st, name.constData(), unsigned(block.size()), bytes)
                                : provider->attachDatabase(&st, name.constData(), unsigned(block.size()), bytes);
    provider->release();
    st.check();
    m_attachment = att;
}

void Database::open()
{
    if (!m_attachment)
        attach(QString(), 0);
}

void Database::create(const QString &defaultCharacterSet, int pageSize)
{
    attach(defaultCharacterSet, pageSize);
}

// Nothing is sent: after a broken link, or on an attachment the server has shut
// down (a session ended by an administrator), a request may never be answered.
// The client objects left behind on a shut-down attachment are small. Those of
// a broken link are released: the client's shutdown, which also runs from its
// own exit handler, would otherwise walk the attachment whose link is gone and
// crash the program at its end.
void Database::abandon(const DbError &cause)
{
    const bool release = cause.isBrokenLink();
    for (Query *q : m_queries) {
        if (release && q->m_cursor)
            q->m_cursor->release();
        if (release && q->m_statement)
            q->m_statement->release();
        q->forgetHandles();
    }
    for (Transaction *t : m_transactions) {
        if (release && t->m_handle)
            t->m_handle->release();
        t->abandon();
    }
    if (release && m_attachment)
        m_attachment->release();
    m_attachment = nullptr;
}

void Database::close()
{
    if (!m_attachment)
        return;
    for (Query *q : m_queries)
        q->unprepare();
    for (Transaction *t : m_transactions)
        t->rollbackOrAbandon();
    if (!m_attachment)
        return;  // a rollback found the link broken
    Status st;
    m_attachment->detach(&st);
    if (st.failed()) {
        // The link is gone already: drop the handle all the same.
        DbError e = st.makeError();
        m_attachment->release();
        m_attachment = nullptr;
        if (!e.isNetworkError())
            throw e;
        return;
    }
    m_attachment = nullptr;
}

void Database::drop()
{
    for (Query *q : m_queries)
        q->unprepare();
    for (Transaction *t : m_transactions)
        t->abandon();
    Status st;
    attachment()->dropDatabase(&st);
    st.check();
    m_attachment = nullptr;
}

// --- Transaction

Transaction::Transaction(Database &db, const QStringList &params) : m_db(db), m_params(params)
{
    m_db.m_transactions.push_back(this);
}

Transaction::~Transaction()
{
    rollbackOrAbandon();
    std::erase(m_db.m_transactions, this);
}

void Transaction::start()
{
    if (m_handle)
        throw DbError(QCoreApplication::translate("fb", "Transaction is active already"));
    if (m_tpb.isEmpty() && !m_params.isEmpty()) {
        static const QHash<QString, unsigned char> tags = {
            {QStringLiteral("consistency"), isc_tpb_consistency},
            {QStringLiteral("concurrency"), isc_tpb_concurrency},
            {QStringLiteral("read_committed"), isc_tpb_read_committed},
            {QStringLiteral("rec_version"), isc_tpb_rec_version},
            {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
            {QStringLiteral("wait"), isc_tpb_wait},
            {QStringLiteral("nowait"), isc_tpb_nowait},
            {QStringLiteral("read"), isc_tpb_read},
            {QStringLiteral("write"), isc_tpb_write},
        };
        m_tpb.append(char(isc_tpb_version3));
        for (const QString &p : m_params) {
            const auto it = tags.find(p.trimmed().toLower());
            if (it == tags.end())
                throw DbError(QCoreApplication::translate("fb", "Unknown transaction parameter ") + p);
            m_tpb.append(char(*it));
        }
    }
    Status st;
    ITransaction *t = m_db.attachment()->startTransaction(&st, unsigned(m_tpb.size()),
                                                          reinterpret_cast<const unsigned char *>(m_tpb.constData()));
    st.check([&](const DbError &e) {
        if (e.isNetworkError())
            m_db.abandon(e);
    });
    m_handle = t;
}

void Transaction::closeQueries()
{
    for (Query *q : m_db.m_queries)
        if (&q->transaction() == this)
            q->close();
}

void Transaction::commit() { finish(true); }

void Transaction::rollback() { finish(false); }

// Commits or rolls back, closing this transaction's queries first. A broken
// connection leaves nothing to end: the handle is dropped.
void Transaction::finish(bool commit)
{
    if (!m_handle)
        throw DbError(QCoreApplication::translate("fb", "Transaction is not active"));
    closeQueries();
    Status st;
    if (commit)
        m_handle->commit(&st);
    else
        m_handle->rollback(&st);
    checkStatement(st, *this);
    m_handle = nullptr;  // an ended transaction releases itself
}

void Transaction::rollbackOrAbandon() noexcept
{
    if (!m_handle)
        return;
    try {
        rollback();
    } catch (...) {
        abandon();
    }
}

// The handles are dropped, not released: releasing an active transaction or an
// open cursor sends a rollback or close to the server, which on an attachment
// the server has shut down (a session ended by an administrator) may never
// answer. The client objects left behind are small.
void Transaction::abandon()
{
    for (Query *q : m_db.m_queries)
        if (&q->transaction() == this && q->m_cursor) {
            q->m_cursor = nullptr;
            q->m_eof = true;
        }
    m_handle = nullptr;
}

// --- named parameters

QString translateNamedParams(const QString &sql, std::vector<QString> *names)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        auto copyUntil = [&](const QString &end, qsizetype from) {
            const qsizetype e = sql.indexOf(end, from);
            const qsizetype stop = e < 0 ? n : e + end.size();
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Literal or quoted name; a doubled quote inside stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype stop = std::min(n, j + 1);
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            copyUntil(QStringLiteral("\n"), i + 2);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            copyUntil(QStringLiteral("*/"), i + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('$')))
                ++j;
            if (names)
                names->push_back(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// --- Query

Query::Query(Database &db, Transaction &tr) : m_db(db), m_tr(tr)
{
    m_db.m_queries.push_back(this);
}

Query::~Query()
{
    try {
        close();
        unprepare();
    } catch (...) {
        forgetHandles();
    }
    std::erase(m_db.m_queries, this);
}

void Query::setSql(const QString &sql)
{
    close();
    if (sql == m_sql)
        return;  // the prepared statement stays usable
    unprepare();
    m_sql = sql;
    m_values.clear();
}

void Query::setNamedParams(bool on)
{
    if (on == m_namedParams)
        return;
    close();
    unprepare();
    m_namedParams = on;
}

void Query::unprepare()
{
    close();
    Status st;
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    m_inMeta = m_outMeta = nullptr;
    if (m_statement) {
        m_statement->free(&st);
        if (st.failed()) {
            st.makeError();
            m_statement->release();
        }
    }
    m_statement = nullptr;
    m_in.clear();
    m_out.clear();
}

// The statement and cursor are dropped without a call to the server (see
// Database::abandon); the metadata is the client's own.
void Query::forgetHandles()
{
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    m_cursor = nullptr;
    m_statement = nullptr;
    m_inMeta = m_outMeta = nullptr;
    m_eof = true;
}

void Query::prepare()
{
    if (m_statement)
        return;
    std::vector<QString> names;
    const QString text = m_namedParams ? translateNamedParams(m_sql, &names) : m_sql;
    const QByteArray bytes = connectionBytes(text);
    const bool ownTransaction = !m_tr.active();
    if (ownTransaction)
        m_tr.start();
    Status st;
    IStatement *stmt = m_db.attachment()->prepare(&st, m_tr.handle(), unsigned(bytes.size()), bytes.constData(),
                                                  SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    checkStatement(st, m_tr);
    m_statement = stmt;
    m_inMeta = stmt->getInputMetadata(&st);
    st.check();
    m_outMeta = stmt->getOutputMetadata(&st);
    st.check();
    m_in = describe(m_inMeta);
    m_out = describe(m_outMeta);
    m_inBuf = QByteArray(int(m_inMeta->getMessageLength(&st)), '\0');
    m_outBuf = QByteArray(int(m_outMeta->getMessageLength(&st)), '\0');
    st.check();
    m_paramNames = m_namedParams ? names : std::vector<QString>();
    m_values.resize(m_in.size());
}

QString Query::plan()
{
    ensurePrepared();
    Status st;
    const char *text = m_statement->getPlan(&st, false);
    st.check();
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

void Query::ensurePrepared()
{
    if (!m_statement)
        prepare();
}

Param Query::param(QStringView name)
{
    ensurePrepared();
    const QString upper = name.toString().toUpper();
    std::vector<int> positions;
    for (size_t i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames[i] == upper)
            positions.push_back(int(i));
    if (positions.empty())
        throw DbError(QCoreApplication::translate("fb", "Parameter %1 not found in: %2").arg(name.toString(), m_sql));
    return Param(*this, std::move(positions));
}

Param Query::param(int position)
{
    ensurePrepared();
    if (position < 0 || size_t(position) >= m_in.size())
        throw DbError(QCoreApplication::translate("fb", "Parameter %1 out of range").arg(position));
    return Param(*this, {position});
}

int Query::paramCount()
{
    ensurePrepared();
    return int(m_in.size());
}

void Query::clearParams()
{
    std::fill(m_values.begin(), m_values.end(), Value());
}

void Query::fillInput()
{
    char *buf = m_inBuf.data();
    std::memset(buf, 0, size_t(m_inBuf.size()));
    for (size_t i = 0; i < m_in.size(); ++i) {
        const Column &c = m_in[i];
        const Value &v = m_values[i];
        auto *nullFlag = reinterpret_cast<short *>(buf + c.nullOffset);
        char *p = buf + c.offset;
        if (std::holds_alternative<std::monostate>(v)) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        auto paramName = [&] { return i < m_paramNames.size() ? m_paramNames[i] : QString::number(i); };
        auto asNumber = [&]() -> double {
            if (auto *n = std::get_if<qint64>(&v))
                return double(*n);
            if (auto *d = std::get_if<double>(&v))
                return *d;
            if (auto *s = std::get_if<QString>(&v)) {
                bool ok = false;
                const double d = s->trimmed().toDouble(&ok);
                if (ok)
                    return d;
            }
            throw DbError(QCoreApplication::translate("fb", "Parameter %1: a number is expected").arg(paramName()));
        };
        auto scaled = [&](qint64 lo, qint64 hi) -> qint64 {
            qint64 r;
            if (auto *n = std::get_if<qint64>(&v); n && c.scale == 0)
                r = *n;
            else
                r = std::llround(asNumber() * double(powerOfTen(-c.scale)));
            if (r < lo || r > hi)
                throw DbError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                             "numeric value is out of range (parameter %1)").arg(paramName()));
            return r;
        };
        switch (c.type) {
        case SQL_SHORT: *reinterpret_cast<qint16 *>(p) = qint16(scaled(-32768, 32767)); break;
        case SQL_LONG: *reinterpret_cast<qint32 *>(p) = qint32(scaled(INT32_MIN, INT32_MAX)); break;
        case SQL_INT64: *reinterpret_cast<qint64 *>(p) = scaled(INT64_MIN, INT64_MAX); break;
        case SQL_DOUBLE: *reinterpret_cast<double *>(p) = asNumber(); break;
        case SQL_FLOAT: *reinterpret_cast<float *>(p) = float(asNumber()); break;
        case SQL_BOOLEAN: *reinterpret_cast<unsigned char *>(p) = asNumber() != 0; break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            const QDateTime *t = std::get_if<QDateTime>(&v);
            if (!t)
                throw DbError(QCoreApplication::translate("fb", "Parameter %1: a date and time is expected").arg(paramName()));
            const ISC_TIMESTAMP ts = toTimestamp(*t);
            if (c.type == SQL_TIMESTAMP)
                *reinterpret_cast<ISC_TIMESTAMP *>(p) = ts;
            else if (c.type == SQL_TYPE_DATE)
                *reinterpret_cast<ISC_DATE *>(p) = ts.timestamp_date;
            else
                *reinterpret_cast<ISC_TIME *>(p) = ts.timestamp_time;
            break;
        }
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_BLOB: {
            const auto text = [&]() -> QByteArray {
                if (auto *raw = std::get_if<QByteArray>(&v))
                    return *raw;
                if (auto *str = std::get_if<QString>(&v))
                    return connectionBytes(*str);
                if (auto *n = std::get_if<qint64>(&v))
                    return connectionBytes(QString::number(*n));
                if (auto *d = std::get_if<double>(&v))
                    return connectionBytes(QString::number(*d));
                return connectionBytes(std::get<QDateTime>(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            };
            const QByteArray bytes = text();
            if (c.type == SQL_BLOB) {
                *reinterpret_cast<ISC_QUAD *>(p) = writeBlob(m_db.attachment(), m_tr.handle(), bytes);
                break;
            }
            if (unsigned(bytes.size()) > c.length)
                throw DbError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                             "string right truncation\n"
                                             "expected length %1, actual %2 (parameter %3)")
                                  .arg(c.length).arg(bytes.size()).arg(paramName()));
            if (c.type == SQL_TEXT) {
                std::memset(p, ' ', c.length);
                std::memcpy(p, bytes.constData(), size_t(bytes.size()));
            } else {
                *reinterpret_cast<quint16 *>(p) = quint16(bytes.size());
                std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            }
            break;
        }
        default:
            throw DbError(QCoreApplication::translate("fb", "Parameter %1: unsupported type %2").arg(paramName()).arg(c.type));
        }
    }
}

void Query::execute()
{
    close();
    if (!m_tr.active())
        m_tr.start();
    ensurePrepared();
    fillInput();
    Status st;
    m_statement->execute(&st, m_tr.handle(), m_inMeta, m_inBuf.data(), m_outMeta, m_outBuf.data());
    checkStatement(st, m_tr);
}

void Query::open()
{
    close();
    if (!m_tr.active())
        m_tr.start();
    ensurePrepared();
    fillInput();
    Status st;
    IResultSet *rs = m_statement->openCursor(&st, m_tr.handle(), m_inMeta, m_inBuf.data(), m_outMeta, 0);
    checkStatement(st, m_tr);
    m_cursor = rs;
    m_rowCount = 0;
    m_eof = false;
    next();
}

void Query::next()
{
    if (!m_cursor || m_eof)
        return;
    Status st;
    const int r = m_cursor->fetchNext(&st, m_outBuf.data());
    if (st.failed()) {
        DbError e = st.makeError();
        if (e.isNetworkError())
            m_db.abandon(e);
        else
            close();
        throw e;
    }
    if (r == IStatus::RESULT_OK)
        ++m_rowCount;
    else
        m_eof = true;
}

void Query::close()
{
    m_eof = true;
    if (!m_cursor)
        return;
    Status st;
    m_cursor->close(&st);
    if (st.failed()) {
        st.makeError();
        m_cursor->release();
    }
    m_cursor = nullptr;
}

Field Query::field(QStringView name) const
{
    for (size_t i = 0; i < m_out.size(); ++i)
        if (QStringView(m_out[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return Field(*this, int(i));
    throw DbError(QCoreApplication::translate("fb", "Field %1 not found").arg(name.toString()));
}

Field Query::field(int index) const
{
    if (index < 0 || size_t(index) >= m_out.size())
        throw DbError(QCoreApplication::translate("fb", "Field %1 out of range").arg(index));
    return Field(*this, index);
}

// --- Param

void Param::set(const Value &v)
{
    m_q.close();
    for (int p : m_positions)
        m_q.m_values[size_t(p)] = v;
}

void Param::setInt(qint64 v) { set(v); }
void Param::setDouble(double v) { set(v); }
void Param::setDateTime(const QDateTime &v) { set(v.isValid() ? Value(v) : Value()); }
void Param::setString(const QString &v) { set(v); }
void Param::setBytes(const QByteArray &v) { set(v); }
void Param::setNull() { set(Value()); }

// --- Field

const Column &Field::column() const { return m_q.m_out[size_t(m_index)]; }

const char *Field::data() const
{
    if (!m_q.m_cursor || m_q.m_eof)
        throw DbError(QCoreApplication::translate("fb", "No current row"));
    return m_q.m_outBuf.constData() + column().offset;
}

bool Field::isNull() const
{
    data();
    return *reinterpret_cast<const short *>(m_q.m_outBuf.constData() + column().nullOffset) != 0;
}

double Field::toDouble() const
{
    if (isNull())
        return 0;
    const Column &c = column();
    const char *p = data();
    const double divisor = double(powerOfTen(-c.scale));
    switch (c.type) {
    case SQL_SHORT: return *reinterpret_cast<const qint16 *>(p) / divisor;
    case SQL_LONG: return *reinterpret_cast<const qint32 *>(p) / divisor;
    case SQL_INT64: return double(*reinterpret_cast<const qint64 *>(p)) / divisor;
    case SQL_DOUBLE: return *reinterpret_cast<const double *>(p);
    case SQL_FLOAT: return *reinterpret_cast<const float *>(p);
    case SQL_BOOLEAN: return *reinterpret_cast<const unsigned char *>(p) ? 1 : 0;
    default: break;
    }
    bool ok = false;
    const double d = toString().trimmed().toDouble(&ok);
    if (!ok)
        throw DbError(QCoreApplication::translate("fb", "Field %1 is not a number").arg(c.name));
    return d;
}

qint64 Field::toInt64() const
{
    if (isNull())
        return 0;
    const Column &c = column();
    if (c.scale == 0) {
        const char *p = data();
        switch (c.type) {
        case SQL_SHORT: return *reinterpret_cast<const qint16 *>(p);
        case SQL_LONG: return *reinterpret_cast<const qint32 *>(p);
        case SQL_INT64: return *reinterpret_cast<const qint64 *>(p);
        default: break;
        }
    }
    return std::llround(toDouble());
}

QDateTime Field::toDateTime() const
{
    if (isNull())
        return QDateTime();
    const Column &c = column();
    const char *p = data();
    switch (c.type) {
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
        return fromTimestamp(ts->timestamp_date, ts->timestamp_time);
    }
    case SQL_TYPE_DATE: return fromTimestamp(*reinterpret_cast<const ISC_DATE *>(p), 0);
    case SQL_TYPE_TIME: return fromTimestamp(ISC_DATE(kEpochDays), *reinterpret_cast<const ISC_TIME *>(p));
    default: break;
    }
    throw DbError(QCoreApplication::translate("fb", "Field %1 is not a date and time").arg(c.name));
}

QByteArray Field::toBytes() const
{
    if (isNull())
        return QByteArray();
    const Column &c = column();
    const char *p = data();
    switch (c.type) {
    case SQL_TEXT: return QByteArray(p, int(c.length));
    case SQL_VARYING: return QByteArray(p + 2, *reinterpret_cast<const quint16 *>(p));
    case SQL_BLOB: return readBlob(m_q.m_db.attachment(), m_q.m_tr.handle(), *reinterpret_cast<const ISC_QUAD *>(p));
    default: return toWindows1251(toString());
    }
}

QString Field::toString() const
{
    if (isNull())
        return QString();
    const Column &c = column();
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return c.charSet == kCharSetOctets ? fromStoredBytes(toBytes()) : fromWindows1251(toBytes());
    case SQL_BLOB: return fromWindows1251(toBytes());
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case SQL_DOUBLE:
    case SQL_FLOAT: return QString::number(toDouble());
    default: break;
    }
    if (c.scale == 0)
        return QString::number(toInt64());
    return QString::number(toDouble(), 'f', -c.scale);
}

// --- Service manager

namespace {

// A block of the service's parameters (SPB_ATTACH, SPB_START) as its bytes.
class ServiceBlock {
public:
    explicit ServiceBlock(unsigned kind)
    {
        m_builder = master()->getUtilInterface()->getXpbBuilder(&m_status, kind, nullptr, 0);
        m_status.check();
    }
    ~ServiceBlock() { m_builder->dispose(); }
    ServiceBlock(const ServiceBlock &) = delete;
    ServiceBlock &operator=(const ServiceBlock &) = delete;
    IXpbBuilder *operator->() { return m_builder; }
    // The bytes; any refused insert before is thrown here.
    QByteArray bytes()
    {
        const QByteArray block(reinterpret_cast<const char *>(m_builder->getBuffer(&m_status)),
                               int(m_builder->getBufferLength(&m_status)));
        m_status.check();
        return block;
    }
    Status &status() { return m_status; }

private:
    Status m_status;
    IXpbBuilder *m_builder;
};

const unsigned char *bytesOf(const QByteArray &block)
{
    return reinterpret_cast<const unsigned char *>(block.constData());
}

// A connection to the service manager of a database's engine: "host:service_mgr"
// for a server, the embedded engine's own for a local file.
class ServiceManager {
public:
    ServiceManager(const QString &databaseName, const ConnectParams &params)
    {
        prepareEmbeddedEngine();
        useUtf8CharacterType();
        QString service = QStringLiteral("service_mgr");
        m_path = databaseName;
        if (!params.embedded) {
            const qsizetype colon = databaseName.indexOf(QLatin1Char(':'));
            service = databaseName.left(colon + 1) + service;
            m_path = databaseName.mid(colon + 1);
        }
        ServiceBlock spb(IXpbBuilder::SPB_ATTACH);
        spb->insertString(&spb.status(), isc_spb_user_name, params.userName.toUtf8().constData());
        if (!params.password.isEmpty())
            spb->insertString(&spb.status(), isc_spb_password, params.password.toUtf8().constData());
        if (params.embedded)
            spb->insertString(&spb.status(), isc_spb_config, "Providers=Engine12");
        const QByteArray block = spb.bytes();
        Status st;
        IProvider *provider = master()->getDispatcher();
        m_service = provider->attachServiceManager(&st, QFile::encodeName(service).constData(), unsigned(block.size()),
                                                   bytesOf(block));
        provider->release();
        st.check();
    }
    ~ServiceManager()
    {
        Status st;
        m_service->detach(&st);
        if (st.failed())
            m_service->release();
    }
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;

    // The database's path as its engine names it.
    QByteArray path() const { return QFile::encodeName(m_path); }

    void start(const QByteArray &block)
    {
        Status st;
        m_service->start(&st, unsigned(block.size()), bytesOf(block));
        st.check();
    }

    // One exchange: the items sent (ended here), the items asked for; the
    // reply fills `reply`. A failed service reports its error here.
    void query(QByteArray send, const QByteArray &items, QByteArray &reply)
    {
        send.append(char(isc_info_end));
        Status st;
        m_service->query(&st, unsigned(send.size()), bytesOf(send), unsigned(items.size()), bytesOf(items),
                         unsigned(reply.size()), reinterpret_cast<unsigned char *>(reply.data()));
        st.check();
    }

    // Waits until the service's thread is done. The end of its output comes
    // before that (a restore still detaches from the new database), and the
    // thread still tidies up for a moment after it reports that it no longer
    // runs: an embedded engine stopped meanwhile crashes the process on its way
    // out (seen in about one restore in six; none in 25 with the pause below).
    void waitUntilFinished()
    {
        const QByteArray items(1, char(isc_info_svc_running));
        QByteArray reply(16, '\0');
        for (int turn = 0; turn < 3000; ++turn) {  // at most a minute
            query(QByteArray(), items, reply);
            if (reply.at(0) != char(isc_info_svc_running) || (reply.at(1) | reply.at(2) | reply.at(3) | reply.at(4)) == 0) {
                QThread::msleep(200);  // its tidying up
                return;
            }
            QThread::msleep(20);
        }
    }

private:
    IService *m_service = nullptr;
    QString m_path;
};

// The service's answer to one query.
struct ServiceReply {
    QByteArray data;           // bytes of isc_info_svc_to_eof or isc_info_svc_line
    unsigned stdinWanted = 0;  // bytes the service asks for (isc_info_svc_stdin)
    bool running = false;      // no output yet but not done (a timeout, data not ready, a full reply)
};

// The reply holds little-endian integers after each tag; see isc_info_svc_*.
ServiceReply parseReply(const QByteArray &reply)
{
    ServiceReply r;
    const char *p = reply.constData();
    const char *end = p + reply.size();
    auto integer = [&](int length) {
        if (end - p < length)
            throw DbError(QCoreApplication::translate("fb", "The service manager's reply is cut short"));
        quint32 value = 0;  // unsigned: a length above 32767 is no negative number
        for (int i = length - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(p[i]);
        p += length;
        return value;
    };
    while (p < end && *p != isc_info_end) {
        switch (*p++) {
        case isc_info_svc_to_eof:
        case isc_info_svc_line: {
            const int length = int(integer(2));
            if (end - p < length)
                throw DbError(QCoreApplication::translate("fb", "The service manager's reply is cut short"));
            r.data.append(p, length);
            p += length;
            break;
        }
        case isc_info_svc_stdin: r.stdinWanted = integer(4); break;
        case isc_info_truncated:  // the reply is full: what follows is no item
            r.running = true;
            return r;
        case isc_info_svc_timeout:
        case isc_info_data_not_ready: r.running = true; break;
        default:
            throw DbError(QCoreApplication::translate("fb", "The service manager replied with the unknown item %1")
                              .arg(int(static_cast<unsigned char>(p[-1]))));
        }
    }
    return r;
}

// Ask the service to answer within a second even when it has nothing yet.
QByteArray pollOneSecond()
{
    QByteArray send;
    send.append(char(isc_info_svc_timeout));
    send.append(char(4)).append(char(0));
    send.append(char(1)).append(char(0)).append(char(0)).append(char(0));
    return send;
}

constexpr int kReplySize = 65000;  // a reply's data length is two bytes

} // namespace

void backupDatabase(const QString &databaseName, const ConnectParams &params, QIODevice &out,
                    const ServiceProgress &progress)
{
    ServiceManager service(databaseName, params);
    ServiceBlock spb(IXpbBuilder::SPB_START);
    spb->insertTag(&spb.status(), isc_action_svc_backup);
    spb->insertString(&spb.status(), isc_spb_dbname, service.path().constData());
    spb->insertString(&spb.status(), isc_spb_bkp_file, "stdout");  // to this client
    service.start(spb.bytes());

    const QByteArray items(1, char(isc_info_svc_to_eof));
    QByteArray reply(kReplySize, '\0');
    qint64 written = 0;
    for (;;) {
        service.query(pollOneSecond(), items, reply);
        const ServiceReply r = parseReply(reply);
        if (!r.data.isEmpty()) {
            if (out.write(r.data) != r.data.size())
                throw DbError(out.errorString());
            written += r.data.size();
            if (progress)
                progress(written);
        } else if (!r.running) {
            break;  // the service ended; a failure was thrown by the query
        }
    }
    service.waitUntilFinished();
}

void restoreDatabase(QIODevice &in, const QString &databaseName, const ConnectParams &params, bool replace,
                     const ServiceProgress &progress)
{
    ServiceManager service(databaseName, params);
    ServiceBlock spb(IXpbBuilder::SPB_START);
    spb->insertTag(&spb.status(), isc_action_svc_restore);
    spb->insertString(&spb.status(), isc_spb_bkp_file, "stdin");  // from this client
    spb->insertString(&spb.status(), isc_spb_dbname, service.path().constData());
    spb->insertInt(&spb.status(), isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    service.start(spb.bytes());

    QByteArray items;
    items.append(char(isc_info_svc_line)).append(char(isc_info_svc_stdin));
    QByteArray reply(kReplySize, '\0');
    QByteArray messages;  // what the service said besides its status
    unsigned wanted = 0;
    qint64 sent = 0;
    for (;;) {
        QByteArray send = pollOneSecond();
        if (wanted > 0) {
            const QByteArray chunk = in.read(qMin<qint64>(wanted, kReplySize - 16));
            if (chunk.isEmpty() && !in.atEnd())
                throw DbError(in.errorString());
            send.append(char(isc_info_svc_line));
            send.append(char(chunk.size() & 0xFF)).append(char(chunk.size() >> 8));
            send.append(chunk);  // none: the end of the file
            sent += chunk.size();
            if (progress)
                progress(sent);
        }
        service.query(send, items, reply);
        const ServiceReply r = parseReply(reply);
        messages += r.data;
        wanted = r.stdinWanted;
        if (r.data.isEmpty() && wanted == 0 && !r.running)
            break;
    }
    Q_UNUSED(messages);
    service.waitUntilFinished();
}

} // namespace fb
