// Settings file "kriotrakR.ini" and the connection-string rule.
#include "core/error.h"
#include "db/settings.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an empty temporary
// folder and has no settings file until it writes one. The destructor of dir removes the folder
// again.
class Settings : public testing::Test {
protected:
    QString ini() const { return dir.filePath(QStringLiteral("kriotrakR.ini")); }
    // The trailing separator belongs to the argument: connectionStringFor puts KRIOTRAKR.GDB
    // straight after the folder it is given, without adding one.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QTemporaryDir dir;
};

TEST_F(Settings, NoFileMeansDirectModeAndCreatesNothing)
{
    const ProgramSettings s = readSettings(folder());
    EXPECT_EQ(s.workMode, 1);
    EXPECT_TRUE(s.directMode());
    EXPECT_EQ(s.serverName, QStringLiteral("serwer:c:\\program files\\arktena\\termavia2\\datanew.gdb"));
    EXPECT_EQ(s.userName, QStringLiteral("SYSDBA"));
    // Mode 1 leaves serverName out of the result, although it holds the default server path; the
    // database is the one beside the program.
    EXPECT_EQ(connectionStringFor(s.workMode, s.serverName, folder()),
              QStringLiteral("localhost:") + folder() + QStringLiteral("KRIOTRAKR.GDB"));
    EXPECT_FALSE(QFile::exists(ini()));
}

TEST_F(Settings, WorkModesAsStored)
{
    struct Case {
        QByteArray file;
        quint8 mode;
        QString connection;
    };
    const QString server = QStringLiteral("db1:/srv/kriotrak/baza.fdb");
    // Section and key names match in any letter case. 257 is 0x101, so its low byte gives mode 1;
    // the unreadable x also gives 1, and the 2 under [Inne] does not count. In the first case no
    // server is stored, so mode 2 connects to the default name.
    const Case cases[] = {
        {"[Parametry]\r\nTrybPracy=2\r\n", 2, QStringLiteral("serwer:c:\\program files\\arktena\\termavia2\\datanew.gdb")},
        {"[Parametry]\r\nTrybPracy=0\r\nNazwaSerwera=db1:/srv/kriotrak/baza.fdb\r\n", 0, server},
        {"[parametry]\r\ntrybpracy=3\r\nnazwaserwera=db1:/srv/kriotrak/baza.fdb\r\n", 3, server},
        {"[Parametry]\r\nTrybPracy=257\r\n", 1, QStringLiteral("localhost:/KRIOTRAKR.GDB")},  // the low byte
        {"[Inne]\r\nTrybPracy=2\r\n[Parametry]\r\nTrybPracy=x\r\n", 1, QStringLiteral("localhost:/KRIOTRAKR.GDB")},
    };
    for (const Case &c : cases) {
        writeFile(ini(), c.file);
        const ProgramSettings s = readSettings(folder());
        EXPECT_EQ(s.workMode, c.mode) << c.file.constData();
        EXPECT_EQ(s.directMode(), c.mode == 1);
        // A program at the root of the file system: no doubled separator.
        EXPECT_EQ(connectionStringFor(s.workMode, s.serverName, QStringLiteral("/")), c.connection) << c.file.constData();
    }
}

TEST_F(Settings, WrittenValuesKeepEveryByte)
{
    // The comment line, the two foreign sections and the unknown key Inny are there to show that a
    // write leaves them alone.
    writeFile(ini(), "; workstation 3\r\n[Okno]\r\nX=1\r\n\r\n[Parametry]\r\nTrybPracy=1\r\nInny=a\\b\r\n\r\n[Koniec]\r\nY=2\r\n");
    ProgramSettings s = readSettings(folder());
    s.workMode = 2;
    // The outer spaces are deliberate: they have to survive both the write and the read back.
    s.serverName = QStringLiteral("  serwer:c:\\program files\\arktena\\termavia2\\datanew.gdb ");
    s.userName = QStringLiteral("OPERATOR");
    s.password = QStringLiteral("secret-password");
    writeSettings(folder(), s);

    // TrybPracy changes in its old place, while the two new keys go to the end of their section,
    // before the blank line that separates it from [Koniec].
    EXPECT_EQ(readFile(ini()),
              QByteArray("; workstation 3\r\n[Okno]\r\nX=1\r\n\r\n[Parametry]\r\nTrybPracy=2\r\nInny=a\\b\r\n"
                         "NazwaSerwera=  serwer:c:\\program files\\arktena\\termavia2\\datanew.gdb \r\n"
                         "Uzytkownik=OPERATOR\r\n\r\n[Koniec]\r\nY=2\r\n"));
    const ProgramSettings back = readSettings(folder());
    EXPECT_EQ(back.serverName, s.serverName);
    EXPECT_EQ(back.userName, QStringLiteral("OPERATOR"));
    EXPECT_EQ(connectionStringFor(back.workMode, back.serverName, folder()), s.serverName);
    EXPECT_FALSE(readFile(ini()).contains("secret-password"));
}

TEST_F(Settings, FirstWriteCreatesTheFile)
{
    ProgramSettings s;
    writeSettings(folder(), s);
    // A default ProgramSettings is written out in full, so the new file states mode 1, the default
    // server and the user.
    EXPECT_EQ(readFile(ini()), QByteArray("[Parametry]\r\nTrybPracy=1\r\n"
                                          "NazwaSerwera=serwer:c:\\program files\\arktena\\termavia2\\datanew.gdb\r\n"
                                          "Uzytkownik=SYSDBA\r\n"));
    // An unwritable folder is an error with the file system's text.
    EXPECT_THROW(writeSettings(ini() + QStringLiteral("/sub/"), s), Error);
}

} // namespace
