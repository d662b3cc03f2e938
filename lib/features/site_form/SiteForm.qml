import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SiteForm

// The site form in the shared bottom sheet: creates a site, or edits the
// given one. Closes the sheet with the saved site's id.
ColumnLayout {
    id: form
    objectName: "site-form"

    // Given by the sheet; closeWith(id) ends it.
    property var sheet: null
    // The site to edit (as AppContext.sites gives it), or empty to create one.
    property var site: ({})

    readonly property var statuses: formModel.statuses

    spacing: 14

    SiteFormModel {
        id: formModel
        site: form.site || ({})
        onSaved: function(siteId, created) {
            if (form.sheet)
                form.sheet.closeWith({ id: siteId, created: created })
        }
    }

    function save() {
        formModel.save(nameField.text, addressField.text, statusBox.currentValue === undefined ? "" : statusBox.currentValue,
                   [w0.text, w1.text, w2.text, w3.text])
    }

    DxText {
        Layout.topMargin: 14
        text: formModel.editing ? "Sửa công trình" : "Tạo công trình"
        textStyle: Theme.heading20
    }

    DxTextField {
        id: nameField
        Layout.fillWidth: true
        fieldKey: "project-name"
        label: "Tên công trình"
        hint: "VD: Biệt thự An Phú"
        maximumLength: 100
        text: formModel.initialName
        errorText: formModel.nameError
        Component.onCompleted: field.forceActiveFocus()
    }

    DxTextField {
        id: addressField
        Layout.fillWidth: true
        fieldKey: "project-address"
        label: "Địa chỉ (tùy chọn)"
        maximumLength: 200
        text: formModel.initialAddress
    }

    ColumnLayout {
        spacing: 6
        Text { text: "Trạng thái"; font.pixelSize: Theme.fontSizeBody; color: Theme.muted }
        ComboBox {
            id: statusBox
            objectName: "project-status"
            Layout.fillWidth: true
            model: form.statuses
            textRole: "label"
            valueRole: "value"
            background: Rectangle {
                implicitHeight: 50
                radius: 14
                color: Theme.surface
                border.width: statusBox.activeFocus ? 1.6 : 1
                border.color: statusBox.activeFocus ? Theme.accent : Theme.border
            }
            // A stored status outside the three shows nothing until one is chosen.
            Component.onCompleted: currentIndex = indexOfValue(formModel.initialStatus)
            Connections {
                target: statusBox.popup
                function onOpened() { Ui.routePushed(statusBox.popup) }
                function onClosed() { Ui.routePopped(statusBox.popup) }
            }
        }
    }

    DxText { text: "Công theo ca"; textStyle: Theme.heading16; Layout.topMargin: 4 }
    DxText {
        text: "Công buổi tối bằng công ca tối nhân với hệ số tối."
        textStyle: Theme.body13
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }

    // Two equal halves a row (the same small preferred width, stretched
    // alike), tops in line, whatever the labels and check messages hold.
    GridLayout {
        id: weightGrid
        objectName: "weight-grid"
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 12
        rowSpacing: 10
        DxTextField {
            id: w0; Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.alignment: Qt.AlignTop; fieldKey: "weight-0"; label: "Ca sáng"
            text: formModel.initialWeights[0]; errorText: formModel.weightErrors[0]
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        DxTextField {
            id: w1; Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.alignment: Qt.AlignTop; fieldKey: "weight-1"; label: "Ca chiều"
            text: formModel.initialWeights[1]; errorText: formModel.weightErrors[1]
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        DxTextField {
            id: w2; Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.alignment: Qt.AlignTop; fieldKey: "weight-2"; label: "Ca tối"
            text: formModel.initialWeights[2]; errorText: formModel.weightErrors[2]
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        DxTextField {
            id: w3; Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.alignment: Qt.AlignTop; fieldKey: "weight-3"; label: "Hệ số tối"
            text: formModel.initialWeights[3]; errorText: formModel.weightErrors[3]
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onAccepted: form.save()
        }
    }

    Text {
        visible: formModel.editing
        text: "Thay đổi hệ số sẽ tính lại cả các kỳ lương trước của công trình."
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeNote
        color: Theme.warningText
    }

    Text {
        objectName: "site-form-error"
        visible: formModel.errorText.length > 0
        text: formModel.errorText
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeBody
        color: Theme.danger
    }

    PrimaryButton {
        objectName: "save-project"
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: "Lưu công trình"
        icon: "check"
        busy: formModel.busy
        onClicked: form.save()
    }
}
