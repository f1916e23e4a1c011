#pragma once
// The user's guide inside the program. Its Markdown pages (docs/guide) and their
// pictures (docs/screenshots) are built into the resources under :/guide and
// :/screenshots; the help window shows them with their contents and a search, and
// F1 anywhere opens it at the page of the window the key was pressed in.
#include <QString>
#include <QStringList>
#include <QWidget>

class QApplication;
class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolButton;

// The guide's page about the window with this object name ("periodDialog" gives
// "period.md"); empty when the guide has no page of its own for it.
QString helpPageOf(const QString &objectName);

// The page for a widget: that of the nearest of it and its ancestors with a page
// of its own (a main window with a child window open: the child's); the
// contents page when none has one.
QString helpPageFor(const QWidget *widget);

class HelpWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString ContentsPage = QStringLiteral("index.md");

    explicit HelpWindow(QWidget *parent = nullptr);

    void showPage(const QString &page);
    // The file name of the page shown ("readout.md").
    QString currentPage() const;
    // The titles of the pages that hold the text, case ignored, in the order of the contents.
    QStringList pagesWith(const QString &text) const;

private:
    struct Page {
        QString file;
        QString title;
        QString plainText;
    };

    void loadPages();
    void pageShown();
    void fitPictures();
    void search();
    void openResult(int row);

    QList<Page> m_pages;
    QString m_lastSearch;
    QTextBrowser *m_browser = nullptr;
    QListWidget *m_contents = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QListWidget *m_results = nullptr;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
};

// Opens the program's help window at a page, in front. While a modal window is
// open the help window belongs to it, so that it takes input too.
HelpWindow *openHelp(const QString &page);
// The help window, when one is open.
HelpWindow *helpWindow();

// F1 in any window of the application opens the guide at that window's page.
void installHelpKey(QApplication &app);
