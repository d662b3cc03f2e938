import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// The private networks of this machine to choose from, with a button that
// reads them again. An empty list shows what to check instead.
RowLayout {
    id: row
    // [{address, adapter}, …] and the index of the chosen entry (-1: none).
    property var networks: []
    property int selectedIndex: -1

    signal chosen(int index)
    signal refresh()

    spacing: 8

    DxText {
        objectName: "network-empty"
        visible: row.networks.length === 0
        Layout.fillWidth: true
        text: "Chưa thấy địa chỉ mạng nội bộ. Kiểm tra Wi‑Fi hoặc dây mạng."
        textStyle: Theme.body13
    }

    ColumnLayout {
        visible: row.networks.length > 0
        Layout.fillWidth: true
        spacing: 4
        Row {
            spacing: 6
            Icon { name: "lan"; size: 16; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
            DxText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Mạng riêng trên máy tính"
                textStyle: Theme.body13
                wrapMode: Text.NoWrap
            }
        }
        ComboBox {
            id: choice
            objectName: "network-choice"
            Layout.fillWidth: true
            model: row.networks.map(function(entry) { return entry.address + "  ·  " + entry.adapter })
            currentIndex: row.selectedIndex
            onActivated: function(index) { row.chosen(index) }
            Accessible.name: "Mạng riêng trên máy tính"
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                objectName: "network-option-" + index
                width: choice.width
                highlighted: choice.highlightedIndex === index
                text: modelData
            }
            Connections {
                target: choice.popup
                function onOpened() { Ui.routePushed(choice.popup) }
                function onClosed() { Ui.routePopped(choice.popup) }
            }
        }
    }

    ToolButton {
        objectName: "network-refresh"
        Layout.alignment: Qt.AlignBottom
        contentItem: Icon { name: "refresh"; size: 24; color: Theme.ink }
        ToolTip.visible: hovered
        ToolTip.text: "Tìm lại mạng"
        Accessible.name: "Tìm lại mạng"
        onClicked: row.refresh()
    }
}
