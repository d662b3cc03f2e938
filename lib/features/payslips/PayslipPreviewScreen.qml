import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Payslips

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
                font.pixelSize: Theme.fontSizeTitle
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
                id: pages
                model: [preview.pageIndex]
                delegate: Item {
                    id: pageArea
                    required property int modelData
                    anchors.fill: parent
                    Component.onCompleted: screen.pageArea = pageArea
                    Component.onDestruction: if (screen.pageArea === pageArea) screen.pageArea = null

                    // Zoom: logical pixels per point of the page. A page opens whole
                    // in the view ("page"); "width" fills the view's width; "" is the
                    // user's own zoom.
                    readonly property real margin: 10
                    readonly property real pageWidth: preview.pageSize.width > 0 ? preview.pageSize.width : 595.2756
                    readonly property real pageHeight: preview.pageSize.height > 0 ? preview.pageSize.height : 841.8898
                    readonly property real fitPageZoom: Math.max(0.01, Math.min((pageView.width - 2 * margin) / pageWidth,
                                                                                 (pageView.height - 2 * margin) / pageHeight))
                    readonly property real fitWidthZoom: Math.max(0.01, (pageView.width - 2 * margin) / pageWidth)
                    readonly property real minZoom: Math.min(fitPageZoom, 0.5)
                    readonly property real maxZoom: 4
                    property string fit: "page"
                    property real ownZoom: 1
                    readonly property real zoom: fit === "page" ? fitPageZoom : fit === "width" ? fitWidthZoom : ownZoom
                    readonly property bool canZoomIn: zoom < maxZoom - 0.001
                    readonly property bool canZoomOut: zoom > minZoom + 0.001

                    // Changes the zoom keeping the point (px, py) of the view where it is.
                    function zoomTo(newFit, newZoom, px, py) {
                        const oldW = pageImage.width, oldH = pageImage.height
                        const fx = oldW > 0 ? (pageView.contentX + px - pageImage.x) / oldW : 0.5
                        const fy = oldH > 0 ? (pageView.contentY + py - pageImage.y) / oldH : 0.5
                        ownZoom = newZoom
                        fit = newFit
                        pageView.contentX = Math.max(0, Math.min(pageView.contentWidth - pageView.width,
                                                                 pageImage.x + fx * pageImage.width - px))
                        pageView.contentY = Math.max(0, Math.min(pageView.contentHeight - pageView.height,
                                                                 pageImage.y + fy * pageImage.height - py))
                    }
                    function zoomBy(factor, px, py) {
                        const z = Math.max(minZoom, Math.min(maxZoom, zoom * factor))
                        zoomTo("", z, px === undefined ? pageView.width / 2 : px, py === undefined ? pageView.height / 2 : py)
                    }
                    function zoomIn() { if (canZoomIn) zoomBy(1.25) }
                    function zoomOut() { if (canZoomOut) zoomBy(1 / 1.25) }
                    function fitPage() { zoomTo("page", zoom, pageView.width / 2, pageView.height / 2) }
                    function fitWidth() { zoomTo("width", zoom, pageView.width / 2, 0) }

                    // A picture as fine as the page is shown, made once the zoom has settled.
                    readonly property real shownDpi: zoom * 72 * Screen.devicePixelRatio
                    onShownDpiChanged: resolution.restart()
                    Timer {
                        id: resolution
                        interval: 150
                        onTriggered: preview.requestResolution(pageArea.shownDpi)
                    }

                    LoadingView {
                        objectName: "preview-loading"
                        anchors.fill: parent
                        visible: preview.renderState === PayslipPreviewModel.Rendering
                    }

                    // The page centred with a margin around it; larger than the view it scrolls.
                    Flickable {
                        id: pageView
                        objectName: "preview-page-view"
                        anchors.fill: parent
                        visible: preview.renderState === PayslipPreviewModel.Ready
                        clip: true
                        contentWidth: Math.max(width, pageImage.width + 2 * pageArea.margin)
                        contentHeight: Math.max(height, pageImage.height + 2 * pageArea.margin)
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        ScrollBar.horizontal: ScrollBar {}

                        PageImage {
                            id: pageImage
                            objectName: "preview-page-image"
                            width: pageArea.pageWidth * pageArea.zoom
                            height: pageArea.pageHeight * pageArea.zoom
                            x: (pageView.contentWidth - width) / 2
                            y: (pageView.contentHeight - height) / 2
                            visible: pageView.visible
                            image: preview.pageImage
                            Accessible.role: Accessible.Graphic
                            Accessible.name: "Phiếu lương trang " + (modelData + 1)
                        }

                        // Ctrl + wheel zooms at the pointer.
                        WheelHandler {
                            objectName: "preview-wheel-zoom"
                            acceptedModifiers: Qt.ControlModifier
                            target: null
                            onWheel: (event) => {
                                const at = parent.mapToItem(pageView, point.position.x, point.position.y)
                                pageArea.zoomBy(Math.pow(1.25, event.angleDelta.y / 120), at.x, at.y)
                            }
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

        // The page buttons in the middle, the zoom buttons at the right.
        RowLayout {
            objectName: "preview-page-bar"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.bottomMargin: 6
            spacing: 8

            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: zoomBar.implicitWidth
            }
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
                font.pixelSize: Theme.fontSizeBody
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
            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: zoomBar.implicitWidth
                Layout.minimumWidth: zoomBar.implicitWidth
                implicitHeight: zoomBar.implicitHeight

                RowLayout {
                    id: zoomBar
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    ZoomButton {
                        objectName: "preview-zoom-out"
                        iconName: "zoom_out"
                        tip: "Thu nhỏ"
                        enabled: screen.pageArea !== null && screen.pageArea.canZoomOut
                        onClicked: screen.pageArea.zoomOut()
                    }
                    ZoomButton {
                        objectName: "preview-zoom-in"
                        iconName: "zoom_in"
                        tip: "Phóng to"
                        enabled: screen.pageArea !== null && screen.pageArea.canZoomIn
                        onClicked: screen.pageArea.zoomIn()
                    }
                    ZoomButton {
                        objectName: "preview-fit-page"
                        iconName: "fit_screen"
                        tip: "Vừa trang"
                        selected: screen.pageArea !== null && screen.pageArea.fit === "page"
                        enabled: screen.pageArea !== null
                        onClicked: screen.pageArea.fitPage()
                    }
                    ZoomButton {
                        objectName: "preview-fit-width"
                        iconName: "swap_horiz"
                        tip: "Vừa chiều ngang"
                        selected: screen.pageArea !== null && screen.pageArea.fit === "width"
                        enabled: screen.pageArea !== null
                        onClicked: screen.pageArea.fitWidth()
                    }
                }
            }
        }
    }

    // The view of the page shown (made anew for each page).
    property Item pageArea: null

    // Ctrl + "+" (or "=") and Ctrl + "−" zoom the page.
    Keys.onPressed: (event) => {
        if (!(event.modifiers & Qt.ControlModifier) || !pageArea)
            return
        if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) {
            pageArea.zoomIn()
            event.accepted = true
        } else if (event.key === Qt.Key_Minus) {
            pageArea.zoomOut()
            event.accepted = true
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

    // An icon button of the page bar; selected shows the way the page is fitted now.
    component ZoomButton: ToolButton {
        id: zoomButton
        property string iconName
        property string tip
        property bool selected: false
        contentItem: Icon {
            name: zoomButton.iconName
            size: 22
            color: zoomButton.selected ? Theme.blueDark : Theme.ink
            opacity: zoomButton.enabled ? 1 : 0.38
        }
        ToolTip.visible: hovered
        ToolTip.text: tip
        Accessible.name: tip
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
