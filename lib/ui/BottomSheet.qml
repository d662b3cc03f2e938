import QtQuick
import QtQuick.Controls

// The modal bottom sheet behind Ui.openSheet. The content is made from a
// component; if it declares `property var sheet`, it gets this sheet and ends
// it with sheet.closeWith(result). A press on the barrier (or Escape) closes
// it with undefined. It answers once, when it has closed.
Popup {
    id: sheet

    property Component content: null
    property var contentProperties: ({})
    property var callback: null
    property var result: undefined
    readonly property Item contentObject: holder.made

    // Keeps the sheet's content clear of the on-screen keyboard.
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    property real shownFraction: 0

    function closeWith(value) {
        result = value
        close()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(parent ? parent.width : 600, 600)
    height: Math.min(parent ? parent.height : 0, holder.implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height * shownFraction : 0

    enter: Transition {
        NumberAnimation { property: "shownFraction"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "shownFraction"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
    }

    onAboutToShow: Ui.routePushed(sheet)
    onClosed: {
        Ui.routePopped(sheet)
        const reply = sheet.callback
        sheet.callback = null
        if (typeof reply === "function")
            reply(sheet.result)
        sheet.destroy()
    }

    background: Item {
        // Rounded at the top only.
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 28
            radius: 28
            color: Theme.surface
        }
    }

    contentItem: Flickable {
        id: scroller
        objectName: "sheetScroller"
        clip: true
        contentWidth: width
        contentHeight: holder.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ScrollBar {}

        // The focused field stays in view: scroll to it when it gets focus
        // or the keyboard comes up.
        readonly property Item focused: Window.activeFocusItem
        onFocusedChanged: reveal()
        onHeightChanged: reveal()

        function reveal() {
            if (!focused || !holder.made || !isInside(focused))
                return
            const r = focused.mapToItem(holder, 0, 0, focused.width, focused.height)
            if (r.y < contentY)
                contentY = Math.max(0, r.y - 8)
            else if (r.y + r.height > contentY + height)
                contentY = Math.min(contentHeight - height, r.y + r.height - height + 8)
        }
        function isInside(item) {
            for (let p = item; p; p = p.parent)
                if (p === holder)
                    return true
            return false
        }

        Item {
            id: holder

            property Item made: null
            readonly property real sideMargin: 20
            readonly property real bottomMargin: 20

            width: scroller.width
            implicitHeight: (made ? made.implicitHeight : 0) + bottomMargin + sheet.keyboardHeight

            Component.onCompleted: {
                if (!sheet.content)
                    return
                const obj = sheet.content.createObject(holder, sheet.contentProperties || {})
                if (!obj) {
                    console.warn("BottomSheet: cannot make the content:", sheet.content.errorString())
                    return
                }
                obj.x = Qt.binding(() => holder.sideMargin)
                obj.width = Qt.binding(() => holder.width - 2 * holder.sideMargin)
                if ("sheet" in obj)
                    obj.sheet = sheet
                made = obj
            }
        }
    }
}
