#pragma once
// The report preview: the pages of a laid-out report, drawn as they come into
// view, with page navigation, find, zoom, printing and PDF export. Rows that are still
// arriving are fetched in the background of the event loop, a batch at a time,
// while the first pages are already shown.
#include "reports/layout.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class ReportFinder;
class QSpinBox;
class QTimer;

// The pages, one under the other, drawn only where they are in view.
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    PageView(const report::Layout &layout, QWidget *parent = nullptr);

    // Zoom: a factor of the paper's real size, or fit the width or the whole page.
    enum class Fit { None, Width, Page };
    void setZoom(double factor);
    void setFit(Fit fit);
    double zoom() const { return m_zoom; }

    // The page at the top of the view (0-based) and moving to one.
    int currentPage() const;
    void showPage(int page);
    // The pages the last paint drew (for the curious: tests and the benchmark).
    int pagesDrawn() const { return m_pagesDrawn; }

    // Call when the layout has more pages.
    void pagesChanged();

    // Marks a found text: its box (mm on the paper) of `page`, scrolled into
    // view; a page of -1 takes the mark away.
    void showHit(int page, const QRectF &box);
    int hitPage() const { return m_hitPage; }
    QRectF hitBox() const { return m_hitBox; }

signals:
    void currentPageChanged(int page);
    // Ctrl and the wheel changed the zoom.
    void zoomChanged(double factor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QSizeF pageSize() const;  // pixels at the current zoom
    double pitch() const;     // pixels from one page's top to the next one's
    void updateScrollBars();
    void applyFit();

    const report::Layout &m_layout;
    report::ShapedLines m_shaped;  // the texts of the pages drawn so far
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    int m_lastPage = -1;
    int m_pagesDrawn = 0;
    int m_hitPage = -1;
    QRectF m_hitBox;  // mm
    int m_pagesLaidOut = 0;  // the page count at the last pagesChanged()
};

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // fetchMore fetches a further batch of rows (kFetchBatch of them) and updates
    // the layout; false once every row is in (none: every row is in already).
    ReportPreview(report::Layout &layout, std::function<bool()> fetchMore, const QString &title,
                  QWidget *parent = nullptr);
    // Offers the text export of the report's delivery (a period has none).
    void setTextExport(std::function<void()> exportText);

    // Rows a call of fetchMore fetches: a few milliseconds' worth, so that the
    // background fetch of each pass of the event loop stays within kFetchTickMs
    // and the pages scroll smoothly meanwhile.
    static constexpr int kFetchBatch = 500;
    static constexpr qint64 kFetchTickMs = 8;
    // How often the page count, the page box and the scroll bar follow the rows
    // arriving: redrawing them costs about a millisecond, once every pass a
    // quarter of the fetch.
    static constexpr qint64 kCountShownEveryMs = 200;

    PageView *pageView() const { return m_view; }
    // Fetches what is still missing.
    void fetchAll();
    bool complete() const { return !m_fetchMore; }

    void printReport();
    void exportPdf();
    // Qt's page set-up dialog; the report is laid out anew on the paper chosen.
    void setUpPage();
    // Writes the PDF to the file (the save dialog's choice).
    void writePdf(const QString &path);

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

    // Find: the text of the find box, after or before the hit shown.
    void findNext();
    void findPrevious();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The page keys move by pages also where the page view has the focus (it
    // would scroll by the view's height).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pageKey(int key);
    // Fetches batches until every row is in or the next batch, taking as long as
    // the longest so far, would end after budgetMs (at least one batch); false
    // once every row is in.
    bool fetchFor(qint64 budgetMs);
    void pageCountChanged();
    void zoomChosen(int index);
    void showZoom(double factor);
    void find(bool forward);

    report::Layout &m_layout;
    std::function<bool()> m_fetchMore;
    std::function<void()> m_exportText;
    QAction *m_textAction;
    QString m_title;
    PageView *m_view;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
    QComboBox *m_zoomBox;
    QLineEdit *m_findEdit;
    QLabel *m_findStatus;
    ReportFinder *m_finder;
    int m_hitPage = -1;  // the hit shown
    int m_hit = -1;
    QTimer *m_fetchTimer;
    QElapsedTimer m_countShown;  // since the page count was last shown
};
