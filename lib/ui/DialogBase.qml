import QtQuick
import QtQuick.Controls

// What the screens' own dialogs share: modal and centred on a white
// rounded box, the title in Heading 20, and one answer given once the
// dialog has closed: callback(answer), with answer as the dialog's buttons
// set it, or as it started for any other way of closing. The dialog
// destroys itself afterwards. Every opening is told to the navigator
// observer.
Dialog {
    id: dialog

    property var callback: null
    property var answer: null
    // The title's element key, and whether a long title is cut instead of wrapped.
    property string titleKey
    property bool titleElided: false

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    padding: 24
    topPadding: 16

    onAboutToShow: Ui.routePushed(dialog)
    onClosed: {
        Ui.routePopped(dialog)
        const reply = dialog.callback
        dialog.callback = null
        if (typeof reply === "function")
            reply(dialog.answer)
        dialog.destroy()
    }

    background: Rectangle {
        radius: 28
        color: Theme.surface
    }

    header: DxText {
        objectName: dialog.titleKey
        text: dialog.title
        visible: text.length > 0
        textStyle: Theme.heading20
        wrapMode: dialog.titleElided ? Text.NoWrap : Text.Wrap
        elide: dialog.titleElided ? Text.ElideRight : Text.ElideNone
        topPadding: 24
        leftPadding: 24
        rightPadding: 24
    }
}
