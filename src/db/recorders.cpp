#include "db/recorders.h"

#include "db/tfdm.h"
#include "recorder/headerblock.h"
#include "recorder/recordertext.h"

namespace {

// The text of a header field as an edit control shows it: up to the first NUL.
QString upToNul(const QByteArray &field)
{
    const QString text = DecodeRecorderText(field);
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void bindTexts(fb::Query &q, const RecorderRow &row)
{
    q.param(u"NR_REJ").setInt(row.NR_REJ);
    q.param(u"NAZWA").setString(row.NAZWA.trimmed());
    q.param(u"REJESTRACJA").setString(row.REJESTRACJA.trimmed());
    q.param(u"NR_NACZEPY").setString(row.NR_NACZEPY.trimmed());
    for (int i = 0; i < 4; ++i)
        q.param(QStringLiteral("NAZWAK%1").arg(i + 1)).setString(row.NAZWAK[size_t(i)].trimmed());
}

// Runs an insert or update of a recorder row with its values bound.
bool saveRow(Tfdm &dm, const QString &sql, const RecorderRow &row)
{
    fb::Query &q = dm.qZmienbaze;
    q.setSql(sql);
    bindTexts(q, row);
    return dm.ExecuteAndCommit(q);
}

} // namespace

RecorderRow ProposeRecorder(int serialNumber, const HeaderBlock &header)
{
    RecorderRow row;
    row.NR_REJ = serialNumber;
    row.NAZWA = upToNul(header.HeaderLine1() + ' ' + header.HeaderLine2());
    for (int n = 1; n <= 4; ++n)
        row.NAZWAK[size_t(n - 1)] = upToNul(header.ProbeName(n));
    return row;
}

std::optional<RecorderRow> ReadRecorder(Tfdm &dm, int number)
{
    fb::Query &q = dm.qTmp;
    q.setSql(QStringLiteral("select * from REJESTRATORY where NR_REJ=") + QString::number(number));
    q.open();
    if (q.eof()) {
        q.close();
        return std::nullopt;
    }
    RecorderRow row;
    row.NR_REJ = q.field(u"NR_REJ").toInt();
    row.NAZWA = q.field(u"NAZWA").toString();
    row.REJESTRACJA = q.field(u"REJESTRACJA").toString();
    row.NR_NACZEPY = q.field(u"NR_NACZEPY").toString();
    for (int i = 0; i < 4; ++i)
        row.NAZWAK[size_t(i)] = q.field(QStringLiteral("NAZWAK%1").arg(i + 1)).toString();
    row.TYP_REJ = q.field(u"TYP_REJ").toString();
    q.close();
    return row;
}

bool RecorderExists(Tfdm &dm, int number)
{
    fb::Query &q = dm.qTmp;
    q.setSql(QStringLiteral("select * from REJESTRATORY where NR_REJ = ") + QString::number(number));
    q.open();
    const bool found = !q.eof();
    q.close();
    return found;
}

bool InsertRecorder(Tfdm &dm, const RecorderRow &row)
{
    return saveRow(dm,
                   QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, REJESTRACJA, NR_NACZEPY, NAZWAK1, NAZWAK2, "
                                  "NAZWAK3, NAZWAK4) values ( :NR_REJ, :NAZWA, :REJESTRACJA, :NR_NACZEPY, :NAZWAK1, "
                                  ":NAZWAK2, :NAZWAK3, :NAZWAK4)"),
                   row);
}

bool UpdateRecorder(Tfdm &dm, const RecorderRow &row)
{
    return saveRow(dm,
                   QStringLiteral("update  REJESTRATORY set  NAZWA = :NAZWA,  REJESTRACJA = :REJESTRACJA, NR_NACZEPY = "
                                  ":NR_NACZEPY,  NAZWAK1 = :NAZWAK1 , NAZWAK2 = :NAZWAK2 , NAZWAK3 = :NAZWAK3 , NAZWAK4 = "
                                  ":NAZWAK4 where NR_REJ = :NR_REJ"),
                   row);
}

bool DeleteRecorder(Tfdm &dm, int number)
{
    fb::Query &q = dm.qZmienbaze;
    q.setSql(QStringLiteral("delete from rejestratory where nr_rej=") + QString::number(number));
    return dm.ExecuteAndCommit(q);
}
