/*
 * Shows the guide's Markdown pages from the resources in a single window, with a contents list, a
 * search and a history. An F1 press is caught by an application-wide event filter, turned into a
 * page by the object names of the widget and its ancestors, and handed to openHelp(), which
 * creates the window or moves the open one to the right owner. Whatever way a page is reached, by
 * link, history, contents or search, the browser's source change ends in pageShown(), which fits
 * the pictures and marks the contents row. The page list is loaded once, in the constructor, and
 * its order is also the order of the contents rows.
 */
#include "ui/helpwindow.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used as it stands for file access; showPage() puts "qrc" before it to get a URL such as
// qrc:/guide/index.md.
const QString kGuideRoot = QStringLiteral(":/guide/");
// Pictures wider than this are shown smaller, their proportions kept.
constexpr int kPictureWidth = 820;

// The guide's page of each window, by the window's object name; a name ending in
// '*' stands for every name it begins.
const struct {
    // The first match in table order wins, so a full name that a '*' entry would also cover has to
    // stand above that entry.
    const char *window;
    const char *page;
} kWindowPages[] = {
    {"mainWindow", "main-window.md"},
    {"recorderTile*", "readout.md"},
    {"settingsDialog", "settings.md"},
    {"recorderDialog", "recorder-dialog.md"},
    {"recorderList", "recorder-list.md"},
    {"readOutDialog", "readout.md"},
    {"progressWindow", "readout.md"},
    {"importFileDialog", "readout.md"},
    {"deliveryBrowser", "browser.md"},
    {"reportPreview", "report.md"},
    {"printHeaderDialog", "print-header.md"},
    {"chartWindow", "chart.md"},
    {"chartPrintPreview", "chart.md"},
    {"periodDialog", "period.md"},
    {"excursionsWindow", "excursions.md"},
    {"journalWindow", "journal.md"},
    {"setupDialog", "setup.md"},
    {"backupDialog", "backup.md"},
    {"restoreDialog", "backup.md"},
    {"helpWindow", "help.md"},
};

// A page that cannot be opened gives an empty string, which loadPages() takes as "leave this page
// out".
QString readPage(const QString &file)
{
    QFile f(kGuideRoot + file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The last part of the path, without an anchor: qrc:/guide/readout.md#ports gives "readout.md", so
// a jump within a page still counts as the same page.
QString pageUrlFile(const QUrl &url)
{
    return url.fileName();
}

// Becomes null by itself when the window is deleted, whether by its own closing or together with
// its owner, so it needs no resetting.
QPointer<HelpWindow> g_help;

// Installed on the application object, so it sees a key press before the widget it is meant for
// does.
class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Qt delivers a key press to the native window object before the widget; that first
        // delivery is no QWidget and must pass through, or the widget would never be asked. F1
        // with Shift, Ctrl or Alt is left to others.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !widget)
            return false;
        openHelp(helpPageFor(widget));
        return true;  // handled once, not passed on to the parents
    }
};

} // namespace

QString helpPageOf(const QString &objectName)
{
    if (objectName.isEmpty())
        return QString();
    for (const auto &entry : kWindowPages) {
        const QString window = QString::fromLatin1(entry.window);
        // For "recorderTile*" the star is cut off and the rest compared as a beginning, so
        // "recorderTile12" matches; names without a star must be equal in full.
        const bool matches = window.endsWith(QLatin1Char('*')) ? objectName.startsWith(window.chopped(1))
                                                                 : objectName == window;
        if (matches)
            return QString::fromLatin1(entry.page);
    }
    return QString();
}

QString helpPageFor(const QWidget *widget)
{
    // parentWidget() also leads out of a dialog to the window that owns it, so a dialog without a
    // page gets its owner's page.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Tested before any name, so a message box gives the page on messages even when the window
        // below it has a page of its own.
        if (w->inherits("QMessageBox"))
            return QStringLiteral("messages.md");
        if (w->isWindow()) {
            // A child window in front inside this one tells more than the window itself.
            const auto *area = w->findChild<QMdiArea *>();
            // A hidden MDI area does not count, and there may be no active child. Focus inside the
            // child is settled earlier in the climb; this branch serves focus elsewhere in the
            // window, such as on a toolbar.
            if (area && area->isVisible() && area->activeSubWindow() && area->activeSubWindow()->widget()) {
                // The name is taken from the widget inside the subwindow, because the windows set
                // the table's names on themselves and not on their MDI frame.
                const QString page = helpPageOf(area->activeSubWindow()->widget()->objectName());
                if (!page.isEmpty())
                    return page;
            }
        }
        const QString page = helpPageOf(w->objectName());
        if (!page.isEmpty())
            return page;
    }
    return HelpWindow::ContentsPage;
}

// Qt::Window makes it a window of its own although it has a parent; the parent still decides when
// it is deleted and which modal dialog it belongs to.
HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    // Closing deletes the window and with it the history and the search; the next openHelp()
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1180, 820);

    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Найти"));
    m_searchEdit->setClearButtonEnabled(true);
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("searchResults"));
    m_results->setWordWrap(true);
    // Hidden until the first search. search() also reads this state to tell a repeated search from
    // a new one.
    m_results->hide();
    auto *contentsLabel = new QLabel(QStringLiteral("Содержание"), this);
    QFont bold = contentsLabel->font();
    bold.setBold(true);
    contentsLabel->setFont(bold);
    m_contents = new QListWidget(this);
    m_contents->setObjectName(QStringLiteral("contentsList"));
    m_contents->setWordWrap(true);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 0, 6);
    leftLayout->addWidget(m_searchEdit);
    leftLayout->addWidget(m_results, 1);
    leftLayout->addWidget(contentsLabel);
    leftLayout->addWidget(m_contents, 3);

    const auto barButton = [this](const QString &name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    m_backButton = barButton(QStringLiteral("backButton"), QStringLiteral("Назад"));
    m_forwardButton = barButton(QStringLiteral("forwardButton"), QStringLiteral("Вперёд"));
    QToolButton *contentsButton = barButton(QStringLiteral("contentsButton"), QStringLiteral("Содержание"));
    m_backButton->setEnabled(false);
    m_forwardButton->setEnabled(false);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_backButton);
    bar->addWidget(m_forwardButton);
    bar->addWidget(contentsButton);
    bar->addStretch();

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("pageBrowser"));
    m_browser->setOpenExternalLinks(false);
    // The browser follows links between pages itself, without passing through showPage(); the
    // sourceChanged connection below catches these moves.
    m_browser->setOpenLinks(true);
    m_browser->document()->setDocumentMargin(14);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 6, 6, 6);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(m_browser, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // The width is already 1180 from the resize above, so the split starts at 300 for the lists
    // and 880 for the page.
    splitter->setSizes({300, width() - 300});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Comes before the connections, so filling the contents list cannot open a page.
    loadPages();

    connect(m_backButton, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forwardButton, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_backButton, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forwardButton, &QToolButton::setEnabled);
    connect(contentsButton, &QToolButton::clicked, this, [this] { showPage(ContentsPage); });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { pageShown(); });
    connect(m_contents, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when nothing is current. The comparison with the page shown keeps a row
        // that already matches from loading its page again.
        if (row >= 0 && row < m_pages.size() && m_pages[row].file != currentPage())
            showPage(m_pages[row].file);
    });
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Emptying the field also forgets the last text, so entering the same word again starts a
        // full search instead of jumping to the next place.
        if (text.trimmed().isEmpty()) {
            m_results->clear();
            m_results->hide();
            m_lastSearch.clear();
        }
    });
    // One user action may send both signals; openResult() starts from the top of the page each
    // time, so a second call ends at the same place.
    connect(m_results, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { openResult(m_results->row(item)); });
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openResult(m_results->row(item)); });
}

// The contents: the contents page, then every page it links to, in its order.
void HelpWindow::loadPages()
{
    // The contents page comes first and is in the list before the links are read, so a link back
    // to it adds no second row.
    QStringList files{ContentsPage};
    // Takes plain file names in link brackets: "](readout.md)" gives "readout.md", while a target
    // with a folder, an anchor or a web address does not match.
    static const QRegularExpression link(QStringLiteral("\\]\\(([A-Za-z0-9_-]+\\.md)\\)"));
    for (const QRegularExpressionMatch &m : link.globalMatch(readPage(ContentsPage)))
        if (!files.contains(m.captured(1)))
            files << m.captured(1);
    for (const QString &file : files) {
        const QString text = readPage(file);
        if (text.isEmpty())
            continue;
        // The file name serves as the title until a first-level heading is found; "# Журнал" gives
        // "Журнал", and "## " lines do not match.
        Page page{file, file, QString()};
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("# "))) {
                page.title = line.mid(2).trimmed();
                break;
            }
        // The text is searched as rendered, so Markdown signs and link targets add nothing to the
        // counts.
        QTextDocument document;
        document.setMarkdown(text);
        page.plainText = document.toPlainText();
        // The page and its contents row are added together: row i is m_pages[i], which the row
        // handler and pageShown() rely on.
        m_pages << page;
        m_contents->addItem(page.title);
    }
}

void HelpWindow::showPage(const QString &page)
{
    // A page missing from the resources falls back to the contents page.
    const QString file = QFile::exists(kGuideRoot + page) ? page : ContentsPage;
    // Leaves the page where it is scrolled instead of loading it again.
    if (file == currentPage())
        return;
    // The full URL lets the relative links and pictures of the page be resolved against /guide/.
    m_browser->setSource(QUrl(QStringLiteral("qrc") + kGuideRoot + file), QTextDocument::MarkdownResource);
    pageShown();
}

// Empty before the first page is set, so the first showPage() does load.
QString HelpWindow::currentPage() const
{
    return pageUrlFile(m_browser->source());
}

// May run twice for one page, from the signal and from showPage(); the second run gives the same
// sizes and the same row.
void HelpWindow::pageShown()
{
    fitPictures();
    const QString file = currentPage();
    // Without the blocker, marking the row would go to the row handler as if the user had chosen
    // it.
    const QSignalBlocker block(m_contents);
    m_contents->clearSelection();
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].file == file)
            m_contents->setCurrentRow(i);
}

// Screenshots of whole screens are shown at a readable width.
void HelpWindow::fitPictures()
{
    QTextDocument *document = m_browser->document();
    struct Picture {
        int position;
        QTextImageFormat format;
    };
    // The pictures are gathered first and changed afterwards, since changing a format while
    // walking the blocks could upset the fragment iterators.
    QList<Picture> pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                pictures << Picture{fragment.position(), fragment.charFormat().toImageFormat()};
        }
    for (Picture &p : pictures) {
        // "../screenshots/a.png" on a page under qrc:/guide/ becomes /screenshots/a.png, and with
        // the colon a resource path that QImageReader can open.
        const QUrl url = m_browser->source().resolved(QUrl(p.format.name()));
        const QSize size = QImageReader(QLatin1Char(':') + url.path()).size();
        // An unreadable picture has no valid size and is left alone, like one that already fits.
        if (!size.isValid() || size.width() <= kPictureWidth)
            continue;
        p.format.setWidth(kPictureWidth);
        // A picture of 1640 by 1000 becomes 820 by 500. The sum is done in double, so the height
        // is not cut to a whole number.
        p.format.setHeight(double(size.height()) * kPictureWidth / size.width());
        QTextCursor cursor(document);
        cursor.setPosition(p.position);
        // A picture takes up one character of the document, so selecting that character puts the
        // format on the picture alone.
        cursor.setPosition(p.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(p.format);
    }
}

// Looks in the same plain text as search(). An empty text is contained in every page and gives all
// titles.
QStringList HelpWindow::pagesWith(const QString &text) const
{
    QStringList titles;
    for (const Page &page : m_pages)
        if (page.plainText.contains(text, Qt::CaseInsensitive))
            titles << page.title;
    return titles;
}

// The pages holding the text, with their counts; the same text again finds its
// next place on the page shown.
void HelpWindow::search()
{
    const QString text = m_searchEdit->text().trimmed();
    if (text.isEmpty())
        return;
    if (text == m_lastSearch && !m_results->isHidden()) {
        // Looks on from the cursor; past the last place it goes to the start and looks once more,
        // so repeated Enter goes round the page.
        if (!m_browser->find(text)) {
            m_browser->moveCursor(QTextCursor::Start);
            m_browser->find(text);
        }
        return;
    }
    m_lastSearch = text;
    m_results->clear();
    // The pages that hold it most first, then in the order of the contents.
    QList<std::pair<qsizetype, const Page *>> found;
    // The list keeps pointers into m_pages, which therefore must not change or detach during the
    // search; as_const prevents the detaching.
    for (const Page &page : std::as_const(m_pages))
        if (const qsizetype count = page.plainText.count(text, Qt::CaseInsensitive); count > 0)
            found.append({count, &page});
    // Stable, so equal counts keep the order of the contents: counts of 2, 5, 2 become 5, 2, 2
    // with the earlier page still first.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[count, page] : found) {
        auto *item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(page->title).arg(count), m_results);
        // The file name marks a real result; the "nothing found" row carries none, and
        // openResult() ignores it for that reason.
        item->setData(Qt::UserRole, page->file);
    }
    if (m_results->count() == 0)
        new QListWidgetItem(QStringLiteral("Ничего не найдено"), m_results);
    m_results->show();
    if (m_results->item(0)->data(Qt::UserRole).isValid())
        openResult(0);
}

void HelpWindow::openResult(int row)
{
    QListWidgetItem *item = m_results->item(row);
    if (!item || !item->data(Qt::UserRole).isValid())
        return;
    m_results->setCurrentRow(row);
    showPage(item->data(Qt::UserRole).toString());
    // showPage() does nothing for a page already open, so the cursor is moved to the top here to
    // make the search below land on the first place.
    m_browser->moveCursor(QTextCursor::Start);
    // Uses the text the results were made for, as the field may have been edited since.
    m_browser->find(m_lastSearch);
}

HelpWindow *helpWindow()
{
    return g_help;
}

HelpWindow *openHelp(const QString &page)
{
    // A modal window blocks every window but its own: the help window goes with it.
    QWidget *owner = QApplication::activeModalWidget();
    // With no modal window the visible main window becomes the owner; without that either, the
    // help window stands alone.
    if (!owner)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("mainWindow") && w->isVisible())
                owner = w;
    // The help window cannot be its own parent, so it keeps the one it has.
    if (g_help && owner == g_help.data())
        owner = g_help->parentWidget();
    if (!g_help) {
        g_help = new HelpWindow(owner);
    } else if (g_help->parentWidget() != owner) {
        // Changing the parent hides a window and may move it, so its place is kept and set again;
        // show() below brings it back.
        const QRect place = g_help->geometry();
        // The flags are passed along because setParent() without them would turn the window into
        // an embedded child.
        g_help->setParent(owner, g_help->windowFlags());
        g_help->setGeometry(place);
    }
    g_help->showPage(page);
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return g_help;
}

void installHelpKey(QApplication &app)
{
    // The application owns the filter, which lives as long as it does.
    app.installEventFilter(new HelpKey(&app));
}
