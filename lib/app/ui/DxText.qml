import QtQuick

// A text in one of the theme's named styles (Theme.heading25 … Theme.body13).
Text {
    property QtObject textStyle: Theme.body14

    font: textStyle.font
    color: textStyle.color
    // The styles give line height as a multiple of the font size, not of the
    // font's own line spacing.
    lineHeightMode: Text.FixedHeight
    lineHeight: textStyle.font.pixelSize * textStyle.lineHeight
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
