import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// "Đồng bộ hai chiều", pushed as a full page: the state of sync, then the
// pairing view while not paired or the paired panel while paired. Going
// back is refused while the controller is busy; leaving while not paired
// ends any pairing attempt, so no QR code outlives the screen.
Page {
    id: screen
    objectName: "sync-screen"

    // What the screen shows and whom it asks (the application's controller
    // and actions unless given).
    property var controller: AppContext.syncController
    property var actions: defaultActions

    readonly property bool started: controller ? controller.started : false
    readonly property bool paired: controller ? controller.paired : false
    readonly property var lastSuccess: controller ? controller.lastSuccess : null

    function lastSuccessLine() {
        if (!paired)
            return "Sửa trên cả hai máy. Dữ liệu tự cập nhật qua mạng nội bộ."
        const when = lastSuccess
        if (!when || isNaN(when.getTime()))
            return "Chưa có lần đồng bộ thành công"
        return "Gần nhất  " + Qt.formatDateTime(when, "HH:mm") + "  ·  " + Qt.formatDateTime(when, "dd/MM/yyyy")
    }

    function goBack() {
        if (controller && controller.busy)
            return
        if (StackView.view)
            StackView.view.pop()
    }

    StackView.onRemoved: {
        if (controller && !controller.paired)
            actions.cancelPairing()
    }

    SyncActions { id: defaultActions }

    background: Rectangle { color: Theme.page }

    focus: true
    Keys.onEscapePressed: screen.goBack()
    Keys.onBackPressed: screen.goBack()
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: screen.goBack()
    }

    header: ToolBar {
        objectName: "sync-app-bar"
        Material.elevation: 0
        Material.background: Theme.page
        implicitHeight: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 6
            spacing: 4
            ToolButton {
                objectName: "sync-back"
                contentItem: Icon { name: "arrow_back"; size: 24; color: Theme.ink }
                ToolTip.visible: hovered
                ToolTip.text: "Quay lại"
                Accessible.name: "Quay lại"
                onClicked: screen.goBack()
            }
            Text {
                objectName: "sync-title"
                Layout.fillWidth: true
                text: "Đồng bộ hai chiều"
                font.pixelSize: Theme.fontSizeTitle
                font.bold: true
                color: Theme.ink
                elide: Text.ElideRight
            }
        }
    }

    LoadingView {
        objectName: "sync-loading"
        anchors.fill: parent
        visible: !screen.started
    }

    Flickable {
        id: scroller
        objectName: "sync-scroll"
        visible: screen.started
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 32, 680)
            x: (scroller.width - width) / 2
            y: 12
            spacing: 14

            StatusCard {
                objectName: "sync-status-card"
                Layout.fillWidth: true
                inSync: screen.controller ? screen.controller.inSync === true : false
                title: screen.paired ? screen.controller.statusText : "Android  ↔  Windows"
                line: screen.lastSuccessLine()
            }

            NoteBox {
                objectName: "sync-message"
                visible: screen.controller ? (screen.controller.message || "") !== "" : false
                Layout.fillWidth: true
                warning: true
                text: screen.controller ? screen.controller.message || "" : ""
            }

            // Made anew when the paired state flips, so the two never share state.
            Loader {
                objectName: "sync-body"
                Layout.fillWidth: true
                sourceComponent: screen.paired ? pairedComponent : pairingComponent
            }
        }
    }

    Component {
        id: pairedComponent
        PairedPanel {
            controller: screen.controller
            actions: screen.actions
        }
    }
    Component {
        id: pairingComponent
        PairingView {
            controller: screen.controller
            actions: screen.actions
        }
    }
}
