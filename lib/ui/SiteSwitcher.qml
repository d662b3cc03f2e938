import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui

// The drop-down with which a screen changes the Current site. An optional
// before-switch check (function(done)) may refuse the change, e.g. while
// the day's marks are unsaved.
ComboBox {
    id: field
    objectName: "site-switcher"

    property string label: "Công trình"
    // function(done: function(bool)); null: switch at once.
    property var beforeSwitch: null

    readonly property var sites: AppContext.sites
    readonly property bool listReady: sites.status === LoadStatus.Ready

    Layout.fillWidth: true
    implicitHeight: 56
    model: listReady ? sites : null
    textRole: "name"
    valueRole: "siteId"
    currentIndex: indexOfCurrent()
    displayText: listReady && sites.current.name !== undefined ? sites.current.name : ""

    function indexOfCurrent() {
        if (!listReady || sites.currentId === null || sites.currentId === undefined)
            return -1
        for (let i = 0; i < sites.count; ++i)
            if (sites.siteAt(i).id === sites.currentId)
                return i
        return -1
    }

    function resetToCurrent() {
        currentIndex = Qt.binding(indexOfCurrent)
    }

    function requestSwitch(siteId) {
        const shownId = sites.currentId
        if (siteId === null || siteId === undefined || siteId === shownId) {
            resetToCurrent()
            return
        }
        const go = function(allowed) {
            if (!field)
                return
            if (allowed === true)
                sites.select(siteId)
            resetToCurrent()
        }
        if (beforeSwitch)
            beforeSwitch(go)
        else
            go(true)
    }

    onActivated: function(index) { requestSwitch(sites.siteAt(index).id) }

    contentItem: RowLayout {
        spacing: 10
        Icon {
            Layout.leftMargin: 14
            name: "domain"
            size: 22
            color: Theme.muted
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Text {
                text: field.label
                font.pixelSize: Theme.fontSizeSmall
                color: Theme.muted
            }
            Text {
                objectName: "site-switcher-value"
                Layout.fillWidth: true
                text: field.displayText
                font.pixelSize: Theme.fontSizeLarge
                font.bold: true
                color: Theme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    indicator: Icon {
        x: field.width - width - 14
        anchors.verticalCenter: field.verticalCenter
        name: "keyboard_arrow_down"
        size: 24
        color: Theme.muted
    }

    background: Rectangle {
        radius: 16
        color: Theme.surface
        border.width: field.activeFocus ? 1.6 : 1
        border.color: field.activeFocus ? Theme.accent : Theme.border
    }

    delegate: ItemDelegate {
        objectName: "site-option-" + siteId
        width: field.width
        height: 48
        highlighted: field.highlightedIndex === index
        contentItem: Text {
            text: name
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
            color: Theme.ink
            font.pixelSize: Theme.fontSizeBody
        }
    }

    popup.height: Math.min(420, popup.contentItem.implicitHeight + popup.topPadding + popup.bottomPadding)
    Connections {
        target: field.popup
        function onOpened() { Ui.routePushed(field.popup) }
        function onClosed() { Ui.routePopped(field.popup) }
    }
}
