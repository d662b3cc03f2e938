import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 400
    height: 300
    visible: true

    FontLoader { id: iconFont; source: "qrc:/assets/fonts/MaterialIcons-Regular.ttf" }

    Component { id: textComponent; DxText { text: "Bảng chấm công" } }
    Component { id: iconComponent; Icon {} }

    TestCase {
        name: "Theme"
        when: windowShown

        function test_textStyles_data() {
            return [
                { tag: "heading25", style: Theme.heading25, size: 25, weight: Font.Bold, color: "#1a1143", height: 1.25, spacing: -0.45 },
                { tag: "heading20", style: Theme.heading20, size: 20, weight: Font.Bold, color: "#1a1143", height: 1.3, spacing: 0 },
                { tag: "heading16", style: Theme.heading16, size: 16, weight: Font.Bold, color: "#1a1143", height: 1.35, spacing: 0 },
                { tag: "heading14", style: Theme.heading14, size: 14, weight: Font.Bold, color: "#1a1143", height: 1.35, spacing: 0 },
                { tag: "body14", style: Theme.body14, size: 14, weight: Font.Normal, color: "#1a1143", height: 1.4, spacing: 0 },
                { tag: "body13", style: Theme.body13, size: 13, weight: Font.Normal, color: "#6b6580", height: 1.4, spacing: 0 },
            ]
        }

        function test_textStyles(data) {
            const text = createTemporaryObject(textComponent, root, { textStyle: data.style })
            verify(text)
            compare(text.font.family, "Roboto")
            compare(text.font.pixelSize, data.size)
            compare(text.font.weight, data.weight)
            // QFont keeps letter spacing in 1/64 steps.
            fuzzyCompare(text.font.letterSpacing, data.spacing, 1 / 64)
            compare(text.color.toString(), data.color)
            compare(text.lineHeightMode, Text.FixedHeight)
            fuzzyCompare(text.lineHeight, data.size * data.height, 0.001)
            // One line is exactly one line height tall.
            fuzzyCompare(text.implicitHeight, data.size * data.height, 1)
        }

        function test_colours() {
            compare(Theme.ink.toString(), "#1a1143")
            compare(Theme.muted.toString(), "#6b6580")
            compare(Theme.blueDark.toString(), "#0069ca")
            compare(Theme.accent.toString(), "#0084ff")
            compare(Theme.blueLight.toString(), "#e7f3ff")
            compare(Theme.border.toString(), "#f0e6dc")
            compare(Theme.danger.toString(), "#c13542")
            compare(Theme.surface.toString(), "#ffffff")
            compare(Theme.page.toString(), "#fef6ed")
            compare(Theme.outlineSide.toString(), "#a4d2ff")
        }

        function test_iconShowsOneGlyphForItsName() {
            tryCompare(iconFont, "status", FontLoader.Ready)
            const icon = createTemporaryObject(iconComponent, root, { name: "home", size: 30, color: "#0084FF" })
            verify(icon)
            compare(icon.font.family, "Material Icons")
            compare(icon.width, 30)
            // The ligature makes "home" a single square glyph, not four letters.
            verify(icon.contentWidth <= 31, "content width " + icon.contentWidth)
            verify(icon.contentWidth >= 20, "content width " + icon.contentWidth)
        }
    }
}
