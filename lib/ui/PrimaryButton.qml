import QtQuick
import QtQuick.Layouts

// A full-width filled button with a leading icon. While busy the icon gives
// way to a progress ring and the button takes no presses (clicked() is not
// emitted). Set enabled: false for a button without an action.
Item {
    id: primary

    property string text
    property string icon
    property bool busy: false

    signal clicked()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight
    Layout.fillWidth: true

    FilledButton {
        id: button
        objectName: "primaryButtonControl"
        anchors.fill: parent
        enabled: !primary.busy
        onClicked: primary.clicked()

        contentItem: Item {
            implicitWidth: lead.width + 9 + label.implicitWidth
            implicitHeight: Math.max(lead.height, label.implicitHeight)

            Item {
                id: lead
                width: 21
                height: 21
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter

                Icon {
                    objectName: "primaryIcon"
                    anchors.centerIn: parent
                    visible: !primary.busy
                    name: primary.icon
                    size: 21
                    color: button.shownContentColor
                }

                ProgressRing {
                    objectName: "primaryBusyRing"
                    anchors.centerIn: parent
                    visible: primary.busy
                    size: 20
                    strokeWidth: 2
                    color: button.shownContentColor
                }
            }

            Text {
                id: label
                objectName: "primaryLabel"
                anchors.left: lead.right
                anchors.leftMargin: 9
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: primary.text
                font: button.font
                color: button.shownContentColor
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
}
