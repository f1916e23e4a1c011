// The program's Russian: Qt's standard buttons and file dialog, and the
// messages of the layers shared with the command-line tool, once the program's
// translators are installed; without them (the command-line tool) English.
#include "uitest.h"

#include "core/messages.h"
#include "core/outputfile.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "support/testsupport.h"
#include "ui/mainwindow.h"
#include "ui/translations.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <QTreeView>

#include <memory>

using testsupport::errorFrom;

namespace {

// The texts a test reads, in whatever language is installed.
struct Texts {
    QString yes, no, lookIn, folderType, shortImage, notConnected, cannotCreate;
};

Texts readTexts()
{
    Texts t;
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    t.yes = box.button(QMessageBox::Yes)->text();
    t.no = box.button(QMessageBox::No)->text();
    QFileDialog dialog;
    prepareImageFileDialog(dialog);
    if (auto *label = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel")))
        t.lookIn = label->text();
    t.folderType = QFileIconProvider().type(QFileInfo(QDir::tempPath()));  // the file dialog's type column
    if (const auto e = errorFrom<Error>([] { HeaderBlock(QByteArray(100, '\0')); }))
        t.shortImage = e->text();
    if (const auto e = errorFrom<Error>([] { writeWholeFile(QStringLiteral("/nonexistent/folder/x.txt"), {}); }))
        t.cannotCreate = e->text();
    fb::Database closed;
    if (const auto e = errorFrom<fb::DbError>([&] { closed.attachment(); }))
        t.notConnected = e->text();
    return t;
}

TEST(Translations, QtsOwnTextsAndTheSharedMessagesAreRussianInTheProgramOnly)
{
    const Texts english = readTexts();
    EXPECT_EQ(english.yes, QStringLiteral("&Yes"));
    EXPECT_EQ(english.notConnected, QStringLiteral("Database not connected"));
    EXPECT_TRUE(english.cannotCreate.startsWith(QStringLiteral("Cannot create the file /nonexistent/folder/x.txt: ")));
    EXPECT_TRUE(english.shortImage.startsWith(QStringLiteral("Not a recorder image: 100 bytes")));

    ASSERT_EQ(installRussianTranslations(*qApp), QStringList());
    const auto removeTranslators = qScopeGuard([] { qDeleteAll(qApp->findChildren<QTranslator *>()); });
    const Texts russian = readTexts();
    EXPECT_EQ(russian.yes, QStringLiteral("&Да"));
    EXPECT_EQ(russian.no, QStringLiteral("&Нет"));
    EXPECT_EQ(russian.lookIn, QStringLiteral("Перейти к:"));
    EXPECT_EQ(english.folderType, QStringLiteral("Folder"));
    EXPECT_EQ(russian.folderType, QStringLiteral("Папка"));
    EXPECT_EQ(russian.notConnected, QStringLiteral("Нет соединения с базой данных"));
    EXPECT_TRUE(russian.cannotCreate.startsWith(QStringLiteral("Не удалось создать файл /nonexistent/folder/x.txt: ")))
        << russian.cannotCreate.toStdString();
    EXPECT_TRUE(russian.shortImage.startsWith(QStringLiteral("Это не образ памяти регистратора: в 100 байтах")))
        << russian.shortImage.toStdString();
}

// Where no locale is set, dates and numbers are Russian; a set one is kept.
TEST(Translations, WithoutALocaleTheConnectionErrorsDateIsRussian)
{
    const QLocale saved;
    ASSERT_EQ(QLocale::system().language(), QLocale::C) << "the tests run under LC_ALL=C.UTF-8";
    useRussianLocaleWhereNoneIsSet();
    RecordingMessages messages;
    MessageService::install(&messages);
    DataModule dm;
    EXPECT_FALSE(dm.connectDatabase(QStringLiteral("/nonexistent/folder/KRIOTRAKR.GDB")));
    MessageService::install(nullptr);
    const QLocale used;
    QLocale::setDefault(saved);
    EXPECT_EQ(used.language(), QLocale::Russian);
    ASSERT_EQ(messages.shown.size(), 1);
    // 17.12.2026 12:34:56 : ...
    EXPECT_TRUE(messages.shown[0].contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d?\\d:\\d\\d:\\d\\d : "))))
        << messages.shown[0].toStdString();
}

// The file dialog of the import is wide enough for its columns.
TEST(ImportFileDialog, ShowsItsColumnsWhole)
{
    uitest::processEvents();
    QTemporaryDir folder;
    testsupport::writeFile(folder.filePath(QStringLiteral("config11.bin")), QByteArray(512, '\0'));
    QFileDialog dialog;
    dialog.setDirectory(folder.path());
    prepareImageFileDialog(dialog);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(uitest::waitUntil([&] { return view->model()->rowCount(view->rootIndex()) == 1; }));
    uitest::processEvents();
    const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
    for (int column = 1; column < 4; ++column) {
        const QString text = row.siblingAtColumn(column).data().toString();
        const int needed = view->fontMetrics().horizontalAdvance(text);
        EXPECT_GE(view->header()->sectionSize(column), needed) << column << " " << text.toStdString();
    }
    EXPECT_GE(view->header()->sectionSize(0), 250);
}

} // namespace
