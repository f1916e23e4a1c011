#pragma once
// The recorder tiles of the main window: one tile per recorder the last drive
// search found connected, with its name, trailer and serial number and the next
// steps for it (register it, or open its deliveries or measurement review).
#include "recorder/headerblock.h"

#include <QFrame>
#include <QList>

class DataSource;
class ElidedLabel;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// A recorder's registration as the tiles show it.
struct FoundRecorder {
    bool found = false;
    QString name;
    QString trailer;  // "" when none
};

// The recorder's registration; not found when it is not registered.
FoundRecorder findRecorder(DataSource &source, int number);

class RecorderTile : public QFrame {
    Q_OBJECT
public:
    static constexpr int Width = 255;
    static constexpr int Height = 170;

    // source: where the tile looks its recorder up.
    RecorderTile(int number, const HeaderBlock &header, DataSource &source, QWidget *parent = nullptr);

    int number() const { return m_number; }
    const HeaderBlock &header() const { return m_header; }
    bool registered() const { return m_registered; }
    // Registered: the name and trailer texts and the picture buttons; else "..." and the register button.
    void showRecorder(const FoundRecorder &recorder);

    // The recorder dialog registering this recorder, then the registry asked again.
    void registerRecorder();

    // Takes the tile off the screen and destroys it: at once, or, while one of
    // its handlers runs (a modal dialog's event loop delivers drive searches),
    // once the last of them has returned.
    void retire();
    // Retired while a handler ran: the handler must not show anything on it.
    bool retired() const { return m_retired; }

signals:
    // The review button asks for the period selection of the recorder, the
    // deliveries button for its delivery browser.
    void periodRequested(int number);
    void deliveriesRequested(int number);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A slot running the handler as a command that the tile outlives.
    template <typename F>
    auto handlerSlot(F handler);

    DataSource &m_source;
    int m_number;
    HeaderBlock m_header;
    ElidedLabel *m_nameText;
    ElidedLabel *m_trailerText;
    ElidedLabel *m_serialText;
    QToolButton *m_reviewButton;
    QToolButton *m_deliveriesButton;
    QPushButton *m_registerButton;
    bool m_registered = false;
    int m_handlersRunning = 0;
    bool m_retired = false;
};

// The tile list of the main window, at most 200 tiles in the order added, laid
// out on the tile area's widget. It passes its tiles' requests on.
class RecorderTiles : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxTiles = 200;

    // window: whose width decides how many tiles fit in a row; source: where the
    // tiles look their recorders up.
    RecorderTiles(QScrollArea *area, QWidget *window, DataSource &source);

    // Adds a tile unless one with this number exists. The look-up's database
    // error goes to the caller, with no tile added.
    void addRecorderTile(int number, const HeaderBlock &header);
    // Removes the tiles whose numbers were not found.
    void removeMissingTiles(const QList<int> &found);
    void arrangeTiles();
    // Each tile looks its recorder up again and shows it as registered or not:
    // after an import or a registration made elsewhere.
    void showRegistrations();

    // The completion of a drive search: a tile for each recorder found, then the
    // others removed. A database error is shown once until a look-up works again.
    void update(const QList<int> &serials, const QList<HeaderBlock> &headers);

    const QList<RecorderTile *> &tiles() const { return m_tiles; }

signals:
    void periodRequested(int number);
    void deliveriesRequested(int number);

private:
    QScrollArea *m_area;
    QWidget *m_window;
    DataSource &m_source;
    QList<RecorderTile *> m_tiles;
    bool m_errorShown = false;
};
