import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Home

// One site on the dashboard: its status, name and address, and today's
// presence of its active workers. Tapping it makes it the selected site.
ItemDelegate {
    id: card

    // The site as AppContext.sites gives it.
    property var site: ({})
    property string statusLabel
    property color badgeBackground: Theme.neutralSurface
    property color badgeText: Theme.muted
    property bool isCurrent: false
    property int active: 0
    property int present: 0
    property int percent: 0
    property real fraction: 0

    signal editRequested()
    signal deleteRequested()

    objectName: "site-" + site.id
    padding: 16
    hoverEnabled: true
    onClicked: AppContext.sites.select(card.site.id)

    background: Rectangle {
        radius: 18
        color: card.hovered ? Theme.cardHovered : Theme.surface
        border.width: card.isCurrent ? 1.6 : 1
        border.color: card.isCurrent ? Theme.accent : Theme.border
    }

    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StatusBadge {
                objectName: "site-status"
                text: card.statusLabel
                backgroundColor: card.badgeBackground
                textColor: card.badgeText
            }
            StatusBadge {
                objectName: "site-current"
                visible: card.isCurrent
                text: "Đang chọn"
                backgroundColor: Theme.blueLight
                textColor: Theme.blueDark
            }
            Item { Layout.fillWidth: true }
            OptionsMenuButton {
                objectName: "site-menu"
                Layout.topMargin: -8
                Layout.bottomMargin: -8
                Layout.rightMargin: -8
                tooltip: "Tùy chọn " + card.site.name
                options: [
                    { value: "edit", label: "Sửa công trình", key: "site-edit" },
                    { value: "remove", label: "Xóa công trình", key: "site-remove", destructive: true }
                ]
                onChosen: function(value) {
                    if (value === "edit")
                        card.editRequested()
                    else if (value === "remove")
                        card.deleteRequested()
                }
            }
        }

        DxText {
            objectName: "site-name"
            Layout.fillWidth: true
            text: card.site.name || ""
            textStyle: Theme.heading20
            size: Theme.fontSizeCardTitle
        }

        DxText {
            objectName: "site-location"
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.site.location || ""
            textStyle: Theme.body13
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            DxText {
                objectName: "site-presence"
                Layout.fillWidth: true
                text: card.active + " nhân công  •  " + card.present + " có mặt hôm nay"
                textStyle: Theme.body13
            }
            DxText {
                objectName: "site-percent"
                text: card.percent + "%"
                textStyle: Theme.heading14
                color: Theme.blueDark
                wrapMode: Text.NoWrap
            }
        }

        Rectangle {
            objectName: "site-bar"
            Layout.fillWidth: true
            implicitHeight: 7
            radius: 6
            color: Theme.progressTrack
            readonly property color fillColor: card.fraction === 1 ? Theme.progressComplete : Theme.accent
            Rectangle {
                objectName: "site-bar-fill"
                height: parent.height
                width: parent.width * Math.max(0, Math.min(1, card.fraction))
                radius: 6
                color: parent.fillColor
                visible: width > 0
            }
        }
    }
}
