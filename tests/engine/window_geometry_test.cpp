#include "window_geometry.h"

#include <gtest/gtest.h>

using dx::engine::nearestArea;
using dx::engine::placeWindow;
using dx::engine::WindowRequest;

namespace {

const WindowRequest kMainWindow{QPoint(10, 10), QSize(1280, 800), QSize(360, 480), 12};

} // namespace

TEST(WindowGeometry, MainWindowIsCentredInTheWorkAreaWithItsMargins) {
    struct Case {
        const char* label;
        std::optional<QRect> workArea;
        QRect geometry;
        QSize minimumSize;
    };
    const Case cases[] = {
        {"large enough", QRect(0, 0, 1920, 1040), QRect(320, 120, 1280, 800), QSize(360, 480)},
        {"exactly the window and its margins", QRect(0, 0, 1304, 824), QRect(12, 12, 1280, 800), QSize(360, 480)},
        {"narrower than the window and its margins", QRect(0, 0, 1100, 1000), QRect(12, 100, 1076, 800),
         QSize(360, 480)},
        {"lower than the window and its margins", QRect(0, 0, 1600, 780), QRect(160, 12, 1280, 756), QSize(360, 480)},
        {"both smaller (1280 by 720)", QRect(0, 0, 1280, 720), QRect(12, 12, 1256, 696), QSize(360, 480)},
        {"panel at the top and left", QRect(64, 32, 1856, 1048), QRect(352, 156, 1280, 800), QSize(360, 480)},
        {"second monitor to the right", QRect(1920, 0, 2560, 1400), QRect(2560, 300, 1280, 800), QSize(360, 480)},
        {"second monitor to the left, smaller", QRect(-1280, 200, 1280, 1024), QRect(-1268, 312, 1256, 800),
         QSize(360, 480)},
        {"odd free space: the halves are truncated", QRect(0, 0, 1305, 825), QRect(12, 12, 1280, 800), QSize(360, 480)},
        {"smaller than the minimum size", QRect(0, 0, 340, 460), QRect(12, 12, 316, 436), QSize(340, 460)},
        {"work area unknown", std::nullopt, QRect(10, 10, 1280, 800), QSize(360, 480)},
        {"work area empty", QRect(), QRect(10, 10, 1280, 800), QSize(360, 480)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const auto placement = placeWindow(kMainWindow, k.workArea);
        EXPECT_EQ(placement.geometry, k.geometry);
        EXPECT_EQ(placement.minimumSize, k.minimumSize);
        if (k.workArea && !k.workArea->isEmpty()) {
            EXPECT_TRUE(k.workArea->adjusted(12, 12, -12, -12).contains(placement.geometry));
        }
    }
}

TEST(WindowGeometry, NearestAreaPrefersTheOneContainingThePoint) {
    const QList<QRect> monitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(-1600, 100, 1600, 900)};
    struct Case {
        const char* label;
        QPoint point;
        int expected;
    };
    const Case cases[] = {
        {"inside the first", QPoint(10, 10), 0},
        {"inside the second", QPoint(2000, 500), 1},
        {"on the first pixel of the second", QPoint(1920, 0), 1},
        {"inside the one on the left", QPoint(-10, 500), 2},
        {"below the second", QPoint(2500, 1500), 1},
        {"above everything, over the first", QPoint(500, -300), 0},
        {"left of everything", QPoint(-5000, 50), 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(nearestArea(k.point, monitors), k.expected);
    }
    EXPECT_EQ(nearestArea(QPoint(10, 10), {}), -1);
}
