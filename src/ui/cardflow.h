#pragma once
// Places cards of one size in rows from the top left of an area: a row holds as
// many cards as fit completely, 10 px apart; rows are 5 px apart. The first card
// stands at (10, 25); a card always goes into an empty row, however narrow the area.
#include <QPoint>
#include <QSize>
#include <QVector>

struct CardFlow {
    QVector<QPoint> positions;  // the top left of each card, in order
    int height = 0;             // the bottom of the lowest card + 5 (0 for none)
};

CardFlow flowCards(int count, QSize card, int areaWidth);
