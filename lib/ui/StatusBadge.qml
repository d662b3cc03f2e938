import QtQuick

// A small rounded chip with a bold label.
Rectangle {
    id: badge

    property string text
    property color backgroundColor: Theme.blueLight
    property color textColor: Theme.blueDark

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: 20
    color: backgroundColor

    Text {
        id: label
        objectName: "badgeText"
        anchors.centerIn: parent
        text: badge.text
        color: badge.textColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeSmall
        font.weight: Font.Bold
        textFormat: Text.PlainText
    }
}
