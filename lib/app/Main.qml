import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dorvanex.Ui
import Dorvanex.App

// The root of the screen tree: the title, the Light theme, the navigator
// with the home shell, and the Message bar. The sync controller's
// navigator observer sees every dialog, sheet and menu opened above it.
ApplicationWindow {
    id: root
    objectName: "root"
    title: "Dorvanex"
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: Theme.page

    Material.theme: Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.blueDark
    Material.foreground: Theme.ink
    Material.background: Theme.page
    font.family: "Roboto"

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: HomeShell {
            navigator: navigator
        }
    }

    MessageBar {
        id: messageBar
    }

    Component.onCompleted: {
        Ui.host = root.contentItem
        Ui.messageBar = messageBar
        Ui.observer = AppContext.syncController.navigatorObserver
        Ui.syncScreen = Qt.resolvedUrl("qrc:/Dorvanex/SyncScreen/SyncScreen.qml")
    }
}
