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
    readonly property color outlineSide: "#A4D2FF"    // outlined buttons' side, the selected segment's side

    // On the accent fill (the filled button, the highlighted tile, the
    // emphasised figure): text and icons, their quieter text, and the plate
    // an icon sits on.
    readonly property color textOnAccent: "#FFFFFF"
    readonly property color mutedTextOnAccent: "#D6EAFF"
    readonly property color iconPlateOnAccent: Qt.rgba(1, 1, 1, 53 / 255)

    // States a text or badge reports: warnings and unsaved changes, success
    // (saved, valid, in sync, a positive amount), danger's light surface.
    readonly property color warningText: "#AA5000"
    readonly property color warningSurface: "#FFF1DC"
    readonly property color successText: "#08784A"
    readonly property color successSurface: "#E4F9EF"
    readonly property color dangerSurface: "#FDECEE"

    // Neutral fills: a toggle that is off, an absent worker, a plain note or
    // badge; and the track of a progress bar.
    readonly property color neutralSurface: "#F1F3F6"
    readonly property color progressTrack: "#F1F3F6"
    readonly property color progressComplete: "#2ECC71"   // a day marked for every worker

    readonly property color navigationSurface: "#FFFFFF"  // the rail and the bottom bar
    readonly property color cardHovered: "#FBFDFF"        // a card's face under the pointer
    readonly property color flatHovered: "#F6F9FF"        // a flat item under the pointer
    readonly property color placeholderText: "#9A94AA"
    readonly property color disabledIcon: "#B8B3C4"
    // Disabled buttons: ink at 12 % for the fill and the side, at 38 % for the content.
    readonly property color disabledFill: Qt.rgba(0.102, 0.067, 0.263, 0.12)
    readonly property color disabledSide: Qt.rgba(0.102, 0.067, 0.263, 0.12)
    readonly property color disabledContent: Qt.rgba(0.102, 0.067, 0.263, 0.38)
    readonly property color cardShade: "#141A1143"        // the soft shade under a raised card
    readonly property color dropShadow: "#14000000"       // the shadow under an attendance card
    readonly property color pressOverlay: "#000000"       // laid over a toggle at low opacity when hovered or pressed

    // The sync button's dot: something to see, changes waiting, the phone connected.
    readonly property color syncAlert: "#FF5252"
    readonly property color syncPending: "#FF9800"
    readonly property color syncConnected: "#2ECC71"

    // The colours of the dashboard's quick actions other than attendance,
    // each with its light surface; the wage fund shows in the payroll one.
    readonly property color excelTint: "#08784A"
    readonly property color excelTintSurface: "#E4F9EF"
    readonly property color payrollTint: "#AA5000"
    readonly property color payrollTintSurface: "#FFF1DC"
    readonly property color moneyTint: "#674AB8"
    readonly property color moneyTintSurface: "#F0ECFF"

    // Initials avatars take one of these pairs, [surface, text], by name.
    readonly property var avatarPalette: [
        ["#E7F3FF", "#0069CA"],
        ["#E4F9EF", "#08784A"],
        ["#FFF1DC", "#AA5000"],
        ["#F0ECFF", "#674AB8"]
    ]

    // Font sizes of the texts that are not in one of the named styles below.
    readonly property int fontSizeSmall: 12       // captions, badges, a field's help and error lines
    readonly property int fontSizeNote: 13        // notes under a form, a narrow bar's text
    readonly property int fontSizeBody: 14        // body text, labels, menu items
    readonly property int fontSizeLarge: 15       // typed text, filled buttons, lines that stand out
    readonly property int fontSizeHeading: 16     // the leading line of a bar: the attendance day's date, the export count
    readonly property int fontSizeAmount: 17      // an amount of money on a card or row
    readonly property int fontSizeSection: 18     // section headers
    readonly property int fontSizeCardTitle: 18   // a site's name on its card
    readonly property int fontSizeTitle: 21       // app bar titles
    readonly property int fontSizeDisplay: 32     // the pairing code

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
