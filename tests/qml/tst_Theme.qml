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

        function test_stateAndSurfaceColours_data() {
            return [
                { tag: "textOnAccent", colour: Theme.textOnAccent, value: "#ffffff" },
                { tag: "mutedTextOnAccent", colour: Theme.mutedTextOnAccent, value: "#d6eaff" },
                { tag: "iconPlateOnAccent", colour: Theme.iconPlateOnAccent, value: "#35ffffff" },
                { tag: "warningText", colour: Theme.warningText, value: "#aa5000" },
                { tag: "warningSurface", colour: Theme.warningSurface, value: "#fff1dc" },
                { tag: "successText", colour: Theme.successText, value: "#08784a" },
                { tag: "successSurface", colour: Theme.successSurface, value: "#e4f9ef" },
                { tag: "dangerSurface", colour: Theme.dangerSurface, value: "#fdecee" },
                { tag: "neutralSurface", colour: Theme.neutralSurface, value: "#f1f3f6" },
                { tag: "progressTrack", colour: Theme.progressTrack, value: "#f1f3f6" },
                { tag: "progressComplete", colour: Theme.progressComplete, value: "#2ecc71" },
                { tag: "navigationSurface", colour: Theme.navigationSurface, value: "#ffffff" },
                { tag: "cardHovered", colour: Theme.cardHovered, value: "#fbfdff" },
                { tag: "flatHovered", colour: Theme.flatHovered, value: "#f6f9ff" },
                { tag: "placeholderText", colour: Theme.placeholderText, value: "#9a94aa" },
                { tag: "disabledIcon", colour: Theme.disabledIcon, value: "#b8b3c4" },
                { tag: "cardShade", colour: Theme.cardShade, value: "#141a1143" },
                { tag: "dropShadow", colour: Theme.dropShadow, value: "#14000000" },
                { tag: "pressOverlay", colour: Theme.pressOverlay, value: "#000000" },
                { tag: "syncAlert", colour: Theme.syncAlert, value: "#ff5252" },
                { tag: "syncPending", colour: Theme.syncPending, value: "#ff9800" },
                { tag: "syncConnected", colour: Theme.syncConnected, value: "#2ecc71" },
                { tag: "excelTint", colour: Theme.excelTint, value: "#08784a" },
                { tag: "excelTintSurface", colour: Theme.excelTintSurface, value: "#e4f9ef" },
                { tag: "payrollTint", colour: Theme.payrollTint, value: "#aa5000" },
                { tag: "payrollTintSurface", colour: Theme.payrollTintSurface, value: "#fff1dc" },
                { tag: "moneyTint", colour: Theme.moneyTint, value: "#674ab8" },
                { tag: "moneyTintSurface", colour: Theme.moneyTintSurface, value: "#f0ecff" },
            ]
        }

        function test_stateAndSurfaceColours(data) {
            compare(data.colour.toString(), data.value)
        }

        // Disabled buttons show the ink at 12 % (fill, side) and 38 % (content).
        function test_disabledColours() {
            for (const c of [Theme.disabledFill, Theme.disabledSide, Theme.disabledContent]) {
                fuzzyCompare(c.r, 0.102, 0.002)
                fuzzyCompare(c.g, 0.067, 0.002)
                fuzzyCompare(c.b, 0.263, 0.002)
            }
            fuzzyCompare(Theme.disabledFill.a, 0.12, 0.002)
            fuzzyCompare(Theme.disabledSide.a, 0.12, 0.002)
            fuzzyCompare(Theme.disabledContent.a, 0.38, 0.002)
        }

        function test_fontSizes() {
            compare([Theme.fontSizeSmall, Theme.fontSizeNote, Theme.fontSizeBody, Theme.fontSizeLarge, Theme.fontSizeHeading,
                     Theme.fontSizeAmount, Theme.fontSizeSection, Theme.fontSizeCardTitle, Theme.fontSizeTitle,
                     Theme.fontSizeDisplay],
                    [12, 13, 14, 15, 16, 17, 18, 18, 21, 32])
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
