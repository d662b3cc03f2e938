import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Payroll

// The payslip preview, pushed as a full page: the document page by page,
// and saving, printing and sharing it. closed() when it leaves the navigator.
Page {
    id: screen
    objectName: "payslip-preview"

    property PayslipFile file: null

    signal closed()

    background: Rectangle { color: Theme.page }

    PayslipPreviewModel {
        id: preview
        file: screen.file
    }

    function goBack() {
        if (StackView.view)
            StackView.view.pop()
    }

    StackView.onRemoved: screen.closed()

    focus: true
    Keys.onEscapePressed: screen.goBack()
    Keys.onBackPressed: screen.goBack()

    header: ToolBar {
        Material.elevation: 0
        Material.background: Theme.page
        implicitHeight: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 6
            spacing: 4
            ToolButton {
                objectName: "preview-back"
                contentItem: Icon { name: "arrow_back"; size: 24; color: Theme.ink }
                ToolTip.visible: hovered
                ToolTip.text: "Quay lại"
                Accessible.name: "Quay lại"
                onClicked: screen.goBack()
            }
            Text {
                objectName: "preview-title"
                Layout.fillWidth: true
                text: "Phiếu lương PDF"
                font.pixelSize: 21
                font.bold: true
                color: Theme.ink
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Made anew for every page, so nothing of one page's view stays on the next.
            Repeater {
                model: [preview.pageIndex]
                delegate: Item {
                    required property int modelData
                    anchors.fill: parent

                    LoadingView {
                        objectName: "preview-loading"
                        anchors.fill: parent
                        visible: preview.renderState === PayslipPreviewModel.Rendering
                    }

                    // The page as wide as the area allows (up to a readable width); a
                    // page taller than the area scrolls.
                    Flickable {
                        id: pageView
                        anchors.fill: parent
                        visible: preview.renderState === PayslipPreviewModel.Ready
                        clip: true
                        contentWidth: width
                        contentHeight: Math.max(height, pageImage.height + 20)
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}

                        PageImage {
                            id: pageImage
                            objectName: "preview-page-image"
                            readonly property real aspect: sourceSize.width > 0 ? sourceSize.height / sourceSize.width : 1.414
                            width: Math.min(pageView.width - 20, 900)
                            height: width * aspect
                            x: (pageView.width - width) / 2
                            y: Math.max(10, (pageView.height - height) / 2)
                            visible: pageView.visible
                            image: preview.pageImage
                            Accessible.role: Accessible.Graphic
                            Accessible.name: "Phiếu lương trang " + (modelData + 1)
                        }
                    }

                    EmptyView {
                        objectName: "preview-failed"
                        anchors.fill: parent
                        visible: preview.renderState === PayslipPreviewModel.Failed
                        icon: "picture_as_pdf"
                        title: "Không hiển thị được bản xem trước"
                        text: "Bạn có thể lưu tệp PDF và mở bằng ứng dụng đọc PDF trên máy."
                        buttonLabel: "Thử lại"
                        onAction: preview.retryRender()
                    }
                }
            }
        }

        RowLayout {
            objectName: "preview-page-bar"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 6
            spacing: 8
            ToolButton {
                objectName: "preview-previous"
                enabled: preview.pageIndex > 0
                contentItem: Icon { name: "chevron_left"; size: 26; color: Theme.ink; opacity: parent.enabled ? 1 : 0.38 }
                ToolTip.visible: hovered
                ToolTip.text: "Trang trước"
                Accessible.name: "Trang trước"
                onClicked: preview.previousPage()
            }
            Text {
                objectName: "preview-page-label"
                text: "Trang " + (preview.pageIndex + 1) + " / " + preview.pageCount
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
                color: Theme.ink
            }
            ToolButton {
                objectName: "preview-next"
                enabled: preview.pageIndex + 1 !== preview.pageCount
                contentItem: Icon { name: "chevron_right"; size: 26; color: Theme.ink; opacity: parent.enabled ? 1 : 0.38 }
                ToolTip.visible: hovered
                ToolTip.text: "Trang sau"
                Accessible.name: "Trang sau"
                onClicked: preview.nextPage()
            }
        }
    }

    footer: BottomActionBar {
        RowLayout {
            spacing: 8
            ActionButton { objectName: "save"; text: "Lưu PDF"; iconName: "download"; onClicked: preview.save() }
            ActionButton { objectName: "print"; text: "In"; iconName: "print"; onClicked: preview.print() }
            ActionButton { objectName: "share"; text: "Chia sẻ"; iconName: "share"; onClicked: preview.share() }
        }
    }

    // An icon above its label, one third of the bar.
    component ActionButton: ButtonBase {
        id: action
        property string iconName
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        enabled: !preview.busy
        minimumHeight: 60
        topPadding: 6
        bottomPadding: 6
        contentColor: Theme.blueDark
        contentItem: Column {
            spacing: 2
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: action.iconName
                size: 24
                color: action.shownContentColor
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: action.text
                font: action.font
                color: action.shownContentColor
            }
        }
    }
}
