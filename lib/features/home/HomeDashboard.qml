import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Home

// The first tab: a greeting with today's date, the sites as cards with
// today's presence (searched by name, address or worker), the four quick
// actions and the company's figures. The shell makes it anew each time the
// tab is shown, so the search and "show all" start afresh.
Flickable {
    id: page
    objectName: "home"

    // Whether the shell shows its navigation rail (with the logo in it).
    property bool railShown: false
    // The navigator the sync screen is pushed on.
    property var navigator: null
    // The site flows (open the site form, delete a site, require a site),
    // handed in by the shell.
    property var siteFlows: null

    // The shell's quick action handler: "attendance", "excel", "payroll", "adjustment".
    signal quickAction(string action)
    signal backupRequested()
    signal reminderRequested()

    readonly property real margin: width >= 780 ? 28 : 16
    readonly property bool sideBySide: width >= 780
    readonly property date today: AppContext.today.date
    readonly property var currentSite: AppContext.sites.current

    readonly property var quickActions: [
        { action: "attendance", label: "Chấm công hôm nay", icon: "event_available",
          color: Theme.textOnAccent, background: Theme.iconPlateOnAccent, highlighted: true },
        { action: "excel", label: "Khai báo Excel", icon: "table_chart", color: Theme.excelTint, background: Theme.excelTintSurface },
        { action: "payroll", label: "Tính lương & xuất PDF", icon: "receipt_long", color: Theme.payrollTint, background: Theme.payrollTintSurface },
        { action: "adjustment", label: "Tạm ứng & phụ cấp", icon: "account_balance_wallet", color: Theme.moneyTint,
          background: Theme.moneyTintSurface }
    ]

    // Runs the action once there is a Current site (after the site form
    // when there is none), and only while this page is still shown.
    function runQuickAction(action) {
        page.siteFlows.requireSite(function() {
            if (page)
                page.quickAction(action)
        })
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    onMovementStarted: Qt.inputMethod.hide()
    ScrollBar.vertical: ScrollBar {}

    HomeDashboardModel { id: dashboard }

    ColumnLayout {
        id: column
        x: page.margin
        y: 20
        width: page.width - 2 * page.margin
        spacing: 18

        // Header: logo (without the rail), greeting and date, the shortcuts.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppLogo {
                objectName: "home-logo"
                visible: !page.railShown
                size: page.width >= 360 ? 84 : 62
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                DxText {
                    objectName: "home-greeting"
                    Layout.fillWidth: true
                    text: "Xin chào!"
                    textStyle: page.width >= 375 ? Theme.heading25 : Theme.heading16
                }
                DxText {
                    objectName: "home-date"
                    Layout.fillWidth: true
                    text: page.width >= 450 ? Format.weekdayName(page.today) + ", " + Format.shortDate(page.today)
                                            : Format.shortDate(page.today)
                    textStyle: Theme.body13
                }
            }
            SyncButton {
                navigator: page.navigator
            }
            ToolButton {
                objectName: "home-backup"
                contentItem: Icon { name: "settings_backup_restore"; size: 24; color: Theme.ink }
                ToolTip.visible: hovered
                ToolTip.text: "Sao lưu và khôi phục"
                Accessible.name: "Sao lưu và khôi phục"
                onClicked: page.backupRequested()
            }
            ToolButton {
                objectName: "home-reminder"
                contentItem: Icon { name: "notifications_none"; size: 24; color: Theme.ink }
                ToolTip.visible: hovered
                ToolTip.text: "Nhắc chấm công"
                Accessible.name: "Nhắc chấm công"
                onClicked: page.reminderRequested()
            }
        }

        // Takes no space while nothing waits for review; 12 px below the header otherwise.
        ReconcileBanner {
            Layout.fillWidth: true
            Layout.topMargin: -6
            topSpace: 0
            navigator: page.navigator
        }

        SearchField {
            objectName: "home-search"
            Layout.fillWidth: true
            hint: "Tìm công trình hoặc nhân công"
            initialText: dashboard.searchText
            onEdited: function(text) { dashboard.searchText = text }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: page.sideBySide ? 2 : 1
            columnSpacing: 20
            rowSpacing: 24

            // Sites section.
            ColumnLayout {
                id: sitesSection
                objectName: "home-sites"
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.preferredWidth: page.sideBySide ? (column.width - 20) * 6 / 11 : column.width
                spacing: 10

                SectionHeader {
                    objectName: "sites-header"
                    title: "Công trình (" + dashboard.siteCount + ")"
                    IconTextButton {
                        objectName: "add-project"
                        text: "Thêm mới"
                        iconName: "add"
                        onClicked: page.siteFlows.openSiteForm(null)
                    }
                }

                ErrorView {
                    objectName: "sites-error"
                    visible: dashboard.status === LoadStatus.Failed
                    Layout.fillWidth: true
                    errorText: dashboard.errorText
                    onRetry: dashboard.retry()
                }

                LoadingView {
                    objectName: "sites-loading"
                    visible: dashboard.status === LoadStatus.Loading
                    Layout.fillWidth: true
                    Layout.preferredHeight: 120
                }

                Rectangle {
                    objectName: "sites-no-match"
                    visible: dashboard.status === LoadStatus.Ready && dashboard.siteCount > 0
                             && dashboard.matchCount === 0
                    Layout.fillWidth: true
                    implicitHeight: noMatch.implicitHeight
                    radius: 18
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.border
                    EmptyView {
                        id: noMatch
                        anchors.fill: parent
                        icon: "search_off"
                        title: "Không tìm thấy kết quả"
                        text: "Thử tìm theo tên khác hoặc địa chỉ công trình."
                    }
                }

                Rectangle {
                    objectName: "sites-first-run"
                    visible: dashboard.status === LoadStatus.Ready && dashboard.siteCount === 0
                    Layout.fillWidth: true
                    implicitHeight: firstRun.implicitHeight
                    radius: 18
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.border
                    EmptyView {
                        id: firstRun
                        anchors.fill: parent
                        icon: "domain_add"
                        title: "Tạo công trình đầu tiên"
                        text: "Thêm nhân công và bắt đầu chấm ba ca mỗi ngày."
                        buttonLabel: "Tạo công trình"
                        onAction: page.siteFlows.openSiteForm(null)
                    }
                }

                Repeater {
                    model: dashboard
                    delegate: SiteCard {
                        required property var model
                        Layout.fillWidth: true
                        site: model.site
                        statusLabel: model.statusLabel
                        badgeBackground: model.badgeBackground
                        badgeText: model.badgeText
                        isCurrent: model.isCurrent
                        active: model.active
                        present: model.present
                        percent: model.percent
                        fraction: model.fraction
                        onEditRequested: page.siteFlows.openSiteForm(model.site)
                        onDeleteRequested: page.siteFlows.deleteSite(model.site, page)
                    }
                }

                IconTextButton {
                    objectName: "sites-toggle"
                    visible: dashboard.toggleShown
                    Layout.alignment: Qt.AlignHCenter
                    iconName: dashboard.showAll ? "expand_less" : "expand_more"
                    text: dashboard.showAll ? "Thu gọn danh sách" : "Xem đủ " + dashboard.siteCount + " công trình"
                    onClicked: dashboard.showAll = !dashboard.showAll
                }
            }

            // Actions section.
            ColumnLayout {
                objectName: "home-actions"
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.preferredWidth: page.sideBySide ? (column.width - 20) * 5 / 11 : column.width
                spacing: 10

                SectionHeader {
                    title: "Thao tác nhanh"
                    // Keeps the title in line with the sites' header and its button.
                    Item { implicitWidth: 1; implicitHeight: 40 }
                }

                DxText {
                    objectName: "actions-site"
                    visible: page.currentSite.id !== undefined
                    Layout.fillWidth: true
                    text: page.currentSite.name || ""
                    textStyle: Theme.body13
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 12
                    Repeater {
                        model: page.quickActions
                        delegate: QuickActionTile {
                            required property var modelData
                            objectName: "quick-" + modelData.action
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.preferredWidth: 1
                            label: modelData.label
                            iconName: modelData.icon
                            iconColor: modelData.color
                            iconBackground: modelData.background
                            highlighted: modelData.highlighted === true
                            onClicked: page.runQuickAction(modelData.action)
                        }
                    }
                }

                StatsCard {
                    objectName: "home-stats"
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    workers: dashboard.workerCount
                    sitesMarked: dashboard.sitesMarkedToday
                    month: dashboard.month
                    fundText: dashboard.wageFundText
                    fundFailed: dashboard.wageFundFailed
                }
            }
        }
    }
}
