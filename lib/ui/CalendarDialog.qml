import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// What the calendar pickers share: a modal dialog in Vietnamese with "Hủy"
// and a confirm button. It answers once, when it has closed: the answer that
// the picker set in onConfirmed, or null when cancelled or closed otherwise.
Dialog {
    id: dialog

    property var callback: null
    property var answer: null
    property string confirmText: "OK"
    property bool canConfirm: true

    // The confirm button was pressed; the picker sets answer here.
    signal confirmed()

    function dayOf(value) {
        return new Date(value.getFullYear(), value.getMonth(), value.getDate())
    }
    function capitalised(s) {
        return s.length > 0 ? s.charAt(0).toLocaleUpperCase() + s.slice(1) : s
    }

    locale: Qt.locale("vi_VN")
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    padding: 16
    topPadding: 8

    onAboutToShow: Ui.routePushed(dialog)
    onClosed: {
        Ui.routePopped(dialog)
        const reply = dialog.callback
        dialog.callback = null
        if (typeof reply === "function")
            reply(dialog.answer)
        dialog.destroy()
    }

    background: Rectangle {
        radius: 28
        color: Theme.surface
    }

    footer: RowLayout {
        spacing: 8

        Item { Layout.fillWidth: true }

        TextButton {
            objectName: "pickerCancel"
            text: "Hủy"
            Layout.bottomMargin: 16
            onClicked: {
                dialog.answer = null
                dialog.close()
            }
        }

        TextButton {
            objectName: "pickerConfirm"
            text: dialog.confirmText
            enabled: dialog.canConfirm
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: {
                dialog.confirmed()
                dialog.close()
            }
        }
    }
}
