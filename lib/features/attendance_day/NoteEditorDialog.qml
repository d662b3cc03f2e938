import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.AttendanceDay

// Edits one worker's note of the day. Answers once, when it has closed:
// callback(text) through "Lưu ghi chú" (an emptied field removes the note),
// callback(null) through "Hủy" or any other way of closing.
DialogBase {
    id: dialog

    property string workerName
    property string note
    // What "Lưu ghi chú" gives back: the current note until something is typed.
    property string remembered: note

    readonly property int maximumLength: 200

    objectName: "note-editor"
    title: "Ghi chú • " + workerName
    titleKey: "note-editor-title"
    titleElided: true
    topPadding: 8

    onOpened: field.forceActiveFocus()

    function save() {
        dialog.answer = dialog.remembered
        dialog.close()
    }

    function enterPressed(event) {
        if (event.modifiers & Qt.ShiftModifier) {
            event.accepted = false
            return
        }
        event.accepted = true
        save()
    }

    contentItem: ColumnLayout {
        spacing: 4
        ScrollView {
            Layout.fillWidth: true
            // Two to four lines of text inside the field's padding.
            Layout.minimumHeight: 2 * 22 + field.topPadding + field.bottomPadding
            Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, 2 * 22 + field.topPadding + field.bottomPadding),
                                             4 * 22 + field.topPadding + field.bottomPadding)
            TextArea {
                id: field
                objectName: "note-field"
                focus: true
                text: dialog.note
                placeholderText: "VD: Nghỉ chiều có phép"
                placeholderTextColor: Theme.placeholderText
                wrapMode: TextArea.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeLarge
                color: Theme.ink
                // The inner space of every text field, clear of the rounded border.
                padding: 15
                selectByMouse: true
                Accessible.name: "Ghi chú"
                // Enter saves the note, Shift+Enter starts a new line.
                Keys.onReturnPressed: function(event) { dialog.enterPressed(event) }
                Keys.onEnterPressed: function(event) { dialog.enterPressed(event) }
                background: Rectangle {
                    radius: 14
                    color: Theme.surface
                    border.width: field.activeFocus ? 1.6 : 1
                    border.color: field.activeFocus ? Theme.accent : Theme.border
                }
                onTextChanged: {
                    if (text.length > dialog.maximumLength) {
                        const at = cursorPosition
                        text = text.slice(0, dialog.maximumLength)
                        cursorPosition = Math.min(at, text.length)
                    }
                    dialog.remembered = text
                }
            }
        }
        Text {
            objectName: "note-counter"
            Layout.alignment: Qt.AlignRight
            text: field.text.length + "/" + dialog.maximumLength
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.muted
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "note-cancel"
            text: "Hủy"
            Layout.bottomMargin: 20
            onClicked: dialog.close()
        }
        FilledButton {
            objectName: "note-save"
            text: "Lưu ghi chú"
            Layout.rightMargin: 24
            Layout.bottomMargin: 20
            onClicked: dialog.save()
        }
    }
}
