// The printout header's storage: one row NR = 1, CR LF after every line.
#include "db/printoutheader.h"
#include "support/testdb.h"

#include "db/fb.h"

namespace {

// Reads WYDRUKI directly, so a test sees row numbers, exact line ends and surplus rows, where
// readPrintoutHeader returns one text.
class PrintoutHeader : public testsupport::DatabaseTest {
protected:
    // NR and the stored bytes of every row.
    QStringList rows()
    {
        fb::Query q(dm.database, dm.browseTransaction);
        q.setSql(QStringLiteral("select NR, NAGLOWEK from WYDRUKI order by NR"));
        QStringList out;
        for (q.open(); !q.eof(); q.next())
            out << QString::number(q.field(0).toInt()) + QLatin1Char(':') + q.field(1).toString();
        return out;
    }
};

TEST_P(PrintoutHeader, FirstSaveCreatesRowOneLaterSavesUpdateIt)
{
    // No row at all reads as nullopt. An empty header differs: after the last case below the row
    // exists and reads as an empty string, which nullopt would not equal.
    EXPECT_EQ(readPrintoutHeader(dm), std::nullopt);
    ASSERT_TRUE(writePrintoutHeader(dm, QStringLiteral("ООО Холод")));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1:ООО Холод\r\n")});

    struct Case {
        QString typed;
        QString stored;
    } const cases[] = {
        {QStringLiteral("Первая\nВторая\nТретья"), QStringLiteral("Первая\r\nВторая\r\nТретья\r\n")},
        // A final line break ends the last line: read back and saved, a header stays as it was.
        {QStringLiteral("Первая\r\nВторая\r\n"), QStringLiteral("Первая\r\nВторая\r\n")},
        {QStringLiteral("\nпосле пустой"), QStringLiteral("\r\nпосле пустой\r\n")},
        {QString(), QString()},
    };
    // Each case overwrites the same row; a save that inserted a second one would make the list
    // longer and fail.
    for (const Case &c : cases) {
        ASSERT_TRUE(writePrintoutHeader(dm, c.typed));
        EXPECT_EQ(rows(), QStringList{QStringLiteral("1:") + c.stored}) << c.typed.toStdString();
        EXPECT_EQ(readPrintoutHeader(dm), c.stored);
    }
}

TEST_P(PrintoutHeader, SaveEditsTheExistingRowWhateverItsNumber)
{
    db->exec({QStringLiteral("insert into WYDRUKI (NR, NAGLOWEK) values (7, 'old')")});
    // The number 7 stays, no row 1 appears, and the old text is replaced as a whole.
    ASSERT_TRUE(writePrintoutHeader(dm, QStringLiteral("new")));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("7:new\r\n")});
}

TEST_P(PrintoutHeader, RefusedSaveIsRolledBackAndKeepsTheHeader)
{
    ASSERT_TRUE(writePrintoutHeader(dm, QStringLiteral("kept")));
    // The trigger fires on update only, so the first save must already have inserted the row. The
    // exception has to exist before the trigger that names it.
    db->exec({QStringLiteral("create exception HEADER_REFUSED 'refused'"),
              QStringLiteral("create trigger WYDRUKI_REFUSE for WYDRUKI before update as begin exception HEADER_REFUSED; end")});
    EXPECT_FALSE(writePrintoutHeader(dm, QStringLiteral("lost")));
    // A refused save must end its transaction too, not only leave the row alone.
    EXPECT_FALSE(dm.editTransaction.active());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1:kept\r\n")});
}

INSTANTIATE_ON_EACH_ENGINE(PrintoutHeader);

} // namespace
