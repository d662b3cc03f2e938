import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Home

// One of the dashboard's quick actions: an icon tile, a north-east arrow
// and the label. The highlighted tile is blue with white content.
ItemDelegate {
    id: tile

    property string label
    property string iconName
    property color iconColor: Theme.blueDark
    property color iconBackground: Theme.blueLight

    padding: 14
    hoverEnabled: true
    Accessible.name: label

    background: Rectangle {
        radius: 18
        color: tile.highlighted ? Theme.accent : (tile.hovered ? Theme.cardHovered : Theme.surface)
        border.width: 1
        border.color: tile.highlighted ? Theme.accent : Theme.border
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            IconTile {
                icon: tile.iconName
                size: 36
                foregroundColor: tile.iconColor
                backgroundColor: tile.iconBackground
            }
            Item { Layout.fillWidth: true }
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "north_east"
                size: 17
                color: tile.highlighted ? Theme.textOnAccent : Theme.muted
            }
        }
        DxText {
            objectName: "tile-label"
            Layout.fillWidth: true
            text: tile.label
            textStyle: Theme.heading14
            size: Theme.fontSizeLarge
            color: tile.highlighted ? Theme.textOnAccent : Theme.ink
        }
    }
}
