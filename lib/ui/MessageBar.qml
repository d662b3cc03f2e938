import QtQuick

// The floating message host. It fills its parent (the window's content) and
// shows one message at a time at the bottom. A new message first hides the
// one that is showing (with its exit animation), then stays for the full
// 2.2 s once it has come in.
Item {
    id: host

    readonly property int messageDuration: 2200
    // The text on screen, "" when nothing is shown.
    readonly property string text: bar.visible ? label.text : ""

    property string pendingText
    property bool hasPending: false

    anchors.fill: parent
    z: 1000

    function show(message) {
        pendingText = message
        hasPending = true
        if (exitAnimation.running)
            return // the pending message comes in when the exit ends
        if (enterAnimation.running || bar.visible)
            hideCurrent()
        else
            showPending()
    }

    // Removes the message at once, without animation.
    function clearNow() {
        hasPending = false
        enterAnimation.stop()
        exitAnimation.stop()
        lifetime.stop()
        bar.opacity = 0
        bar.visible = false
        label.text = ""
    }

    function showPending() {
        label.text = pendingText
        hasPending = false
        bar.opacity = 0
        bar.visible = true
        enterAnimation.start()
    }

    function hideCurrent() {
        enterAnimation.stop()
        lifetime.stop()
        exitAnimation.start()
    }

    Rectangle {
        id: bar
        objectName: "messageBar"
        visible: false
        opacity: 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: Math.min(host.width - 30, 640)
        height: label.implicitHeight + 28
        radius: 4
        color: Theme.ink

        Text {
            id: label
            objectName: "messageText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            color: Theme.surface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBody
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    NumberAnimation {
        id: enterAnimation
        objectName: "messageEnter"
        target: bar
        property: "opacity"
        to: 1
        duration: 250
        easing.type: Easing.OutCubic
        onFinished: lifetime.restart()
    }

    NumberAnimation {
        id: exitAnimation
        objectName: "messageExit"
        target: bar
        property: "opacity"
        to: 0
        duration: 200
        easing.type: Easing.InCubic
        onFinished: {
            bar.visible = false
            label.text = ""
            if (host.hasPending)
                host.showPending()
        }
    }

    Timer {
        id: lifetime
        objectName: "messageLifetime"
        interval: host.messageDuration
        onTriggered: host.hideCurrent()
    }
}
