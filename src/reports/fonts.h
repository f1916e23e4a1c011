#pragma once
// The fonts of the printouts.
#include <QFont>

namespace report {

// Arial (or the system's sans-serif face) at a size in points.
inline QFont sansFont(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace report
