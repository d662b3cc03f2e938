import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.WorkersTab

// The worker form in the shared bottom sheet: adds a worker to the site, or
// edits the given one. Closes the sheet with { created } after a save.
ColumnLayout {
    id: form
    objectName: "worker-form"

    property var sheet: null
    // The site (as AppContext.sites gives it) and the worker to edit, or empty.
    property var site: ({})
    property var worker: ({})

    spacing: 14

    WorkerFormModel {
        id: formModel
        siteId: form.site.id
        worker: form.worker || ({})
        onSaved: function(created) {
            if (form.sheet)
                form.sheet.closeWith({ created: created })
        }
    }

    function save() {
        formModel.save(nameField.text, roleField.text, rateField.text, phoneField.text, activeSwitch.checked)
    }

    ColumnLayout {
        Layout.topMargin: 14
        spacing: 2
        DxText { text: formModel.editing ? "Sửa nhân công" : "Thêm nhân công"; textStyle: Theme.heading20 }
        DxText { text: form.site.name || ""; textStyle: Theme.body13 }
    }

    DxTextField {
        id: nameField
        Layout.fillWidth: true
        fieldKey: "worker-name"
        label: "Họ tên"
        hint: "VD: Đỗ Minh Khang"
        maximumLength: 100
        text: formModel.initialName
        errorText: formModel.nameError
        Component.onCompleted: field.forceActiveFocus()
    }
    DxTextField {
        id: roleField
        Layout.fillWidth: true
        fieldKey: "worker-role"
        label: "Vị trí"
        hint: "Công nhân"
        maximumLength: 80
        text: formModel.initialRole
    }
    DxTextField {
        id: rateField
        Layout.fillWidth: true
        fieldKey: "worker-rate"
        label: "Mức lương một công"
        hint: "450000"
        suffix: "VNĐ"
        inputMethodHints: Qt.ImhDigitsOnly
        text: formModel.initialRate
        errorText: formModel.rateError
    }
    DxTextField {
        id: phoneField
        Layout.fillWidth: true
        fieldKey: "worker-phone"
        label: "Số điện thoại (tùy chọn)"
        maximumLength: 24
        inputMethodHints: Qt.ImhDialableCharactersOnly
        text: formModel.initialPhone
        errorText: formModel.phoneError
        onAccepted: form.save()
    }

    RowLayout {
        visible: formModel.editing
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DxText { text: "Đang làm việc"; textStyle: Theme.heading14 }
            DxText {
                text: "Tắt để cho nghỉ và giữ lịch sử công, lương."
                textStyle: Theme.body13
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
        }
        Switch {
            id: activeSwitch
            objectName: "worker-active"
            checked: formModel.initialActive
            Accessible.name: "Đang làm việc"
        }
    }
    Text {
        visible: formModel.editing
        text: "Đổi mức lương sẽ tính lại cả các kỳ trước."
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeNote
        color: Theme.warningText
    }

    Text {
        objectName: "worker-form-error"
        visible: formModel.errorText.length > 0
        text: formModel.errorText
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeBody
        color: Theme.danger
    }

    PrimaryButton {
        objectName: "save-worker"
        Layout.fillWidth: true
        text: "Lưu nhân công"
        icon: "check"
        busy: formModel.busy
        onClicked: form.save()
    }
}
