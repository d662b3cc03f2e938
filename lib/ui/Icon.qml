import QtQuick

// A Material icon by its ligature name, e.g. Icon { name: "home" }.
Text {
    property string name
    property real size: 24

    text: name
    color: Theme.muted
    font.family: "Material Icons"
    font.pixelSize: size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // The glyph is a square of the font size; so is the box.
    width: size
    height: size
}
