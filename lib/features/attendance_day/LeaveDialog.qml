import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.AttendanceDay

// Asks what to do with a day's unsaved marks before the day, the site or
// the tab changes. Answers once, when it has closed: "save", "discard", or
// null for "Quay lại" and any other way of closing.
DialogBase {
    id: dialog

    // The loaded day as dd/MM/yyyy.
    property string dayText

    objectName: "leave-dialog"
    title: "Chưa lưu chấm công"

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
