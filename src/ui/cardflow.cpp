#include "ui/cardflow.h"

CardFlow flowCards(int count, QSize card, int areaWidth)
{
    CardFlow flow;
    int x = 10;
    int y = 25;
    for (int i = 0; i < count; ++i) {
        flow.positions << QPoint(x, y);
        flow.height = y + card.height() + 5;
        // The next card goes into this row only when it fits completely.
        if (x + 2 * card.width() + 10 > areaWidth) {
            x = 10;
            y += card.height() + 5;
        } else {
            x += card.width() + 10;
        }
    }
    return flow;
}
