import QtQuick
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// One difference waiting for the user's choice: the phone's and the
// computer's version as two tiles (side by side from 440 px of card width,
// else stacked, Android first), "keep both" where allowed, and whether a
// choice has been made.
Rectangle {
    id: card
    // {id, title, detail, phoneValue, pcValue, bothAllowed}
    property var item: ({})
    // "phone", "pc", "both" or "" while none is chosen.
    property string choice: ""

    // The user picked choice (under label); the screen asks before it is kept.
    signal choose(string choice, string label)

    readonly property bool wide: width >= 440

    implicitHeight: column.implicitHeight + 32
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    component OptionTile: Rectangle {
        id: tile
        property string side
        property string value
        property bool chosen: false
        signal picked()

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: tileRow.implicitHeight + 24
        radius: 14
        color: chosen ? Theme.successSurface : Theme.blueLight
        Accessible.role: Accessible.Button
        Accessible.name: "Dùng bản " + side

        RowLayout {
            id: tileRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            Icon {
                objectName: "tileMark"
                Layout.alignment: Qt.AlignTop
                name: tile.chosen ? "check_circle" : "radio_button_unchecked"
                size: 22
                color: tile.chosen ? Theme.successText : Theme.blueDark
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                DxText {
                    Layout.fillWidth: true
                    text: tile.side
                    textStyle: Theme.heading14
                }
                DxText {
                    objectName: "tileValue"
                    Layout.fillWidth: true
                    text: tile.value
                    textStyle: Theme.body13
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.picked()
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        DxText {
            objectName: "conflict-title"
            Layout.fillWidth: true
            text: card.item.title || ""
            textStyle: Theme.heading16
        }
        DxText {
            objectName: "conflict-detail"
            Layout.fillWidth: true
            text: card.item.detail || ""
            textStyle: Theme.body13
        }

        GridLayout {
            objectName: "conflict-options"
            Layout.fillWidth: true
            columns: card.wide ? 2 : 1
            columnSpacing: 10
            rowSpacing: 10
            OptionTile {
                objectName: "conflict-phone"
                side: "Android"
                value: card.item.phoneValue || ""
                chosen: card.choice === "phone"
                onPicked: card.choose("phone", "Dùng bản Android")
            }
            OptionTile {
                objectName: "conflict-pc"
                side: "Windows"
                value: card.item.pcValue || ""
                chosen: card.choice === "pc"
                onPicked: card.choose("pc", "Dùng bản Windows")
            }
        }

        IconTextButton {
            objectName: "conflict-both"
            visible: card.item.bothAllowed === true
            text: "Giữ cả hai công trình"
            iconName: card.choice === "both" ? "check" : "content_copy"
            onClicked: card.choose("both", "Giữ cả hai công trình")
        }

        DxText {
            objectName: "conflict-chosen"
            visible: card.choice !== ""
            Layout.fillWidth: true
            text: "Đã chọn, chờ hai máy xác nhận."
            textStyle: Theme.body13
            color: Theme.successText
        }
    }
}
