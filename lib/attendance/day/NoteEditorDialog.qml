import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui

// Edits one worker's note of the day. Answers once, when it has closed:
// callback(text) through "Lưu ghi chú" (an emptied field removes the note),
// callback(null) through "Hủy" or any other way of closing.
Dialog {
    id: dialog

    property string workerName
    property string note
    property var callback: null
    // What "Lưu ghi chú" gives back: the current note until something is typed.
    property string remembered: note
    property var answer: null

    readonly property int maximumLength: 200

    objectName: "note-editor"
    title: "Ghi chú • " + workerName
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    padding: 24
    topPadding: 8

    onAboutToShow: Ui.routePushed(dialog)
    onOpened: field.forceActiveFocus()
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
        objectName: "note-editor-title"
        text: dialog.title
        textStyle: Theme.heading20
        elide: Text.ElideRight
        topPadding: 24
        leftPadding: 24
        rightPadding: 24
    }

    contentItem: ColumnLayout {
        spacing: 4
        ScrollView {
            Layout.fillWidth: true
            Layout.minimumHeight: 2 * 22 + 24
            Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, 2 * 22 + 24), 4 * 22 + 24)
            TextArea {
                id: field
                objectName: "note-field"
                focus: true
                text: dialog.note
                placeholderText: "VD: Nghỉ chiều có phép"
                placeholderTextColor: "#9A94AA"
                wrapMode: TextArea.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.ink
                selectByMouse: true
                Accessible.name: "Ghi chú"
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
            font.pixelSize: 12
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
            onClicked: {
                dialog.answer = dialog.remembered
                dialog.close()
            }
        }
    }
}
