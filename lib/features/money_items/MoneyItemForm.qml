import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.MoneyItems

// The money item form in the shared bottom sheet: adds an advance or a
// bonus for a worker of the site, or edits the given item. Closes the sheet
// with true after a save.
ColumnLayout {
    id: form
    objectName: "adjustment-form"

    property var sheet: null
    // The site (as AppContext.sites gives it), its workers as the money items
    // list gives them, and the item to edit, or empty for a new one.
    property var site: ({})
    property var workers: []
    property var item: ({})

    property string type: formModel.initialType

    spacing: 14

    MoneyItemFormModel {
        id: formModel
        siteId: form.site.id
        workers: form.workers
        item: form.item || ({})
        onSaved: {
            if (form.sheet)
                form.sheet.closeWith(true)
        }
    }

    function enterPressed(event) {
        if (event.modifiers & Qt.ShiftModifier) {
            event.accepted = false
            return
        }
        event.accepted = true
        save()
    }

    function save() {
        formModel.save(form.type, workerBox.currentIndex >= 0 ? workerBox.currentValue : null,
                       amountField.text, noteField.text)
    }

    function pickDate() {
        Ui.pickDate(new Date(1900, 0, 1), formModel.date, new Date(2200, 11, 31), function(day) {
            if (day && form)
                formModel.date = day
        })
    }

    ColumnLayout {
        Layout.topMargin: 14
        spacing: 2
        SectionHeader {
            objectName: "adjustment-form-title"
            title: formModel.editing ? "Sửa khoản tiền" : "Thêm khoản tiền"
        }
        DxText { text: form.site.name || ""; textStyle: Theme.body13 }
    }

    SegmentedChoice {
        objectName: "adjustment-type"
        Layout.fillWidth: true
        options: [
            { value: "ADVANCE", label: "Tạm ứng", key: "adjustment-type-advance" },
            { value: "BONUS", label: "Thưởng / Phụ cấp", key: "adjustment-type-bonus" }
        ]
        value: form.type
        onChosen: function(value) { form.type = value }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Text { text: "Nhân công"; font.pixelSize: Theme.fontSizeBody; color: Theme.muted }
        ComboBox {
            id: workerBox
            objectName: "adjustment-worker"
            Layout.fillWidth: true
            model: form.workers
            textRole: "label"
            valueRole: "id"
            displayText: currentIndex >= 0 ? currentText : ""
            Accessible.name: "Nhân công"
            font.pixelSize: Theme.fontSizeLarge
            // No worker is shown until one is chosen, unless the item or the
            // site's only worker gives one.
            Component.onCompleted: currentIndex = formModel.initialWorkerId == null ? -1
                                                 : indexOfValue(formModel.initialWorkerId)
            background: Rectangle {
                implicitHeight: 50
                radius: 14
                color: Theme.surface
                border.width: workerBox.activeFocus ? 1.6 : 1
                border.color: formModel.workerError.length > 0 ? Theme.danger
                            : workerBox.activeFocus ? Theme.accent : Theme.border
            }
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "adjustment-worker-" + modelData.id
                width: workerBox.width
                highlighted: workerBox.highlightedIndex === index
                contentItem: Text {
                    text: modelData.label
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.ink
                    font.pixelSize: Theme.fontSizeBody
                }
            }
            popup.height: Math.min(330, popup.contentItem.implicitHeight + popup.topPadding + popup.bottomPadding)
            Connections {
                target: workerBox.popup
                function onOpened() { Ui.routePushed(workerBox.popup) }
                function onClosed() { Ui.routePopped(workerBox.popup) }
            }
        }
        Text {
            objectName: "adjustment-worker-error"
            visible: formModel.workerError.length > 0
            text: formModel.workerError
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.danger
        }
    }

    OutlinedButton {
        id: dateButton
        objectName: "adjustment-date"
        Layout.fillWidth: true
        text: "Ngày " + formModel.dateText
        onClicked: form.pickDate()
        contentItem: RowLayout {
            spacing: 9
            Item { Layout.fillWidth: true }
            Icon { name: "calendar_today"; size: 20; color: dateButton.shownContentColor }
            Text {
                text: dateButton.text
                font: dateButton.font
                color: dateButton.shownContentColor
            }
            Item { Layout.fillWidth: true }
        }
    }

    DxTextField {
        id: amountField
        Layout.fillWidth: true
        fieldKey: "adjustment-amount"
        label: "Số tiền"
        hint: "500000"
        suffix: "VNĐ"
        inputMethodHints: Qt.ImhDigitsOnly
        text: formModel.initialAmount
        errorText: formModel.amountError
        enterKeyType: Qt.EnterKeyNext
        onAccepted: noteField.forceActiveFocus()
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Text { text: "Lý do (tùy chọn)"; font.pixelSize: Theme.fontSizeBody; color: Theme.muted }
        ScrollView {
            Layout.fillWidth: true
            // Grows with the text up to four lines, then scrolls.
            Layout.preferredHeight: Math.min(noteField.implicitHeight,
                                             noteField.topPadding + noteField.bottomPadding + 4 * noteMetrics.lineSpacing)
            TextArea {
                id: noteField
                objectName: "adjustment-note"
                readonly property int maximumLength: 400
                text: formModel.initialNote
                placeholderText: "VD: Ứng tiền xe"
                placeholderTextColor: Theme.placeholderText
                color: Theme.ink
                font.pixelSize: Theme.fontSizeLarge
                padding: 15
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                Accessible.name: "Lý do (tùy chọn)"
                // The last field: Enter saves the form, Shift+Enter starts a new line.
                Keys.onReturnPressed: function(event) { form.enterPressed(event) }
                Keys.onEnterPressed: function(event) { form.enterPressed(event) }
                // The note keeps at most 400 characters, however it was entered.
                onTextChanged: {
                    if (length > maximumLength) {
                        const cursor = Math.min(cursorPosition, maximumLength)
                        remove(maximumLength, length)
                        cursorPosition = cursor
                    }
                }
                background: Rectangle {
                    radius: 14
                    color: Theme.surface
                    border.width: noteField.activeFocus ? 1.6 : 1
                    border.color: noteField.activeFocus ? Theme.accent : Theme.border
                }
            }
            FontMetrics { id: noteMetrics; font: noteField.font }
        }
    }

    Text {
        objectName: "adjustment-form-error"
        visible: formModel.errorText.length > 0
        text: formModel.errorText
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeBody
        color: Theme.danger
    }

    PrimaryButton {
        objectName: "save-adjustment"
        Layout.fillWidth: true
        text: "Lưu khoản tiền"
        icon: "check"
        busy: formModel.busy
        onClicked: form.save()
    }
}
