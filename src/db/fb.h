#pragma once
// A thin layer over the Firebird 3 client (its OO API): a connection, transactions
// with parameter lists, and statements with named parameters whose rows are read
// forward with typed reads by column name.
//
// Texts cross the connection as Windows-1251 bytes (the connection's lc_ctype is
// WIN1250), times as naive wall-clock values (see core/walltime.h). Every refused
// connection, statement, commit or rollback throws DbError with the server's text.
#include "core/error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

class QIODevice;

namespace fb {

class DbError : public Error {
public:
    DbError(const QString &text, QVector<long> codes = {}, QVector<long> systemErrors = {});
    const QVector<long> &codes() const { return m_codes; }
    // The operating system's error numbers the engine gave with its own codes.
    const QVector<long> &systemErrors() const { return m_systemErrors; }
    bool has(long code) const { return m_codes.contains(code); }
    bool isNetworkError() const;  // the server could not be reached or the link broke
    // The link to the server is gone (a server that ended, a network that
    // failed): nothing sent on it can arrive any more.
    bool isBrokenLink() const;
    bool isDuplicateKey() const;  // a primary or unique key refused the row
    bool isFileAccessError() const;  // the engine could not open or create the database file
    // The engine could not open a database file of that name because there is
    // none: from a local engine, the system's "no such file"; from a server,
    // which sends only the system's text, any failure to open the file.
    bool isMissingFile() const;
    bool isLoginError() const;       // the server refused the user name or password
    // Another transaction holds or changed the row (an update conflict, a lock
    // conflict or a deadlock): trying again after a rollback may succeed.
    bool isConflict() const;
    // An embedded engine of another program has the database file open.
    bool isOpenElsewhere() const;

private:
    QVector<long> m_codes;
    QVector<long> m_systemErrors;
};

class Transaction;
class Query;

struct ConnectParams {
    QString userName = QStringLiteral("SYSDBA");
    QString password;                            // never logged or shown
    QString lcCtype = QStringLiteral("WIN1250");
    bool embedded = false;                       // open the file in this process (no server)
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString databaseName;
    ConnectParams params;

    void open();
    // Ends every transaction (rolled back) and closes every statement first.
    void close();
    // Forgets the connection after it broke, with every transaction and
    // statement on it, without a call to the server. On a broken link the
    // client's objects of it are released (the client ends them itself, as
    // nothing reaches the server), so that the client's shutdown at exit finds
    // none left behind; on an attachment that the server shut down and still
    // answers slowly or never, they are dropped.
    void abandon(const DbError &cause);
    bool connected() const { return m_attachment != nullptr; }

    // Creates the database file named databaseName (SQL dialect 3) and leaves it open.
    void create(const QString &defaultCharacterSet = QStringLiteral("UNICODE_FSS"),
                int pageSize = 8192);

    // Deletes the open database's file and closes the connection.
    void drop();

    Firebird::IAttachment *attachment() const;

private:
    friend class Transaction;
    friend class Query;
    void attach(const QString &createCharacterSet, int pageSize);
    Firebird::IAttachment *m_attachment = nullptr;
    std::vector<Transaction *> m_transactions;
    std::vector<Query *> m_queries;
};

class Transaction {
public:
    // params: "read_committed", "rec_version", "nowait", "read", ... ; none: the server's default
    explicit Transaction(Database &db, const QStringList &params = {});
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    void commit();    // closes the open queries of this transaction first
    void rollback();  // the same
    bool active() const { return m_handle != nullptr; }
    // Forgets the handle after the connection broke (no call to the server).
    void abandon();
    // Ends an active transaction without its changes: rolls it back, or
    // abandons it when even the rollback fails (a broken connection).
    void rollbackOrAbandon() noexcept;

    Database &database() const { return m_db; }
    Firebird::ITransaction *handle() const { return m_handle; }
    const QStringList &params() const { return m_params; }

private:
    friend class Database;
    void closeQueries();
    void finish(bool commit);
    Database &m_db;
    QStringList m_params;
    QByteArray m_tpb;
    Firebird::ITransaction *m_handle = nullptr;
};

// One column of a statement's input or output message.
struct Column {
    QString name;       // alias for output columns
    unsigned type = 0;  // SQL_* without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charSet = 0;
};

// A QByteArray goes to a text or blob parameter as its bytes, unconverted.
using Value = std::variant<std::monostate, qint64, double, QDateTime, QString, QByteArray>;

// The positions of one named parameter; setting it sets all of them.
class Param {
public:
    Param(Query &q, std::vector<int> positions) : m_q(q), m_positions(std::move(positions)) {}
    void setInt(qint64 v);
    void setDouble(double v);
    void setDateTime(const QDateTime &v);  // a naive wall-clock value
    void setString(const QString &v);
    void setBytes(const QByteArray &v);  // a binary blob, or a text as these bytes
    void setNull();

private:
    void set(const Value &v);
    Query &m_q;
    std::vector<int> m_positions;
};

// A column of the current row.
class Field {
public:
    Field(const Query &q, int index) : m_q(q), m_index(index) {}
    bool isNull() const;
    qint64 toInt64() const;  // NULL reads as 0; decimals are rounded
    int toInt() const { return int(toInt64()); }
    double toDouble() const;
    QDateTime toDateTime() const;  // naive; NULL reads as an invalid QDateTime
    QString toString() const;      // texts (see storedText()) and text blobs; NULL reads as ""
    QByteArray toBytes() const;    // the bytes of a text or blob as they crossed the connection
    const Column &column() const;

private:
    const char *data() const;
    const Query &m_q;
    int m_index;
};

class Query {
public:
    Query(Database &db, Transaction &tr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Closes the query; a new text is prepared at the next use.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    // With named parameters on (the default), ":NAME" outside literals and comments
    // becomes a positional parameter; off, the text goes to the server as it stands
    // (EXECUTE BLOCK bodies use ":name" for their own variables) and parameters are
    // set by position.
    void setNamedParams(bool on);

    void prepare();
    bool prepared() const { return m_statement != nullptr; }
    // The engine's access plan for the prepared text, e.g. "PLAN (DOSTAWY INDEX (X))";
    // prepares the query when needed.
    QString plan();
    Param param(QStringView name);
    Param param(int position);
    int paramCount();
    void clearParams();
    // Sets the parameter at a position without a look-up (bulk inserts).
    void setValue(int position, Value value) { m_values[size_t(position)] = std::move(value); }

    // Runs a statement that returns no rows; starts the transaction when needed.
    void execute();
    // Opens the rows of a query and reads the first; starts the transaction when needed.
    void open();
    void next();
    bool eof() const { return m_eof; }
    bool isOpen() const { return m_cursor != nullptr; }
    bool isEmpty() const { return m_rowCount == 0 && m_eof; }
    void close();

    Field field(QStringView name) const;
    Field field(int index) const;
    int fieldCount() const { return int(m_out.size()); }
    const std::vector<Column> &fields() const { return m_out; }

    Transaction &transaction() const { return m_tr; }
    Database &database() const { return m_db; }

private:
    friend class Param;
    friend class Field;
    friend class Database;
    friend class Transaction;
    void ensurePrepared();
    void fillInput();
    void unprepare();
    void forgetHandles();  // after the connection broke

    Database &m_db;
    Transaction &m_tr;
    QString m_sql;
    bool m_namedParams = true;
    std::vector<QString> m_paramNames;  // by position; empty without named parameters
    std::vector<Value> m_values;
    Firebird::IStatement *m_statement = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<Column> m_in;
    std::vector<Column> m_out;
    QByteArray m_inBuf;
    QByteArray m_outBuf;
    Firebird::IResultSet *m_cursor = nullptr;
    bool m_eof = true;
    qint64 m_rowCount = 0;
};

// A select-list item that reads a text column (VARCHAR(length) at most) as the
// bytes stored, under the column's name or the alias: the engine would turn
// them into the connection's WIN1250 characters and refuse a whole row for a
// character that another program stored in real Unicode ("Грузовик 7" through
// a UTF8 or WIN1251 connection). Field::toString() reads such a column as our
// workstations' Windows-1251 text where WIN1250 has the character, and as the
// stored character where it has none. A text blob read this way is a text of
// `length` characters at most.
QString storedText(const QString &column, int length, const QString &alias = QString());

// Translates ":NAME" parameters to "?" outside string literals, quoted names and
// comments; names are returned upper-cased in order of appearance.
QString translateNamedParams(const QString &sql, std::vector<QString> *names);

// The service manager of the engine that holds a database (databaseName and
// params as a Database has them: "host:path", "host/port:path", or a local
// path with params.embedded) backs it up in the gbak format, or restores one,
// while others work on it. The backup's bytes travel through this client, so
// the file is read and written where the program runs, also for a server.
// `progress` is told the bytes moved so far. A failure of the service throws
// DbError with its text.
using ServiceProgress = std::function<void(qint64 bytes)>;
void backupDatabase(const QString &databaseName, const ConnectParams &params, QIODevice &out,
                    const ServiceProgress &progress = {});
// Restores into a database that does not exist yet, or with `replace` over one
// that does (nobody may be connected to it then).
void restoreDatabase(QIODevice &in, const QString &databaseName, const ConnectParams &params, bool replace,
                     const ServiceProgress &progress = {});

// Ends the client library's work (its engine and threads) before the program
// exits; every Database must be closed first.
void shutdownClient();

// Sets FIREBIRD_LOCK to a folder of ours when it is not set, so that an embedded
// engine run by an ordinary user has a writable lock folder: kriotrakr-firebird-UID
// in the temporary folder, made private to the user. Throws DbError when that
// name is taken by something not the user's own (another user's folder, a link).
void prepareEmbeddedEngine();

} // namespace fb
