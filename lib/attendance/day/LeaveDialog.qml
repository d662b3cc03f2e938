import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui

// Asks what to do with a day's unsaved marks before the day, the site or
// the tab changes. Answers once, when it has closed: "save", "discard", or
// null for "Quay lại" and any other way of closing.
Dialog {
    id: dialog

    // The loaded day as dd/MM/yyyy.
    property string dayText
    property var callback: null
    property var answer: null

    objectName: "leave-dialog"
    title: "Chưa lưu chấm công"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    padding: 24
    topPadding: 16

    onAboutToShow: Ui.routePushed(dialog)
    onClosed: {
        Ui.routePopped(dialog)
        const done = dialog.callback
        dialog.callback = null
        if (typeof done === "function")
            done(dialog.answer)
        dialog.destroy()
    }

    background: Rectangle {
        radius: 28
        color: Theme.surface
    }

    header: DxText {
        text: dialog.title
        textStyle: Theme.heading20
        topPadding: 24
        leftPadding: 24
        rightPadding: 24
    }

    contentItem: DxText {
        objectName: "leave-text"
        text: "Lưu thay đổi ngày " + dialog.dayText + " trước khi chuyển?"
        textStyle: Theme.body14
        color: Theme.muted
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 4
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "leave-back"
            text: "Quay lại"
            Layout.bottomMargin: 20
            onClicked: dialog.close()
        }
        TextButton {
            objectName: "leave-discard"
            text: "Bỏ thay đổi"
            Layout.bottomMargin: 20
            onClicked: {
                dialog.answer = "discard"
                dialog.close()
            }
        }
        FilledButton {
            objectName: "leave-save"
            text: "Lưu"
            Layout.rightMargin: 24
            Layout.bottomMargin: 20
            onClicked: {
                dialog.answer = "save"
                dialog.close()
            }
        }
    }
}
