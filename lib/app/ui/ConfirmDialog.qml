import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The yes/no dialog behind Ui.confirmAction. It answers once, when it has
// closed: true only through the confirm button.
Dialog {
    id: dialog

    property string text
    property string confirmLabel: "Xóa"
    property bool destructive: true
    // Called with the answer; the dialog destroys itself afterwards.
    property var callback: null
    property bool confirmed: false

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 400)
    padding: 24
    topPadding: 16

    onAboutToShow: Ui.routePushed(dialog)
    onClosed: {
        Ui.routePopped(dialog)
        const answer = dialog.callback
        dialog.callback = null
        if (typeof answer === "function")
            answer(dialog.confirmed)
        dialog.destroy()
    }

    background: Rectangle {
        radius: 28
        color: Theme.surface
    }

    header: DxText {
        objectName: "confirmTitle"
        text: dialog.title
        visible: text.length > 0
        textStyle: Theme.heading20
        topPadding: 24
        leftPadding: 24
        rightPadding: 24
    }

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
