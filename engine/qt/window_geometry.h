#pragma once
// Where a runner puts its main window: pure rules over screen rectangles, so
// they can be checked without a screen. All values are logical pixels.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace dx::engine {

struct WindowRequest {
    QPoint origin;     // used as such only when the work area is unknown
    QSize size;        // wanted size
    QSize minimumSize; // smallest size the user may drag it to
    int margin = 0;    // kept free to each edge of the work area
};

struct WindowPlacement {
    QRect geometry;
    QSize minimumSize;
};

// Centres the window in the work area, shrunk where needed to keep the margin
// to each edge; the minimum size never exceeds the work area. Without a work
// area: the origin, the wanted size and the minimum size as asked.
WindowPlacement placeWindow(const WindowRequest& request, const std::optional<QRect>& workArea);

// Index of the rectangle that contains the point or, failing that, lies
// nearest to it (first one on a tie); -1 for an empty list.
int nearestArea(QPoint point, const QList<QRect>& areas);

} // namespace dx::engine
