import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.BackupSheet

// The backup sheet: save or share a copy of all data, restore from a copy,
// go back to a kept copy, compact the file. Closes with a confirmation text
// when an action succeeds; cannot be left while an action runs.
ColumnLayout {
    id: content
    objectName: "backup-sheet"

    property var sheet: null

    spacing: 12

    BackupSheetModel {
        id: backup
        onFinished: function(text) { if (content.sheet) content.sheet.closeWith(text) }
        onConfirmationRequested: function(title, text, confirmLabel, destructive) {
            Ui.confirmAction(text, title, function(confirmed) { backup.answerConfirmation(confirmed) },
                             confirmLabel, destructive)
        }
    }

    Binding {
        target: content.sheet
        property: "closePolicy"
        value: backup.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
        when: content.sheet !== null
    }

    DxText {
        text: "Sao lưu và khôi phục"
        textStyle: Theme.heading20
        Layout.fillWidth: true
        Layout.topMargin: 14
    }

    DxText {
        objectName: "backup-warning"
        text: "Tệp .db chứa toàn bộ công trình, nhân công, chấm công và tiền lương. Tệp không mã hóa, chỉ gửi cho người được phép xem."
        textStyle: Theme.body14
        color: Theme.muted
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    PrimaryButton {
        objectName: "backup-save"
        Layout.fillWidth: true
        text: "Lưu bản sao .db"
        icon: "download"
        busy: backup.busy
        onClicked: backup.saveCopy()
    }

    SheetButton {
        objectName: "backup-share"
        text: "Chia sẻ bản sao"
        iconName: "share"
        outlined: true
        onClicked: backup.shareCopy()
    }

    SheetButton {
        objectName: "backup-restore"
        text: "Khôi phục từ tệp .db"
        iconName: "restore"
        outlined: true
        onClicked: backup.restoreFromFile()
    }

    SheetButton {
        objectName: "backup-compact"
        text: "Thu gọn cơ sở dữ liệu"
        iconName: "cleaning_services"
        onClicked: backup.compact()
    }

    SheetButton {
        objectName: "backup-undo-restore"
        visible: backup.preRestoreCopy.length > 0
        text: "Dùng bản trước lần khôi phục gần nhất"
        iconName: "undo"
        onClicked: backup.undoLastRestore()
    }

    SheetButton {
        objectName: "backup-pre-pairing"
        visible: backup.prePairingCopy.length > 0
        text: "Dùng bản trước khi ghép đôi gần nhất"
        iconName: "history"
        onClicked: backup.usePrePairingCopy()
    }

    Text {
        objectName: "backup-message"
        visible: backup.message.length > 0
        text: backup.message
        color: Theme.danger
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeBody
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    // An outlined or text button with an icon before its label.
    component SheetButton: ButtonBase {
        id: button
        property string iconName
        property bool outlined: false
        Layout.fillWidth: true
        enabled: !backup.busy
        fillColor: outlined ? Theme.surface : "transparent"
        sideColor: outlined ? Theme.outlineSide : "transparent"
        sideWidth: outlined ? 1 : 0
        disabledFillColor: fillColor
        minimumHeight: 48
        contentItem: IconLabel {
            control: button
            iconName: button.iconName
        }
    }
}
