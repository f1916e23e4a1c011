// The user's guide: its pictures stay those of the screenshots program, every
// page is in the contents, every window has its page, and F1 opens that page
// in the window it was pressed in, modal dialogs included.
#include "uitest.h"

#include "support/testsupport.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "ui/perioddialog.h"
#include "ui/printheaderdialog.h"
#include "ui/recorderdialog.h"
#include "ui/settingsdialog.h"

#include <QAction>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// Checks the guide's Markdown sources under KRIOTRAKR_DOCS against the picture list, the
// screenshots README and the copies under :/guide/, then drives the help window itself. The
// GuideTest cases load texts with readText, pull names out of them with captures and compare these
// as sets, so a failure prints just the names that differ. The HelpKeyTest cases send the key with
// pressF1 and read the result back with shownPage, through the window that helpWindow() returns.
// Their steps build on each other: what a key press opens depends on the windows left open by the
// steps before it.
const QString kDocs = QStringLiteral(KRIOTRAKR_DOCS);

// Reads disk files and built-in ":/" resources alike. A file that doesn't open fails the test
// without stopping it, and the caller goes on with an empty string.
QString readText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return QString::fromUtf8(f.readAll());
}

// Returns group 1 of each match, in text order and with duplicates, so the pattern needs a
// capturing group. No match gives an empty list, not a failure.
QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch &m : QRegularExpression(pattern).globalMatch(text))
        found << m.captured(1);
    return found;
}

QStringList guidePages()
{
    return QDir(kDocs + QStringLiteral("/guide")).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
}

QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

// QSet has no fixed order; sorting keeps failure messages the same from run to run.
QStringList sorted(QSet<QString> set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// The pictures docs/guide/pictures.txt lists.
QStringList listedPictures()
{
    QStringList names;
    // Only a '#' in the first column marks a comment; an indented one would count as a picture
    // name. Trimming also removes the '\r' of Windows line ends.
    for (const QString &line : readText(kDocs + QStringLiteral("/guide/pictures.txt")).split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1Char('#')) && !line.trimmed().isEmpty())
            names << line.trimmed();
    return names;
}

TEST(GuideTest, ItsPicturesAreListedInOnePlaceAndAreTheScreenshotsProgramsPictures)
{
    // Pictures are found by their Markdown target: "](../screenshots/grid.png)" gives "grid.png".
    // A picture used on several pages counts once.
    QSet<QString> named;
    for (const QString &page : guidePages())
        for (const QString &picture :
             captures(readText(kDocs + QStringLiteral("/guide/") + page), QStringLiteral("\\]\\(\\.\\./screenshots/([^)]+)\\)")))
            named << picture;
    const QSet<QString> listed = setOf(listedPictures());
    // The difference is taken both ways, since either set could hold names the other lacks.
    // Joining the names makes an empty string the sign of success.
    EXPECT_EQ(sorted(named - listed).join(QStringLiteral(", ")).toStdString(), "") << "named by a page, missing from docs/guide/pictures.txt";
    EXPECT_EQ(sorted(listed - named).join(QStringLiteral(", ")).toStdString(), "") << "listed in docs/guide/pictures.txt, named by no page";

    QStringList missing;
    for (const QString &picture : listed)
        if (!QFile::exists(kDocs + QStringLiteral("/screenshots/") + picture))
            missing << picture;
    missing.sort();
    EXPECT_EQ(missing.join(QStringLiteral(", ")).toStdString(), "") << "named by the guide, not in docs/screenshots";

    // Every window the screenshots program draws appears in the guide.
    const QSet<QString> screenshots =
        setOf(captures(readText(kDocs + QStringLiteral("/screenshots/README.md")), QStringLiteral("\\n\\| `([^`]+\\.png)`")));
    // Guards the next check: if the README's table rows stopped matching the pattern, the set
    // would be empty and its difference from the list would be empty too.
    EXPECT_GT(screenshots.size(), 20);
    EXPECT_EQ(sorted(screenshots - listed).join(QStringLiteral(", ")).toStdString(), "") << "in docs/screenshots/README.md, not in the guide";
}

TEST(GuideTest, EveryPageIsInTheContentsAndEveryLinkLeadsToAPage)
{
    const QStringList pages = guidePages();
    // Matches only lower-case names with digits and hyphens, directly closed by the bracket. A
    // contents entry such as "chart.md#print" is not matched, so it would not count as listing
    // chart.md.
    const QSet<QString> contents =
        setOf(captures(readText(kDocs + QStringLiteral("/guide/index.md")), QStringLiteral("\\]\\(([a-z0-9-]+\\.md)\\)")));
    for (const QString &page : pages) {
        // The contents page need not link to itself.
        if (page != HelpWindow::ContentsPage) {
            EXPECT_TRUE(contents.contains(page)) << qPrintable(page) << " is not in the contents";
        }
        const QString text = readText(kDocs + QStringLiteral("/guide/") + page);
        EXPECT_TRUE(text.startsWith(QStringLiteral("# "))) << qPrintable(page) << " has no title";
        // Excluding ':' leaves out web addresses. An anchor is cut off, so "chart.md#print" is
        // checked as "chart.md"; whether the anchor exists is not checked.
        for (const QString &link : captures(text, QStringLiteral("\\]\\(([^)#:]+\\.md)(#[^)]*)?\\)")))
            EXPECT_TRUE(pages.contains(link)) << qPrintable(page) << " links to a missing " << qPrintable(link);
        // The same page is built into the program.
        EXPECT_TRUE(readText(QStringLiteral(":/guide/") + page) == text) << qPrintable(page) << " differs from the page built in: build again";
    }
}

TEST(GuideTest, EveryWindowHasItsPageInTheProgram)
{
    // Pairs a window's object name with the page expected for it. Several windows may share a
    // page, and a name without a page of its own, such as "grid" or the empty one, must give an
    // empty string.
    const struct {
        const char *window, *page;
    } cases[] = {
        {"mainWindow", "main-window.md"},       {"settingsDialog", "settings.md"},
        {"recorderDialog", "recorder-dialog.md"}, {"recorderList", "recorder-list.md"},
        {"readOutDialog", "readout.md"},        {"progressWindow", "readout.md"},
        {"importFileDialog", "readout.md"},     {"recorderTile100231", "readout.md"},
        {"deliveryBrowser", "browser.md"},      {"reportPreview", "report.md"},
        {"printHeaderDialog", "print-header.md"}, {"chartWindow", "chart.md"},
        {"chartPrintPreview", "chart.md"},      {"periodDialog", "period.md"},
        {"excursionsWindow", "excursions.md"},  {"journalWindow", "journal.md"},
        {"setupDialog", "setup.md"},            {"backupDialog", "backup.md"},
        {"helpWindow", "help.md"},              {"grid", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString page = helpPageOf(QString::fromLatin1(c.window));
        EXPECT_EQ(page, QString::fromLatin1(c.page)) << c.window;
        if (!page.isEmpty()) {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/guide/") + page)) << c.window;
        }
    }
}

TEST(GuideTest, SearchFindsTheTextOnEveryPageThatHoldsIt)
{
    HelpWindow help;
    help.showPage(QStringLiteral("summary.md"));
    EXPECT_EQ(help.currentPage(), QStringLiteral("summary.md"));
    // pagesWith answers with page titles, not file names, which is why the title of the summary
    // page is looked for.
    const QStringList withMkt = help.pagesWith(QStringLiteral("средняя кинетическая"));
    EXPECT_TRUE(withMkt.contains(QStringLiteral("Сводка и средняя кинетическая температура (СКТ)"))) << withMkt.join(';').toStdString();
    EXPECT_TRUE(help.pagesWith(QStringLiteral("ZIDIZEVIZID")).size() >= 2);
    EXPECT_TRUE(help.pagesWith(QStringLiteral("нет такого текста нигде")).isEmpty());

    // Typed into the search box: the pages found, the first opened.
    auto *edit = uitest::child<QLineEdit>(help, "searchEdit");
    edit->setText(QStringLiteral("Ошибка отправки данных"));
    // Setting the text does not emit returnPressed, so the signal is emitted here in place of the
    // Enter key.
    emit edit->returnPressed();
    auto *results = uitest::child<QListWidget>(help, "searchResults");
    ASSERT_GE(results->count(), 2);
    // The text found must be selected in the opened page, not merely the page shown.
    EXPECT_FALSE(uitest::child<QTextBrowser>(help, "pageBrowser")->textCursor().selectedText().isEmpty());
    // Either page may come first among the results; the test does not fix their order.
    EXPECT_TRUE(help.currentPage() == QStringLiteral("setup.md") || help.currentPage() == QStringLiteral("messages.md"))
        << help.currentPage().toStdString();

    // A screenshot of the whole screen is shown at a readable width.
    help.showPage(QStringLiteral("main-window.md"));
    int pictures = 0;
    const QTextDocument *page = uitest::child<QTextBrowser>(help, "pageBrowser")->document();
    // Qt keeps an inline picture as a fragment of a text block, so both levels are walked to reach
    // the image formats.
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++pictures;
                const double width = it.fragment().charFormat().toImageFormat().width();
                // An image format without a width reports 0, so the lower bound demands that a
                // width was set explicitly.
                EXPECT_TRUE(width > 0 && width <= 820) << width;
            }
    // Without this count, a page whose pictures were not found would pass, as the width check
    // would never run.
    EXPECT_GE(pictures, 4);

    // An unknown page shows the contents; the contents list every page.
    help.showPage(QStringLiteral("no-such-page.md"));
    EXPECT_EQ(help.currentPage(), HelpWindow::ContentsPage);
    // guidePages() includes the contents page, so the list has an entry for that one too.
    EXPECT_EQ(uitest::child<QListWidget>(help, "contentsList")->count(), guidePages().size());
}

// Sends the key straight to the widget, so the test needs neither keyboard focus nor an active
// window. sendEvent returns after the event is handled and does not take ownership, which lets the
// event live on the stack.
void pressF1(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// An empty string stands for both no help window and a hidden one.
QString shownPage()
{
    HelpWindow *help = helpWindow();
    return help && help->isVisible() ? help->currentPage() : QString();
}

class HelpKeyTest : public uitest::WindowTest {
protected:
    void SetUp() override
    {
        // SetUp runs for every test, but the static initialiser runs once per process, so the key
        // handler is installed a single time. It has to wait until here because it needs the
        // application object.
        static const bool installed = [] {
            installHelpKey(*qApp);
            return true;
        }();
        Q_UNUSED(installed);
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        // The help window is closed before the base class tears down its part; it is null when
        // none was opened.
        if (HelpWindow *help = helpWindow())
            help->close();
        uitest::processEvents();
        WindowTest::TearDown();
    }
    QAction *action(const char *name) const { return uitest::child<QAction>(*window, name); }
};

TEST_P(HelpKeyTest, F1AndTheHelpMenuOpenTheGuideAtThePageOfTheWindowInFront)
{
    pressF1(window);
    EXPECT_EQ(shownPage(), QStringLiteral("main-window.md"));

    // A child window of the main window: its page, from a widget inside it and from the menu.
    uitest::child<QAbstractButton>(*window, "recorderListButton")->click();
    // The grid has no page of its own, so the answer must come from the window around it.
    pressF1(uitest::child<QTableView>(*window, "grid"));
    EXPECT_EQ(shownPage(), QStringLiteral("recorder-list.md"));
    action("helpContentsAction")->trigger();
    EXPECT_EQ(shownPage(), HelpWindow::ContentsPage);
    // The help window now shows the contents, yet the command must still go by the recorder list
    // behind it.
    action("windowHelpAction")->trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("recorder-list.md"));
    EXPECT_EQ(action("windowHelpAction")->text(), QStringLiteral("Справка по окну\tF1"));

    // F1 in the help window tells about the help window.
    pressF1(helpWindow());
    EXPECT_EQ(shownPage(), QStringLiteral("help.md"));
}

TEST_P(HelpKeyTest, F1InAModalDialogOpensItsPageInAHelpWindowThatTheDialogDoesNotBlock)
{
    // Holds factories rather than dialogs, so each dialog is made when its turn comes and
    // destroyed before the next.
    const struct {
        const char *page;
        std::function<std::unique_ptr<QDialog>(QWidget *)> make;
    } cases[] = {
        {"period.md", [](QWidget *w) { return std::make_unique<PeriodDialog>(-1, w); }},
        {"settings.md", [](QWidget *w) { return std::make_unique<SettingsDialog>(w); }},
        {"print-header.md", [](QWidget *w) { return std::make_unique<PrintHeaderDialog>(w); }},
        {"recorder-dialog.md", [](QWidget *w) { return std::make_unique<RecorderDialog>(w); }},
        {"messages.md",
         [](QWidget *w) {
             return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Termavia KT"),
                                                  QStringLiteral("Выберите регистратор"), QMessageBox::Ok, w);
         }},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QDialog> dialog = c.make(window);
        QString page;
        bool ownedByDialog = false;
        // Has to be arranged before exec(), which blocks until the dialog closes. The reject()
        // inside is what lets exec() return.
        uitest::whenModal<QDialog>([&](QDialog &d) {
            // A dialog may have no focus widget; the key then goes to the dialog itself.
            pressF1(d.focusWidget() ? d.focusWidget() : &d);
            page = shownPage();
            // Qt lets the child windows of a modal dialog take input, so this parent is what keeps
            // the help window usable. It is noted here, while the dialog is still open.
            ownedByDialog = helpWindow() && helpWindow()->parentWidget() == &d;
            d.reject();
        });
        dialog->exec();
        // If the callback never ran, the page is still empty and this fails.
        EXPECT_EQ(page, QString::fromLatin1(c.page));
        EXPECT_TRUE(ownedByDialog) << c.page;
    }
    // Back in the main window, the help window goes with it again.
    pressF1(window);
    EXPECT_EQ(shownPage(), QStringLiteral("main-window.md"));
    // The last dialog, the help window's parent until now, is already destroyed.
    EXPECT_EQ(helpWindow()->parentWidget(), window);
}

INSTANTIATE_ON_EACH_ENGINE(HelpKeyTest);

} // namespace
