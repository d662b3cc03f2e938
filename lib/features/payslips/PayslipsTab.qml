import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Payslips

// The payslips tab: the pay of the Current site's workers over a period
// (the month of today unless one is chosen), the period's totals, the choice
// of workers, and the export of their payslips as one PDF, which opens in
// the preview.
Item {
    id: tab
    objectName: "payslips-tab"

    // The navigator the preview is pushed on.
    property var navigator: null

    // The width the list keeps to, centred; the export bar spans the whole tab.
    property real columnWidth: width

    // "Mở nhân viên": the shell switches to its workers tab.
    signal openWorkers()

    readonly property bool ready: payroll.status === LoadStatus.Ready
    readonly property bool hasWorkers: ready && payroll.workerCount > 0

    PayslipsTabModel {
        id: payroll
        onPreviewRequested: function(file) {
            if (!tab.navigator) {
                payroll.previewClosed()
                return
            }
            const page = tab.navigator.push(previewComponent, { file: file })
            page.closed.connect(function() {
                if (payroll)
                    payroll.previewClosed()
            })
        }
    }

    function choosePeriod() {
        Ui.pickDateRange(new Date(1900, 0, 1), payroll.periodStart, payroll.periodEnd, new Date(2200, 11, 31),
                         function(range) {
                             if (range && tab)
                                 payroll.choosePeriod(range.start, range.end)
                         },
                         "Chọn kỳ lương", "Áp dụng")
    }

    Component {
        id: previewComponent
        PayslipPreviewScreen {}
    }

    LoadingView {
        anchors.fill: parent
        visible: !payroll.hasSite
    }

    ColumnLayout {
        anchors.fill: parent
        visible: payroll.hasSite
        spacing: 0

        ListView {
            id: list
            objectName: "pay-list"
            Layout.fillWidth: true
            Layout.maximumWidth: tab.columnWidth
            Layout.alignment: Qt.AlignHCenter
            Layout.fillHeight: true
            leftMargin: 16
            rightMargin: 16
            topMargin: 8
            bottomMargin: 16
            clip: true
            spacing: 10
            currentIndex: -1
            model: payroll
            ScrollBar.vertical: ScrollBar {}
            HeaderAnchor { view: list }

            header: ColumnLayout {
                width: list.width - list.leftMargin - list.rightMargin
                spacing: 12

                SiteSwitcher {
                    Layout.fillWidth: true
                    label: "Công trình"
                }

                // Takes no space while nothing waits for review; the column's spacing gives its gap.
                ReconcileBanner {
                    objectName: "pay-reconcile-banner"
                    Layout.fillWidth: true
                    topSpace: 0
                    navigator: tab.navigator
                }

                ButtonBase {
                    id: periodButton
                    objectName: "pay-period"
                    Layout.fillWidth: true
                    text: payroll.periodLabel
                    fillColor: Theme.surface
                    sideColor: Theme.border
                    sideWidth: 1
                    cornerRadius: 16
                    minimumHeight: 52
                    leftPadding: 14
                    contentColor: Theme.ink
                    onClicked: tab.choosePeriod()
                    contentItem: RowLayout {
                        spacing: 10
                        Icon {
                            name: "calendar_month"
                            size: 22
                            color: Theme.blueDark
                        }
                        Text {
                            Layout.fillWidth: true
                            text: periodButton.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeLarge
                            font.bold: true
                            color: Theme.ink
                            elide: Text.ElideRight
                        }
                        Icon {
                            name: "keyboard_arrow_down"
                            size: 22
                            color: Theme.muted
                        }
                    }
                }

                TextButton {
                    objectName: "pay-this-month"
                    visible: payroll.hasChosenPeriod
                    Layout.alignment: Qt.AlignRight
                    text: "Về tháng này"
                    onClicked: payroll.backToThisMonth()
                }

                ErrorView {
                    objectName: "pay-error"
                    visible: payroll.status === LoadStatus.Failed
                    Layout.fillWidth: true
                    Layout.preferredHeight: 260
                    errorText: payroll.errorText
                    onRetry: payroll.retry()
                }

                LoadingView {
                    objectName: "pay-loading"
                    visible: payroll.status === LoadStatus.Loading
                    Layout.fillWidth: true
                    Layout.preferredHeight: 260
                }

                PeriodSummaryCard {
                    visible: tab.hasWorkers
                    Layout.fillWidth: true
                    totals: payroll.totals
                }

                Rectangle {
                    objectName: "pay-no-marked-days"
                    visible: tab.hasWorkers && !payroll.hasMarkedDates
                    Layout.fillWidth: true
                    implicitHeight: noteText.implicitHeight + 24
                    radius: 14
                    color: Theme.warningSurface
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            name: "info_outline"
                            size: 20
                            color: Theme.warningText
                        }
                        DxText {
                            id: noteText
                            objectName: "pay-no-marked-days-text"
                            Layout.fillWidth: true
                            text: "Chưa chấm ngày nào trong kỳ. Phiếu chỉ tính các khoản tiền đã ghi."
                            textStyle: Theme.body14
                            color: Theme.warningText
                        }
                    }
                }

                CheckBox {
                    objectName: "pay-select-all"
                    visible: tab.hasWorkers
                    checkable: false
                    tristate: true
                    checkState: payroll.selectAllState
                    text: payroll.selectAllLabel
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeLarge
                    font.bold: true
                    onClicked: payroll.toggleAll()
                }

                EmptyView {
                    objectName: "pay-empty"
                    visible: tab.ready && payroll.workerCount === 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 280
                    icon: "receipt_long"
                    title: "Chưa có phiếu lương"
                    text: "Thêm nhân công hoặc chọn kỳ lương có dữ liệu."
                    buttonLabel: "Mở nhân viên"
                    onAction: tab.openWorkers()
                }
            }

            delegate: PayslipRow {
                required property var model
                width: list.width - list.leftMargin - list.rightMargin
                workerId: model.workerId
                fullName: model.fullName
                subtitle: model.subtitle
                unitsText: model.unitsText
                payText: model.payText
                bonusesText: model.bonusesText
                advancesText: model.advancesText
                netPayText: model.netPayText
                selected: model.selected
                busy: payroll.busy
                onToggled: payroll.toggleWorker(model.workerId)
                onPdfRequested: payroll.exportWorker(model.workerId)
            }
        }

        ExportBar {
            visible: tab.hasWorkers
            contentMaximumWidth: tab.columnWidth
            selectedCount: payroll.selectedCount
            busy: payroll.busy
            onExportRequested: payroll.exportSelected()
        }
    }
}
