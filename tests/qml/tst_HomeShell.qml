import QtQuick
import QtQuick.Controls
import QtTest
import Dorvanex.Ui
import Dorvanex.App
import Dorvanex.Home
import Dorvanex.SiteForm
import Dorvanex.WorkersTab
import Dorvanex.ImportPanel
import Dorvanex.AttendanceDay
import Dorvanex.MoneyItems
import Dorvanex.Payslips
import Dorvanex.BackupSheet
import Dorvanex.SyncScreen
import Dorvanex.TestSupport

TestCase {
    id: testCase
    name: "HomeShell"
    when: windowShown
    width: 1280
    height: 800
    visible: true

    Component {
        id: shellComponent
        HomeShell {}
    }

    Component {
        id: navigatorComponent
        StackView {}
    }

    function makeShell(width) {
        const shell = createTemporaryObject(shellComponent, testCase, { width: width, height: 700 })
        verify(shell)
        return shell
    }

    function waitForSites(expectedCount) {
        tryCompare(AppContext.sites, "status", LoadStatus.Ready)
        tryCompare(AppContext.sites, "count", expectedCount)
    }

    function init() {
        TestSupport.clearSites()
        waitForSites(0)
    }

    function test_layout_by_width_data() {
        return [
            { tag: "839 bottom bar", width: 839, rail: false, bar: true, extended: false },
            { tag: "900 compact rail", width: 900, rail: true, bar: false, extended: false },
            { tag: "1100 extended rail", width: 1100, rail: true, bar: false, extended: true },
        ]
    }

    function test_layout_by_width(data) {
        const shell = makeShell(data.width)
        const rail = findChild(shell, "nav-rail")
        const bar = findChild(shell, "nav-bar")
        compare(rail.visible, data.rail)
        compare(bar.visible, data.bar)
        compare(shell.extended, data.extended)
        if (data.rail)
            verify(data.extended ? rail.width > 150 : rail.width < 120)
        // Four destinations, keyed tab-0 to tab-3, in the visible navigation.
        const holder = data.rail ? rail : bar
        for (let i = 0; i < 4; ++i)
            verify(findChild(holder, "tab-" + i), "tab-" + i)
    }

    function test_tabs_switch_and_titles() {
        const shell = makeShell(1280)
        compare(findChild(shell, "app-bar").visible, false)
        mouseClick(findChild(findChild(shell, "nav-rail"), "tab-3"))
        compare(shell.tab, HomeShell.Tab.Payslips)
        compare(findChild(shell, "app-bar").visible, true)
        compare(findChild(shell, "app-bar-title").text, "Tính lương")
    }

    function test_switch_refused_by_leave_check() {
        const shell = makeShell(1280)
        shell.switchTab(HomeShell.Tab.Attendance)
        compare(shell.tab, HomeShell.Tab.Attendance)
        let asked = 0
        shell.attendanceLeaveCheck = function(done) { asked++; done(false) }
        shell.switchTab(HomeShell.Tab.Home)
        compare(asked, 1)
        compare(shell.tab, HomeShell.Tab.Attendance)
        // The same tab asks nothing.
        shell.switchTab(HomeShell.Tab.Attendance)
        compare(asked, 1)
        shell.attendanceLeaveCheck = function(done) { asked++; done(true) }
        shell.switchTab(HomeShell.Tab.Workers, true)
        compare(asked, 2)
        compare(shell.tab, HomeShell.Tab.Workers)
        compare(shell.importMode, true)
        shell.switchTab(HomeShell.Tab.Payslips)
        compare(shell.importMode, false)
    }

    function test_no_sites_shows_the_empty_state_without_actions() {
        const shell = makeShell(1280)
        for (const tab of [HomeShell.Tab.Attendance, HomeShell.Tab.Workers, HomeShell.Tab.Payslips]) {
            shell.switchTab(tab)
            const empty = findChild(shell, "no-sites")
            verify(empty, "empty view on tab " + tab)
            compare(empty.title, "Chưa có công trình")
            compare(findChild(shell, "action-add-site").visible, false)
            compare(findChild(shell, "action-money-items").visible, false)
        }
    }

    function test_actions_with_a_current_site() {
        TestSupport.exec("INSERT INTO projects (name) VALUES ('Nhà kho')")
        waitForSites(1)
        const shell = makeShell(1280)
        shell.switchTab(HomeShell.Tab.Workers)
        compare(findChild(shell, "action-add-site").visible, true)
        compare(findChild(shell, "action-money-items").visible, false)
        shell.switchTab(HomeShell.Tab.Payslips)
        compare(findChild(shell, "action-add-site").visible, true)
        compare(findChild(shell, "action-money-items").visible, true)
        verify(!findChild(shell, "no-sites"))
        verify(findChild(shell, "payslips-tab"))
    }

    // Where an element lies across the shell: [left, right].
    function span(shell, item) {
        const left = item.mapToItem(shell, 0, 0).x
        return [left, left + item.width]
    }

    // The bottom action bar spans the page beside the rail on every tab that
    // has one, its child keeping to the tab's column; the list above keeps
    // to the same column.
    function test_bottom_bars_span_the_page_data() {
        return [
            { tag: "1280 extended rail", width: 1280 },
            { tag: "1600 wider than the attendance column", width: 1600 },
            { tag: "600 bottom navigation", width: 600 },
        ]
    }

    function test_bottom_bars_span_the_page(data) {
        TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
        TestSupport.exec("INSERT INTO workers (project_id, full_name, role, daily_rate) VALUES (1, 'An', 'Thợ hồ', 300000)")
        waitForSites(1)
        const shell = makeShell(data.width)
        const page = shell.wide ? [span(shell, findChild(shell, "nav-rail"))[1] + 1, data.width] : [0, data.width]
        const pageWidth = page[1] - page[0]
        const cases = [
            // The grid sits 16 px inside the column; the payslips list keeps its 16 px as its own margin.
            { tab: HomeShell.Tab.Attendance, bar: "attendance-save-bar", child: "save-attendance", list: "attendance-cards", column: 1180, inset: 16 },
            { tab: HomeShell.Tab.Payslips, bar: "pay-export-bar", child: "payroll-export-pdf", list: "pay-list", column: 790, inset: 0 },
        ]
        for (const c of cases) {
            shell.switchTab(c.tab)
            let bar = null
            tryVerify(() => (bar = findChild(shell, c.bar)) !== null && bar.visible, 5000, c.bar)
            waitForRendering(shell)
            compare(span(shell, bar), page, c.bar)
            const column = Math.min(pageWidth, c.column)
            const left = page[0] + (pageWidth - column) / 2
            // The bar's child ends 16 px inside the column, as the list's cards do
            // (to the pixel: an odd free width is split unevenly).
            fuzzyCompare(span(shell, findChild(bar, c.child))[1], left + column - 16, 1, c.child)
            fuzzyCompare(span(shell, findChild(shell, c.list))[0], left + c.inset, 1, c.list)
        }
    }

    function test_the_wallet_action_pushes_the_money_items_screen() {
        TestSupport.exec("INSERT INTO projects (name) VALUES ('Nhà kho')")
        waitForSites(1)
        const navigator = createTemporaryObject(navigatorComponent, testCase, { width: 1280, height: 700 })
        const shell = navigator.push(shellComponent, { navigator: navigator })
        shell.switchTab(HomeShell.Tab.Payslips)
        waitForRendering(navigator)
        mouseClick(findChild(shell, "action-money-items"))
        tryCompare(navigator, "depth", 2)
        tryCompare(navigator, "busy", false)
        compare(navigator.currentItem.objectName, "money-items-screen")
        compare(findChild(navigator.currentItem, "money-items-title").text, "Tạm ứng & phụ cấp")
        mouseClick(findChild(navigator.currentItem, "money-items-back"))
        tryCompare(navigator, "depth", 1)
        compare(shell.tab, HomeShell.Tab.Payslips)
    }

    function test_back_returns_to_the_first_tab() {
        const shell = makeShell(1280)
        shell.switchTab(HomeShell.Tab.Payslips)
        compare(shell.handleBack(), true)
        compare(shell.tab, HomeShell.Tab.Home)
        compare(shell.handleBack(), false)
    }
}
