import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui

// The dashboard header's sync shortcut: the state of sync as a coloured dot
// on the sync icon (while paired), labelled on windows at least 650 px wide,
// an icon with a tooltip on narrower ones. Opens the sync screen.
Item {
    id: button
    objectName: "sync-button"

    property var controller: AppContext.syncController
    // The navigator the sync screen is pushed on.
    property var navigator: null
    property real windowWidth: Window.width

    readonly property bool paired: controller ? controller.paired === true : false
    readonly property bool syncEnabled: controller ? controller.enabled === true : false
    readonly property bool alert: controller ? ((controller.conflicts || []).length > 0 || (controller.message || "") !== "")
                                             : false
    readonly property color dotColor: alert ? Theme.syncAlert
                                      : !syncEnabled ? Theme.muted
                                      : controller.outstandingWork ? Theme.syncPending
                                      : controller.phoneConnected ? Theme.syncConnected : Theme.muted
    readonly property string iconName: paired && !syncEnabled ? "sync_disabled" : "sync"
    readonly property bool labelled: windowWidth >= 650
    readonly property string label: paired ? controller.statusText : "Đồng bộ"

    function open() {
        if (navigator)
            navigator.push(Ui.syncScreen)
    }

    implicitWidth: labelled ? wide.implicitWidth : narrow.implicitWidth
    implicitHeight: labelled ? wide.implicitHeight : narrow.implicitHeight

    component DottedIcon: Item {
        property color color
        implicitWidth: 24
        implicitHeight: 24
        Icon {
            objectName: "sync-button-icon"
            anchors.centerIn: parent
            name: button.iconName
            size: 24
            color: parent.color
        }
        Rectangle {
            objectName: "sync-button-dot"
            visible: button.paired
            width: 6
            height: 6
            radius: 3
            x: parent.width - width / 2 - 1
            y: -1
            color: button.dotColor
        }
    }

    TextButton {
        id: wide
        objectName: "sync-button-wide"
        visible: button.labelled
        anchors.verticalCenter: parent.verticalCenter
        text: button.label
        Accessible.name: button.label
        onClicked: button.open()
        contentItem: RowLayout {
            spacing: 8
            DottedIcon { color: wide.shownContentColor }
            Text {
                objectName: "sync-button-label"
                text: wide.text
                font: wide.font
                color: wide.shownContentColor
                textFormat: Text.PlainText
            }
        }
    }

    ToolButton {
        id: narrow
        objectName: "sync-button-narrow"
        visible: !button.labelled
        anchors.verticalCenter: parent.verticalCenter
        contentItem: DottedIcon { color: Theme.ink }
        ToolTip.visible: hovered
        ToolTip.text: "Đồng bộ hai chiều"
        Accessible.name: "Đồng bộ hai chiều"
        onClicked: button.open()
    }
}
