/*
 * Computes a window's placement and the rectangle nearest to a point from plain values, without
 * asking Qt for a screen.
 */
#include "window_geometry.h"

#include <algorithm>
#include <limits>

namespace dx::engine {

WindowPlacement placeWindow(const WindowRequest& request, const std::optional<QRect>& workArea) {
    if (!workArea || workArea->isEmpty())
        return {QRect(request.origin, request.size), request.minimumSize};
    const QRect& area = *workArea;
    // With an area 1000 wide, margin 16 and wanted width 1200, this gives min(1200, 968) = 968,
    // and x becomes left + 16. The outer max gives 0 when the margins alone use up the area.
    const int width = std::max(0, std::min(request.size.width(), area.width() - 2 * request.margin));
    const int height = std::max(0, std::min(request.size.height(), area.height() - 2 * request.margin));
    // Integer halves: the odd pixel goes to the right and bottom.
    const int x = area.left() + (area.width() - width) / 2;
    const int y = area.top() + (area.height() - height) / 2;
    const QSize minimum(std::min(request.minimumSize.width(), area.width()),
                        std::min(request.minimumSize.height(), area.height()));
    return {QRect(x, y, width, height), minimum};
}

namespace {

// Squared distance from the point to the nearest pixel of the rectangle.
qint64 distanceSquared(QPoint p, const QRect& r) {
    // QRect::right() is the last pixel inside: for columns 0 to 1919, x = 1919 gives 0 and x =
    // 1920 gives 1.
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

} // namespace

int nearestArea(QPoint point, const QList<QRect>& areas) {
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < areas.size(); ++i) {
        const qint64 d = distanceSquared(point, areas[i]);
        // Strictly less keeps the earlier rectangle on a tie.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace dx::engine
