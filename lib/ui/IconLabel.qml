import QtQuick

// A button's content with an icon before the label, centred, both in the
// button's content colour: contentItem: IconLabel { control: button; iconName: "download" }.
Item {
    id: content

    property ButtonBase control
    property string iconName
    property real iconSize: 20

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: content.iconName
            size: content.iconSize
            color: content.control ? content.control.shownContentColor : Theme.muted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: content.control ? content.control.text : ""
            font: content.control ? content.control.font : Theme.body14.font
            color: content.control ? content.control.shownContentColor : Theme.muted
            textFormat: Text.PlainText
        }
    }
}
