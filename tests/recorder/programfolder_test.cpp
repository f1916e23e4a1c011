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
