import QtQuick
import QtQuick.Controls

// A search box: magnifier at the start, a clear button at the end while it
// holds text. initialText is read once, when the field is made; after that
// the text is the user's. edited(text) reports every change the user makes,
// and clearing reports the empty text once.
TextField {
    id: field

    property string hint
    property string initialText

    signal edited(string text)

    placeholderText: hint
    placeholderTextColor: Theme.muted
    color: Theme.ink
    selectionColor: Theme.accent
    selectedTextColor: Theme.surface
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody
    EnterKey.type: Qt.EnterKeySearch

    leftPadding: 44
    rightPadding: clearButton.visible ? 44 : 15
    topPadding: 12
    bottomPadding: 12
    topInset: 0
    bottomInset: 0

    Component.onCompleted: text = initialText
    onTextEdited: edited(text)

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 46
        radius: 14
        color: Theme.surface
        border.width: field.activeFocus ? 1.6 : 1
        border.color: field.activeFocus ? Theme.accent : Theme.border
    }

    Icon {
        objectName: "searchIcon"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 20
    }

    AbstractButton {
        id: clearButton
        objectName: "clearSearch"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        visible: field.text.length > 0
        focusPolicy: Qt.NoFocus
        hoverEnabled: true

        onClicked: {
            field.text = ""
            field.edited("")
        }

        contentItem: Icon {
            name: "close"
            size: 20
        }

        background: Rectangle {
            radius: 20
            color: Theme.muted
            opacity: clearButton.pressed ? 0.12 : clearButton.hovered ? 0.08 : 0
        }

        ToolTip {
            objectName: "clearSearchTip"
            text: "Xóa tìm kiếm"
            visible: clearButton.hovered
            delay: 500
        }
    }
}
