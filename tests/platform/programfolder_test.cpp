#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// An installed program and its tool keep one settings file and one database: the
// per-user folder must not follow the name each program runs under.
TEST(ProgramFolder, UserDataFolderIsSharedByBothPrograms)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QStringList folders;
    for (const char *name : {"kriotrakr", "kriotrakr-cli"}) {
        QCoreApplication::setApplicationName(QString::fromLatin1(name));
        folders << userDataFolder();
    }
    QCoreApplication::setApplicationName(QString());
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(folders.at(0), home.path() + QStringLiteral("/kriotrakr/"));
    EXPECT_EQ(folders.at(1), folders.at(0));
}

// The portable layout keeps its data beside a program the user may write to; an
// installed one (a system folder, even for root) keeps it in the user's folder.
TEST(ProgramFolder, InstalledProgramKeepsItsDataInTheUserFolder)
{
    QTemporaryDir portable;
    ASSERT_TRUE(portable.isValid());
    const QString user = userDataFolder();
    const struct {
        QString executableFolder;
        QString expected;
    } cases[] = {
        {portable.path(), portable.path() + QLatin1Char('/')},
        {QStringLiteral("/usr/bin"), user},
        {QStringLiteral("/usr/local/bin"), user},
        {QStringLiteral("/usr/lib/x86_64-linux-gnu"), user},
        {QStringLiteral("/bin"), user},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folderBesideExecutable(c.executableFolder), c.expected) << qPrintable(c.executableFolder);
}
