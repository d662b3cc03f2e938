import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 200
    height: 200
    visible: true

    Component { id: iconComponent; DownloadFileIcon {} }

    TestCase {
        name: "DownloadFileIcon"
        when: windowShown

        // Points on the 24-unit grid: on a stroke, or well clear of every stroke.
        function test_drawing_data() {
            return [
                { tag: "shaft", x: 12, y: 13, ink: true },
                { tag: "arrow head", x: 10.25, y: 16.25, ink: true },
                { tag: "folded corner", x: 14, y: 5, ink: true },
                { tag: "left side", x: 4, y: 12, ink: true },
                { tag: "bottom side", x: 12, y: 22, ink: true },
                { tag: "inside the sheet", x: 8, y: 8, ink: false },
                { tag: "cut corner", x: 19, y: 3, ink: false },
                { tag: "outside", x: 1, y: 1, ink: false },
            ]
        }

        function test_drawing(data) {
            const icon = createTemporaryObject(iconComponent, root, { width: 96, height: 96, color: "#C13542" })
            waitForRendering(icon)
            const image = grabImage(icon)
            const k = 96 / 24
            const pixel = image.pixel(Math.round(data.x * k), Math.round(data.y * k))
            if (data.ink) {
                compare(Qt.colorEqual(pixel, "#C13542"), true, "pixel " + pixel)
            } else {
                verify(!Qt.colorEqual(pixel, "#C13542"), "pixel " + pixel)
            }
        }

        function test_strokeScalesWithWidth() {
            const icon = createTemporaryObject(iconComponent, root, { width: 96, height: 96, color: "#0069CA" })
            waitForRendering(icon)
            const image = grabImage(icon)
            // The shaft at x = 12 is 1.85 units wide: about 7.4 pixels at 4 pixels a unit.
            let inked = 0
            for (let x = 36; x < 60; ++x)
                if (Qt.colorEqual(image.pixel(x, 52), "#0069CA"))
                    ++inked
            verify(inked >= 6 && inked <= 8, "inked pixels " + inked)
        }
    }
}
