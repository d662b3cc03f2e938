pragma Singleton
import QtQuick

// The Light theme: the colours and the six named text styles every screen
// uses. There is no dark theme; the application always shows this one.
QtObject {
    readonly property string fontFamily: "Roboto"

    readonly property color ink: "#1A1143"            // main text
    readonly property color muted: "#6B6580"          // secondary text and icons
    readonly property color blueDark: "#0069CA"       // emphasis and links
    readonly property color accent: "#0084FF"         // selection borders, progress, filled buttons
    readonly property color blueLight: "#E7F3FF"      // light blue surfaces
    readonly property color border: "#F0E6DC"         // borders, rules, dividers
    readonly property color danger: "#C13542"
    readonly property color surface: "#FFFFFF"
    readonly property color page: "#FEF6ED"              // page and app bar background
    readonly property color outlineSide: "#A4D2FF"    // outlined buttons' side

    // Each style has font, color and lineHeight (a multiple of the font size);
    // DxText applies one by name.
    readonly property QtObject heading25: QtObject {
        readonly property font font: Qt.font({ family: "Roboto", pixelSize: 25, weight: Font.Bold, letterSpacing: -0.45 })
        readonly property color color: "#1A1143"
        readonly property real lineHeight: 1.25
    }
    readonly property QtObject heading20: QtObject {
        readonly property font font: Qt.font({ family: "Roboto", pixelSize: 20, weight: Font.Bold })
        readonly property color color: "#1A1143"
        readonly property real lineHeight: 1.3
    }
    readonly property QtObject heading16: QtObject {
        readonly property font font: Qt.font({ family: "Roboto", pixelSize: 16, weight: Font.Bold })
        readonly property color color: "#1A1143"
        readonly property real lineHeight: 1.35
    }
    readonly property QtObject heading14: QtObject {
        readonly property font font: Qt.font({ family: "Roboto", pixelSize: 14, weight: Font.Bold })
        readonly property color color: "#1A1143"
        readonly property real lineHeight: 1.35
    }
    readonly property QtObject body14: QtObject {
        readonly property font font: Qt.font({ family: "Roboto", pixelSize: 14, weight: Font.Normal })
        readonly property color color: "#1A1143"
        readonly property real lineHeight: 1.4
    }
    readonly property QtObject body13: QtObject {
        readonly property font font: Qt.font({ family: "Roboto", pixelSize: 13, weight: Font.Normal })
        readonly property color color: "#6B6580"
        readonly property real lineHeight: 1.4
    }
}
