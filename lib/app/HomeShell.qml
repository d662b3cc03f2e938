import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Home
import Dorvanex.SiteForm
import Dorvanex.WorkersTab
import Dorvanex.ImportPanel
import Dorvanex.AttendanceDay
import Dorvanex.MoneyItems
import Dorvanex.Payslips
import Dorvanex.BackupSheet
import Dorvanex.SyncScreen
import Dorvanex.App

// The main screen: four tabs, a rail on wide windows and a bottom bar on
// narrow ones. Every tab change goes through switchTab, which asks the
// attendance screen first whether its unsaved marks may be left.
Item {
    id: shell
    objectName: "home-shell"

    // The navigator that full pages are pushed on (the root's StackView).
    property var navigator: null

    // The four tabs, in the order of the navigation (tabs[] below follows it).
    enum Tab { Home, Attendance, Workers, Payslips }

    property int tab: HomeShell.Tab.Home
    property bool importMode: false
    // Set by the attendance screen while it exists: function(done: function(bool)).
    property var attendanceLeaveCheck: null

    readonly property bool wide: width >= 840
    readonly property bool extended: width >= 1100
    readonly property var sites: AppContext.sites
    readonly property bool hasCurrentSite: sites.currentId !== null && sites.currentId !== undefined

    readonly property var tabs: [
        { tab: HomeShell.Tab.Home, label: "Trang chủ", icon: "home" },
        { tab: HomeShell.Tab.Attendance, label: "Chấm công", icon: "event_available" },
        { tab: HomeShell.Tab.Workers, label: "Nhân viên", icon: "groups" },
        { tab: HomeShell.Tab.Payslips, label: "Tính lương", icon: "receipt_long" }
    ]

    function switchTab(next, importMode) {
        if (next === tab)
            return
        const apply = function(allowed) {
            if (allowed !== true || !shell)
                return
            shell.forceActiveFocus()
            Ui.clearMessageNow()
            shell.importMode = importMode === true
            shell.tab = next
        }
        if (tab === HomeShell.Tab.Attendance && attendanceLeaveCheck)
            attendanceLeaveCheck(apply)
        else
            apply(true)
    }

    function handleQuickAction(action) {
        switch (action) {
        case "attendance": switchTab(HomeShell.Tab.Attendance); break
        case "excel": switchTab(HomeShell.Tab.Workers, true); break
        case "payroll": switchTab(HomeShell.Tab.Payslips); break
        case "adjustment": openMoneyItems(); break
        }
    }

    // The money items screen is pushed as a full page; the shell does not wait for it.
    function openMoneyItems() {
        Ui.clearMessageNow()
        if (navigator)
            navigator.push(moneyItemsPage)
    }

    // The backup sheet; what it closes with is shown in the Message bar.
    function openBackup() {
        Ui.openSheet(backupSheetComponent, {}, function(text) {
            if (typeof text === "string" && text.length > 0)
                Ui.showMessage(text)
        })
    }

    function openSiteForm() {
        Sites.openSiteForm(null)
    }

    // The system's back action leaves the shell only from the first tab.
    function handleBack() {
        if (tab !== HomeShell.Tab.Home) {
            switchTab(HomeShell.Tab.Home)
            return true
        }
        return false
    }

    focus: true
    Keys.onBackPressed: function(event) { event.accepted = handleBack() }
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Back) event.accepted = handleBack()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: shell.handleBack()
    }

    // Every list with sites refreshes the daily reminder (nothing to do on the desktop).
    Connections {
        target: AppContext.sites
        function onListDelivered() {
            if (AppContext.sites.count > 0)
                DailyReminder.refresh()
        }
    }

    // A computer that slept over midnight: the day is read again on return.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                AppContext.today.checkRollover()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.page
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Side rail of the wide layout.
        Rectangle {
            id: rail
            objectName: "nav-rail"
            visible: shell.wide
            Layout.fillHeight: true
            Layout.preferredWidth: shell.extended ? 220 : 88
            color: Theme.navigationSurface

            ColumnLayout {
                anchors.fill: parent
                spacing: 4
                AppLogo {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    Layout.bottomMargin: 24
                    size: shell.extended ? 116 : 64
                }
                Repeater {
                    model: shell.tabs
                    delegate: ItemDelegate {
                        id: railItem
                        objectName: "tab-" + index
                        required property int index
                        required property var modelData
                        readonly property bool selected: shell.tab === modelData.tab
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        implicitHeight: shell.extended ? 52 : 64
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.label
                        onClicked: shell.switchTab(modelData.tab)
                        background: Rectangle {
                            radius: 16
                            color: railItem.selected ? Theme.blueLight : (railItem.hovered ? Theme.flatHovered : "transparent")
                        }
                        contentItem: GridLayout {
                            columns: shell.extended ? 2 : 1
                            columnSpacing: 12
                            rowSpacing: 2
                            Icon {
                                Layout.alignment: shell.extended ? Qt.AlignVCenter : Qt.AlignHCenter
                                name: railItem.modelData.icon
                                size: 24
                                color: railItem.selected ? Theme.blueDark : Theme.muted
                            }
                            Text {
                                Layout.alignment: shell.extended ? Qt.AlignVCenter : Qt.AlignHCenter
                                Layout.fillWidth: shell.extended
                                horizontalAlignment: shell.extended ? Text.AlignLeft : Text.AlignHCenter
                                text: railItem.modelData.label
                                font.pixelSize: shell.extended ? Theme.fontSizeBody : Theme.fontSizeSmall
                                font.bold: railItem.selected
                                color: railItem.selected ? Theme.blueDark : Theme.muted
                            }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
        Rectangle {
            visible: shell.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.border
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // App bar of every tab but the first; the dashboard has its own header.
            ToolBar {
                id: appBar
                objectName: "app-bar"
                visible: shell.tab !== HomeShell.Tab.Home
                Layout.fillWidth: true
                Material.elevation: 0
                Material.background: Theme.page
                implicitHeight: 60
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 6
                    spacing: 0
                    Text {
                        objectName: "app-bar-title"
                        Layout.fillWidth: true
                        text: shell.tabs[shell.tab].label
                        font.pixelSize: Theme.fontSizeTitle
                        font.bold: true
                        color: Theme.ink
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "action-money-items"
                        visible: shell.tab === HomeShell.Tab.Payslips && shell.hasCurrentSite
                        contentItem: Icon { name: "account_balance_wallet"; size: 24; color: Theme.ink }
                        ToolTip.visible: hovered
                        ToolTip.text: "Tạm ứng và phụ cấp"
                        Accessible.name: "Tạm ứng và phụ cấp"
                        onClicked: shell.openMoneyItems()
                    }
                    ToolButton {
                        objectName: "action-add-site"
                        visible: (shell.tab === HomeShell.Tab.Workers || shell.tab === HomeShell.Tab.Payslips)
                                 && shell.hasCurrentSite
                        contentItem: Icon { name: "domain_add"; size: 24; color: Theme.ink }
                        ToolTip.visible: hovered
                        ToolTip.text: "Thêm công trình"
                        Accessible.name: "Thêm công trình"
                        onClicked: shell.openSiteForm()
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Loader {
                    id: pageLoader
                    objectName: "page-loader"
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    // The column the tab's content keeps to; a tab with a bottom
                    // action bar takes the whole width and keeps to the column
                    // itself, so its bar spans the page.
                    readonly property real columnWidth: Math.min(parent.width, shell.tab === HomeShell.Tab.Home
                                                                 || shell.tab === HomeShell.Tab.Attendance ? 1180 : 790)
                    readonly property bool spansPage: sourceComponent === attendancePage || sourceComponent === payslipsPage
                    width: spansPage ? parent.width : columnWidth
                    // The attendance screen, while it is shown, guards leaving its tab.
                    onItemChanged: shell.attendanceLeaveCheck = item && item.leaveCheck ? item.leaveCheck : null
                    sourceComponent: {
                        if (shell.tab === HomeShell.Tab.Home)
                            return homePage
                        if (shell.sites.status === LoadStatus.Failed)
                            return sitesError
                        if (shell.sites.status === LoadStatus.Loading)
                            return loadingPage
                        if (!shell.hasCurrentSite)
                            return noSites
                        switch (shell.tab) {
                        case HomeShell.Tab.Attendance: return attendancePage
                        case HomeShell.Tab.Workers: return workersPage
                        default: return payslipsPage
                        }
                    }
                }
            }

            // Bottom bar of the narrow layout.
            Rectangle {
                id: bottomBar
                objectName: "nav-bar"
                visible: !shell.wide
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                color: Theme.navigationSurface
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Repeater {
                        model: shell.tabs
                        delegate: ItemDelegate {
                            id: barItem
                            objectName: "tab-" + index
                            required property int index
                            required property var modelData
                            readonly property bool selected: shell.tab === modelData.tab
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Accessible.role: Accessible.PageTab
                            Accessible.name: modelData.label
                            onClicked: shell.switchTab(modelData.tab)
                            background: Item {}
                            contentItem: ColumnLayout {
                                spacing: 4
                                Rectangle {
                                    Layout.alignment: Qt.AlignHCenter
                                    implicitWidth: 64
                                    implicitHeight: 32
                                    radius: 16
                                    color: barItem.selected ? Theme.blueLight : "transparent"
                                    Icon {
                                        anchors.centerIn: parent
                                        name: barItem.modelData.icon
                                        size: 24
                                        color: barItem.selected ? Theme.accent : Theme.muted
                                    }
                                }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: barItem.modelData.label
                                    font.pixelSize: Theme.fontSizeSmall
                                    font.weight: barItem.selected ? Font.Bold : Font.Normal
                                    color: barItem.selected ? Theme.blueDark : Theme.muted
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: loadingPage
        LoadingView {}
    }
    Component {
        id: backupSheetComponent
        BackupSheet {}
    }
    Component {
        id: homePage
        HomeDashboard {
            railShown: shell.wide
            navigator: shell.navigator
            siteFlows: Sites
            onQuickAction: function(action) { shell.handleQuickAction(action) }
            onBackupRequested: shell.openBackup()
            onReminderRequested: DailyReminder.showNote()
        }
    }
    Component {
        id: attendancePage
        AttendanceDayScreen {
            columnWidth: pageLoader.columnWidth
            onOpenWorkers: shell.switchTab(HomeShell.Tab.Workers)
        }
    }
    Component {
        id: moneyItemsPage
        MoneyItemsScreen {}
    }
    Component {
        id: workersPage
        WorkersTab {
            importMode: shell.importMode
            importPanel: Component { ImportPanel {} }
        }
    }
    Component {
        id: payslipsPage
        PayslipsTab {
            columnWidth: pageLoader.columnWidth
            navigator: shell.navigator
            onOpenWorkers: shell.switchTab(HomeShell.Tab.Workers)
        }
    }
    Component {
        id: sitesError
        ErrorView {
            objectName: "sites-error"
            errorText: shell.sites.errorText
            onRetry: shell.sites.retry()
        }
    }
    Component {
        id: noSites
        EmptyView {
            objectName: "no-sites"
            icon: "domain_add"
            title: "Chưa có công trình"
            text: "Tạo một công trình để quản lý nhân công của đội."
            buttonLabel: "Tạo công trình"
            onAction: shell.openSiteForm()
        }
    }
}
