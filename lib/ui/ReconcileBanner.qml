import QtQuick
import QtQuick.Layouts
import Dorvanex.Ui

// Shown only while differences wait for the user's choice, so pay is not
// settled before they are reviewed; takes no space otherwise. Opens the
// sync screen.
Item {
    id: banner
    objectName: "reconcile-banner"

    property var controller: AppContext.syncController
    // The navigator the sync screen is pushed on.
    property var navigator: null
    // Space above the card.
    property real topSpace: 12

    readonly property int count: controller ? (controller.conflicts || []).length : 0

    function open() {
        if (navigator)
            navigator.push(Ui.syncScreen)
    }

    visible: count > 0
    implicitHeight: count > 0 ? topSpace + card.implicitHeight : 0
    implicitWidth: card.implicitWidth

    Rectangle {
        id: card
        objectName: "reconcile-card"
        y: banner.topSpace
        width: parent.width
        implicitWidth: row.implicitWidth + 32
        implicitHeight: row.implicitHeight + 28
        radius: 18
        color: Theme.warningSurface

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 14
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            Icon {
                name: "compare_arrows"
                size: 26
                color: Theme.warningText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                DxText {
                    objectName: "reconcile-title"
                    Layout.fillWidth: true
                    text: banner.count + " mục cần đối chiếu"
                    textStyle: Theme.heading14
                }
                DxText {
                    objectName: "reconcile-subtitle"
                    Layout.fillWidth: true
                    text: "Xem hai bản trước khi chốt lương"
                    textStyle: Theme.body13
                }
            }
            Icon {
                name: "chevron_right"
                size: 24
                color: Theme.muted
            }
        }
        MouseArea {
            objectName: "reconcile-tap"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: banner.open()
        }
    }
}
