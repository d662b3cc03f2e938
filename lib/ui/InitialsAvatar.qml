import QtQuick
import Dorvanex.Ui

// A worker's initials on a circle; the colour pair follows the worker id, so
// a worker keeps the same colours on every screen.
Rectangle {
    id: avatar

    property real workerId: 0
    property string fullName

    // Background and text colour, by the id's two lowest bits.
    readonly property var colourPairs: Theme.avatarPalette
    readonly property int colourIndex: workerId & 3
    readonly property color backgroundColor: colourPairs[colourIndex][0]
    readonly property color textColor: colourPairs[colourIndex][1]

    implicitWidth: 42
    implicitHeight: 42
    radius: 21
    color: backgroundColor

    Text {
        objectName: "initials"
        anchors.centerIn: parent
        text: Initials.of(avatar.fullName)
        color: avatar.textColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeBody
        font.weight: Font.Bold
        textFormat: Text.PlainText
    }
}
