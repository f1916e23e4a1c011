/*
 * Builds and arranges the tiles for connected recorders and keeps them in step with the registry.
 * RecorderTiles::update() takes the result of a drive search: it adds a tile for each new number,
 * retires those whose number is missing and lays the rest out in rows. A tile either offers
 * registration or shows its picture buttons, as showRecorder() last decided. Since a drive search
 * can arrive while a tile's dialog is open, handlers are counted and a retired tile stays in
 * memory until the last counted one returns.
 */
#include "ui/recordertile.h"

#include "ui/datasource.h"
#include "ui/elidedlabel.h"
#include "ui/errorhandler.h"
#include "ui/pictures.h"
#include "ui/recorderdialog.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

constexpr int kPictureHeight = 113;
constexpr int kCaptionWidth = 90;
constexpr int kRowHeight = 16;
const QColor kNavy(0x1b, 0x2a, 0x5c);
const QString kUnknown = QStringLiteral("...");

QFont smallBold(const QFont &base, bool underline = false)
{
    QFont f = base;
    f.setPixelSize(10);
    f.setBold(true);
    f.setUnderline(underline);
    return f;
}

// A picture button over the truck's box.
QToolButton *boxButton(QWidget *parent, const QString &name, const QString &picture, const QString &hint, int left)
{
    QToolButton *b = pictureButton(parent, name, picture, 22, kNavy);
    b->setToolTip(hint);
    b->setGeometry(left, 42, 34, 34);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(255,255,255,215); border: 1px solid #7f93a8; border-radius: 5px; }"
        "QToolButton:hover { background: #dcecfa; border-color: #2f86d6; }"));
    return b;
}

} // namespace

// Wraps a handler so that the tile is destroyed only after it: the count goes up before the
// command and down on every way out, by exception too. It is a count, not a flag, because a
// handler's event loop can start another one. With two running, the first to return leaves 1 and
// the tile stays; the second reaches 0 and, if the tile is retired, posts the deletion.
template <typename F>
auto RecorderTile::handlerSlot(F handler)
{
    return [this, handler = std::move(handler)] {
        ++m_handlersRunning;
        const auto done = qScopeGuard([this] {
            // Not a plain delete: this lambda belongs to a connection of the tile's own button and
            // is still executing.
            if (--m_handlersRunning == 0 && m_retired)
                deleteLater();
        });
        runCommand(handler);
    };
}

FoundRecorder findRecorder(DataSource &source, int number)
{
    FoundRecorder r;
    if (const std::optional<RecorderRow> row = source.recorder(number)) {
        r.found = true;
        r.name = row->name;
        r.trailer = row->trailer;
    }
    return r;
}

RecorderTile::RecorderTile(int number, const HeaderBlock &header, DataSource &source, QWidget *parent)
    : QFrame(parent), m_source(source), m_number(number), m_header(header)
{
    setObjectName(QStringLiteral("recorderTile%1").arg(number));
    setFixedSize(Width, Height);

    // Three rows: a caption in a right-aligned column as wide as its longest
    // caption in the font at hand, its value beside it; both clear of the
    // panels' rounded borders.
    const QString captions[] = {QStringLiteral("Название"), QStringLiteral("Номер прицепа"), QStringLiteral("№ серийный")};
    const QFontMetrics captionMetrics(smallBold(font(), true));
    int captionWidth = kCaptionWidth;
    for (const QString &caption : captions)
        captionWidth = std::max(captionWidth, captionMetrics.horizontalAdvance(caption) + 2);
    constexpr int kInset = 8;  // from the tile's edge, inside the panels' borders
    ElidedLabel *values[3];
    for (int row = 0; row < 3; ++row) {
        // The tops are 116, 132 and 150: the serial row sits 2 pixels lower because it has a panel
        // of its own.
        const int top = kPictureHeight + 3 + row * kRowHeight + (row == 2 ? 2 : 0);
        auto *caption = new QLabel(captions[row], this);
        caption->setFont(smallBold(font(), true));
        caption->setStyleSheet(QStringLiteral("color: %1").arg(palette().color(QPalette::ToolTipBase).name()));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(kInset, top, captionWidth, kRowHeight);
        values[row] = new ElidedLabel(this);
        values[row]->setFont(smallBold(font()));
        values[row]->setStyleSheet(QStringLiteral("color: white"));
        const int left = kInset + captionWidth + 6;
        values[row]->setGeometry(left, top, Width - left - kInset, kRowHeight);
        values[row]->setFullText(kUnknown);
    }
    m_nameText = values[0];
    m_trailerText = values[1];
    m_serialText = values[2];
    m_serialText->setFullText(QString::number(number));
    for (QLabel *value : values)
        value->setObjectName(QString());
    m_nameText->setObjectName(QStringLiteral("nameText"));
    m_trailerText->setObjectName(QStringLiteral("trailerText"));
    m_serialText->setObjectName(QStringLiteral("serialText"));

    // The buttons lie over the truck's box.
    auto *buttons = new QWidget(this);
    buttons->setGeometry(64, 1, 184, 83);
    m_reviewButton = boxButton(buttons, QStringLiteral("reviewButton"), QStringLiteral("review"),
                             QStringLiteral("Обзор регистрации"), 8);
    m_deliveriesButton = boxButton(buttons, QStringLiteral("deliveriesButton"), QStringLiteral("delivery"),
                                 QStringLiteral("Рейс"), 48);
    connect(m_reviewButton, &QToolButton::clicked, this, handlerSlot([this] { emit periodRequested(m_number); }));
    connect(m_deliveriesButton, &QToolButton::clicked, this,
            commandSlot([this] { emit deliveriesRequested(m_number); }));
    // Lies over the lower part of the picture buttons (y 56 to 81 against 42 to 76), so
    // showRecorder() shows either this button or those two.
    m_registerButton = new QPushButton(QStringLiteral("Добавить регистратор"), buttons);
    m_registerButton->setObjectName(QStringLiteral("registerButton"));
    m_registerButton->setGeometry(8, 56, 169, 25);
    m_registerButton->setCursor(Qt::PointingHandCursor);
    connect(m_registerButton, &QPushButton::clicked, this, handlerSlot([this] { registerRecorder(); }));
    showRecorder(FoundRecorder());
}

void RecorderTile::showRecorder(const FoundRecorder &recorder)
{
    m_registered = recorder.found;
    m_registerButton->setVisible(!recorder.found);
    m_reviewButton->setVisible(recorder.found);
    m_deliveriesButton->setVisible(recorder.found);
    if (recorder.found) {
        m_nameText->setFullText(recorder.name);
        m_trailerText->setFullText(recorder.trailer);
    }
}

void RecorderTile::registerRecorder()
{
    editRecorder(0, m_number, m_header);
    // The dialog's event loop may have delivered a drive search that retired this tile. When
    // called from the button it is still allocated, since handlerSlot() counts the call, but it
    // must show nothing more.
    if (!m_retired)
        showRecorder(findRecorder(m_source, m_number));
}

void RecorderTile::retire()
{
    hide();
    m_retired = true;
    // Deletes at once when no counted handler runs, so the caller must not touch the tile after
    // this call.
    if (m_handlersRunning == 0)
        delete this;
}

void RecorderTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kTileAreaColour);
    paintPicture(p, QStringLiteral("truck"), QRectF(0, 0, Width, kPictureHeight));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(kNavy);
    p.drawRoundedRect(QRectF(2, kPictureHeight + 1, Width - 4, 2 * kRowHeight + 4), 6, 6);
    p.drawRoundedRect(QRectF(2, kPictureHeight + 2 * kRowHeight + 4, Width - 4, kRowHeight + 4), 6, 6);  // ends inside the tile
}

RecorderTiles::RecorderTiles(QScrollArea *area, QWidget *window, DataSource &source)
    : m_area(area), m_window(window), m_source(source)
{
}

void RecorderTiles::addRecorderTile(int number, const HeaderBlock &header)
{
    for (const RecorderTile *tile : m_tiles)
        if (tile->number() == number)
            return;
    if (m_tiles.size() >= MaxTiles)
        return;
    // Looked up before the tile is built: if this throws there is nothing to undo, and the next
    // search tries the number again.
    const FoundRecorder recorder = findRecorder(m_source, number);
    auto *tile = new RecorderTile(number, header, m_source, m_area->widget());
    connect(tile, &RecorderTile::periodRequested, this, &RecorderTiles::periodRequested);
    connect(tile, &RecorderTile::deliveriesRequested, this, &RecorderTiles::deliveriesRequested);
    m_tiles << tile;
    tile->showRecorder(recorder);
    arrangeTiles();
    tile->show();
}

void RecorderTiles::removeMissingTiles(const QList<int> &found)
{
    // From the end, so that takeAt() shifts only tiles already checked. The tile leaves the list
    // before retire() because it may be gone when that returns.
    for (qsizetype i = m_tiles.size() - 1; i >= 0; --i) {
        if (found.contains(m_tiles[i]->number()))
            continue;
        m_tiles.takeAt(i)->retire();
        arrangeTiles();
    }
    arrangeTiles();
}

void RecorderTiles::showRegistrations()
{
    for (RecorderTile *tile : std::as_const(m_tiles))
        if (!tile->retired())
            tile->showRecorder(findRecorder(m_source, tile->number()));
}

void RecorderTiles::arrangeTiles()
{
    m_area->horizontalScrollBar()->setValue(0);
    m_area->verticalScrollBar()->setValue(0);
    QRect used;
    const RecorderTile *previous = nullptr;
    for (RecorderTile *tile : m_tiles) {
        // The next tile ends at x + 2 * width + 20, and 20 more pixels are kept free. After a tile
        // at x = 10 this asks for a window of 10 + 510 + 40 = 560 pixels; the neighbour then goes
        // to x = 285.
        if (!previous)
            tile->move(10, 10);
        else if (previous->x() + 2 * previous->width() + 40 <= m_window->width())
            tile->move(previous->geometry().right() + 1 + 20, previous->y());
        else
            tile->move(10, previous->geometry().bottom() + 1 + 20);
        // QRect's right() and bottom() are the last pixel inside, so the + 11 below is one pixel
        // for the edge and a margin of 10.
        used |= tile->geometry();
        previous = tile;
    }
    // The area scrolls over the tiles it holds.
    m_area->widget()->resize(used.isEmpty() ? QSize(0, 0) : QSize(used.right() + 11, used.bottom() + 11));
}

void RecorderTiles::update(const QList<int> &serials, const QList<HeaderBlock> &headers)
{
    try {
        for (qsizetype i = 0; i < serials.size(); ++i)
            addRecorderTile(serials[i], headers[i]);
        m_errorShown = false;
    } catch (const std::exception &e) {
        // A failed pass leaves the numbers after the failing one for the next search, and repeats
        // of the error stay silent until a pass ends without one.
        if (!m_errorShown)
            showError(e);
        m_errorShown = true;
    }
    // Outside the try block, so the tiles of disconnected recorders go even when the registry
    // fails.
    removeMissingTiles(serials);
}
