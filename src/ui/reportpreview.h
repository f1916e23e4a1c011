#pragma once
// The report preview: the pages of a laid-out report, drawn as they come into
// view, with page navigation, zoom, printing and PDF export. Rows that are still
// arriving are fetched in the background of the event loop, a batch at a time,
// while the first pages are already shown.
#include <QAbstractScrollArea>
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QSpinBox;
class QTimer;

namespace report {
class Layout;
}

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

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pageSize() const;  // pixels at the current zoom
    double pitch() const;     // pixels from one page's top to the next one's
    void updateScrollBars();
    void applyFit();

    const report::Layout &m_layout;
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    int m_lastPage = -1;
    int m_pagesDrawn = 0;
};

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // fetchMore fetches a further batch of rows and updates the layout; false
    // once every row is in (none: every row is in already).
    ReportPreview(const report::Layout &layout, std::function<bool()> fetchMore, const QString &title,
                  QWidget *parent = nullptr);

    PageView *pageView() const { return m_view; }
    // Fetches what is still missing.
    void fetchAll();
    bool complete() const { return !m_fetchMore; }

    void printReport();
    void exportPdf();
    // Writes the PDF to the file (the save dialog's choice).
    void writePdf(const QString &path);

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The page keys move by pages also where the page view has the focus (it
    // would scroll by the view's height).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pageKey(int key);
    bool fetchBatch();
    void pageCountChanged();
    void zoomChosen(int index);

    const report::Layout &m_layout;
    std::function<bool()> m_fetchMore;
    QString m_title;
    PageView *m_view;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
    QComboBox *m_zoomBox;
    QTimer *m_fetchTimer;
};
