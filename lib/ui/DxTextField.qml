import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A labelled text field in the Light theme: filled white, radius 14, a thin
// warm border that turns blue while focused, and its check message below.
// `fieldKey` names the typing element so tests and screens can find it.
ColumnLayout {
    id: control

    property string label
    property string hint
    property string errorText
    property string suffix
    property string fieldKey
    property alias text: input.text
    property alias maximumLength: input.maximumLength
    property alias inputMethodHints: input.inputMethodHints
    property alias field: input
    // The keyboard's action key, e.g. Qt.EnterKeyNext.
    property int enterKeyType: Qt.EnterKeyDefault
    signal accepted()

    spacing: 6

    Text {
        text: control.label
        visible: text.length > 0
        font.pixelSize: Theme.fontSizeBody
        color: Theme.muted
    }

    TextField {
        id: input
        objectName: control.fieldKey
        Layout.fillWidth: true
        placeholderText: control.hint
        placeholderTextColor: Theme.placeholderText
        color: Theme.ink
        font.pixelSize: Theme.fontSizeLarge
        padding: 15
        rightPadding: control.suffix.length > 0 ? 15 + suffixText.implicitWidth + 8 : 15
        selectByMouse: true
        Accessible.name: control.label
        EnterKey.type: control.enterKeyType
        onAccepted: control.accepted()
        background: Rectangle {
            radius: 14
            color: Theme.surface
            border.width: input.activeFocus ? 1.6 : 1
            border.color: control.errorText.length > 0 ? Theme.danger : (input.activeFocus ? Theme.accent : Theme.border)
        }
        Text {
            id: suffixText
            visible: control.suffix.length > 0
            text: control.suffix
            anchors.right: parent.right
            anchors.rightMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: Theme.fontSizeBody
            color: Theme.muted
        }
    }

    Text {
        objectName: control.fieldKey.length > 0 ? control.fieldKey + "-error" : ""
        visible: control.errorText.length > 0
        text: control.errorText
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeSmall
        color: Theme.danger
    }
}
