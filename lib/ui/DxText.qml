import QtQuick

// A text in one of the theme's named styles (Theme.heading25 … Theme.body13);
// size, when set, replaces the style's font size ("Heading 20 at size 18").
Text {
    property QtObject textStyle: Theme.body14
    property real size: 0

    font.family: textStyle.font.family
    font.pixelSize: size > 0 ? size : textStyle.font.pixelSize
    font.weight: textStyle.font.weight
    font.letterSpacing: textStyle.font.letterSpacing
    color: textStyle.color
    // The styles give line height as a multiple of the font size, not of the
    // font's own line spacing.
    lineHeightMode: Text.FixedHeight
    lineHeight: font.pixelSize * textStyle.lineHeight
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
