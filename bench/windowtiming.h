#pragma once
// Times of the program's windows as the user meets them, offscreen, for the
// benchmarks: a day page of the delivery browser, the chart window's opening and
// its print preview.
// The first two read through the program's data module (dataModule()).
#include <QDate>
#include <QDateTime>

#include <vector>

class ChartWindow;
class DataModule;

struct DayPageTimes {
    double firstPaint = 0;  // ms from the click to the first paint, the cards still empty
    double lastCard = 0;    // ms to every card loaded and the charts in view painted
    int chartsPainted = 0;
};

// Opens a new delivery browser (of one recorder, or -1 for all), waits for its
// tree, then shows the day and times its page until every card has its chart.
DayPageTimes timeDayPage(int recorderFilter, const QDate &day);

struct PreviewTimes {
    double open = 0;                // ms from the button's click to the page painted in the preview
    std::vector<double> zoomSteps;  // ms from each zoom step to its page painted
};

// The chart window's print preview as its user meets it: the button clicked, the
// page painted, then the preview's zoom stepped in eight times from fitting the
// page (to about twice that) and twice back out, each step until its page is
// painted again.
PreviewTimes timeChartPrintPreview(ChartWindow &window);

// Milliseconds from asking for the chart of a recorder's period (its samples
// read, the series made) to the chart window's first frame.
double timeChartOpening(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to);
