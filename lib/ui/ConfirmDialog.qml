import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The yes/no dialog behind Ui.confirmAction. It answers once, when it has
// closed: true only through the confirm button.
DialogBase {
    id: dialog

    property string text
    property string confirmLabel: "Xóa"
    property bool destructive: true
    property bool confirmed: false

    answer: confirmed
    titleKey: "confirmTitle"
    width: Math.min(parent ? parent.width - 48 : 400, 400)

    contentItem: DxText {
        objectName: "confirmText"
        text: dialog.text
        textStyle: Theme.body14
        color: Theme.muted
    }

    footer: RowLayout {
        spacing: 8

        Item { Layout.fillWidth: true }

        TextButton {
            objectName: "confirmCancel"
            text: "Hủy"
            Layout.bottomMargin: 20
            onClicked: {
                dialog.confirmed = false
                dialog.close()
            }
        }

        FilledButton {
            objectName: "confirmAccept"
            text: dialog.confirmLabel
            fillColor: dialog.destructive ? Theme.danger : Theme.accent
            Layout.rightMargin: 24
            Layout.bottomMargin: 20
            onClicked: {
                dialog.confirmed = true
                dialog.close()
            }
        }
    }
}
