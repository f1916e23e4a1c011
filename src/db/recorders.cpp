#include "db/recorders.h"

#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "recorder/recordertext.h"

namespace {

// The text of a header field as an edit control shows it: up to the first NUL.
QString upToNul(const QByteArray &field)
{
    const QString text = decodeRecorderText(field);
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void bindTexts(fb::Query &q, const RecorderRow &row)
{
    q.param(u"NR_REJ").setInt(row.number);
    q.param(u"NAZWA").setString(row.name.trimmed());
    q.param(u"REJESTRACJA").setString(row.registration.trimmed());
    q.param(u"NR_NACZEPY").setString(row.trailer.trimmed());
    for (int i = 0; i < 4; ++i)
        q.param(QStringLiteral("NAZWAK%1").arg(i + 1)).setString(row.probeNames[size_t(i)].trimmed());
}

// Runs an insert or update of a recorder row with its values bound.
bool saveRow(DataModule &dm, const QString &sql, const RecorderRow &row)
{
    fb::Query &q = dm.qZmienbaze;
    q.setSql(sql);
    bindTexts(q, row);
    return dm.executeAndCommit(q);
}

} // namespace

RecorderRow proposeRecorder(int serialNumber, const HeaderBlock &header)
{
    RecorderRow row;
    row.number = serialNumber;
    row.name = upToNul(header.headerLine1() + ' ' + header.headerLine2());
    for (int n = 1; n <= 4; ++n)
        row.probeNames[size_t(n - 1)] = upToNul(header.probeName(n));
    return row;
}

std::optional<RecorderRow> readRecorder(DataModule &dm, int number)
{
    fb::Query &q = dm.qTmp;
    q.setSql(QStringLiteral("select * from REJESTRATORY where NR_REJ=") + QString::number(number));
    q.open();
    if (q.eof()) {
        q.close();
        return std::nullopt;
    }
    RecorderRow row;
    row.number = q.field(u"NR_REJ").toInt();
    row.name = q.field(u"NAZWA").toString();
    row.registration = q.field(u"REJESTRACJA").toString();
    row.trailer = q.field(u"NR_NACZEPY").toString();
    for (int i = 0; i < 4; ++i)
        row.probeNames[size_t(i)] = q.field(QStringLiteral("NAZWAK%1").arg(i + 1)).toString();
    row.model = q.field(u"TYP_REJ").toString();
    q.close();
    return row;
}

bool recorderExists(DataModule &dm, int number)
{
    fb::Query &q = dm.qTmp;
    q.setSql(QStringLiteral("select * from REJESTRATORY where NR_REJ = ") + QString::number(number));
    q.open();
    const bool found = !q.eof();
    q.close();
    return found;
}

bool insertRecorder(DataModule &dm, const RecorderRow &row)
{
    return saveRow(dm,
                   QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, REJESTRACJA, NR_NACZEPY, NAZWAK1, NAZWAK2, "
                                  "NAZWAK3, NAZWAK4) values ( :NR_REJ, :NAZWA, :REJESTRACJA, :NR_NACZEPY, :NAZWAK1, "
                                  ":NAZWAK2, :NAZWAK3, :NAZWAK4)"),
                   row);
}

bool updateRecorder(DataModule &dm, const RecorderRow &row)
{
    return saveRow(dm,
                   QStringLiteral("update  REJESTRATORY set  NAZWA = :NAZWA,  REJESTRACJA = :REJESTRACJA, NR_NACZEPY = "
                                  ":NR_NACZEPY,  NAZWAK1 = :NAZWAK1 , NAZWAK2 = :NAZWAK2 , NAZWAK3 = :NAZWAK3 , NAZWAK4 = "
                                  ":NAZWAK4 where NR_REJ = :NR_REJ"),
                   row);
}

bool DeleteRecorder(DataModule &dm, int number)
{
    fb::Query &q = dm.qZmienbaze;
    q.setSql(QStringLiteral("delete from rejestratory where nr_rej=") + QString::number(number));
    return dm.executeAndCommit(q);
}
