import QtQuick
import QtQuick.Controls

// A "more" icon button that opens a menu of options; chosen(value) tells
// which was picked. Each option is { value, label, key, destructive }: key
// names the entry, a destructive entry reads in red. The open menu is
// reported to the navigator observer like every popup.
ToolButton {
    id: button

    property string tooltip
    property var options: []

    signal chosen(string value)

    contentItem: Icon { name: "more_vert"; size: 22; color: Theme.muted }
    ToolTip.visible: hovered
    ToolTip.text: tooltip
    Accessible.name: tooltip
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "optionsMenu"
        // Never flush against the window's edges, however near them the button is.
        margins: 8
        onOpened: Ui.routePushed(menu)
        onClosed: Ui.routePopped(menu)

        Instantiator {
            model: button.options
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: modelData.key || ""
                text: modelData.label
                contentItem: Text {
                    text: entry.text
                    color: entry.modelData.destructive ? Theme.danger : Theme.ink
                    font.pixelSize: Theme.fontSizeBody
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: button.chosen(modelData.value)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
