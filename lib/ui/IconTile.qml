import QtQuick

// A rounded square with a centred icon.
Rectangle {
    id: tile

    property string icon
    property color foregroundColor: Theme.blueDark
    property color backgroundColor: Theme.blueLight
    property real size: 44

    implicitWidth: size
    implicitHeight: size
    radius: 13
    color: backgroundColor

    Icon {
        objectName: "tileIcon"
        anchors.centerIn: parent
        name: tile.icon
        size: tile.size * 0.55
        color: tile.foregroundColor
    }
}
