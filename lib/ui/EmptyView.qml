import QtQuick
import QtQuick.Layouts

// A centred icon, title and text for a screen with nothing to show; with a
// button label, a filled button below them emits action().
Item {
    id: view

    property string icon
    property string title
    property string text
    // No button when empty.
    property string buttonLabel

    signal action()

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(view.width - 48, 420)
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 72
            implicitHeight: 72
            radius: 36
            color: Theme.blueLight

            Icon {
                objectName: "emptyIcon"
                anchors.centerIn: parent
                name: view.icon
                size: 32
                color: Theme.blueDark
            }
        }

        DxText {
            objectName: "emptyTitle"
            Layout.fillWidth: true
            Layout.topMargin: 16
            textStyle: Theme.heading16
            horizontalAlignment: Text.AlignHCenter
            text: view.title
        }

        DxText {
            objectName: "emptyText"
            Layout.fillWidth: true
            Layout.topMargin: 6
            textStyle: Theme.body13
            horizontalAlignment: Text.AlignHCenter
            text: view.text
            visible: text.length > 0
        }

        FilledButton {
            objectName: "emptyAction"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            visible: view.buttonLabel.length > 0
            text: view.buttonLabel
            onClicked: view.action()
        }
    }
}
