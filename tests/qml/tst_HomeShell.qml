import QtQuick
import QtQuick.Controls
import QtTest
import Dorvanex.Ui
import Dorvanex.App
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
        tryCompare(AppContext.sites, "status", SitesState.Ready)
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
        compare(shell.tab, 3)
        compare(findChild(shell, "app-bar").visible, true)
        compare(findChild(shell, "app-bar-title").text, "Tính lương")
    }

    function test_switch_refused_by_leave_check() {
        const shell = makeShell(1280)
        shell.switchTab(1)
        compare(shell.tab, 1)
        let asked = 0
        shell.attendanceLeaveCheck = function(done) { asked++; done(false) }
        shell.switchTab(0)
        compare(asked, 1)
        compare(shell.tab, 1)
        // The same tab asks nothing.
        shell.switchTab(1)
        compare(asked, 1)
        shell.attendanceLeaveCheck = function(done) { asked++; done(true) }
        shell.switchTab(2, true)
        compare(asked, 2)
        compare(shell.tab, 2)
        compare(shell.importMode, true)
        shell.switchTab(3)
        compare(shell.importMode, false)
    }

    function test_no_sites_shows_the_empty_state_without_actions() {
        const shell = makeShell(1280)
        for (const tab of [1, 2, 3]) {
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
        shell.switchTab(2)
        compare(findChild(shell, "action-add-site").visible, true)
        compare(findChild(shell, "action-money-items").visible, false)
        shell.switchTab(3)
        compare(findChild(shell, "action-add-site").visible, true)
        compare(findChild(shell, "action-money-items").visible, true)
        verify(!findChild(shell, "no-sites"))
        verify(findChild(shell, "payslips-tab"))
    }

    function test_the_wallet_action_pushes_the_money_items_screen() {
        TestSupport.exec("INSERT INTO projects (name) VALUES ('Nhà kho')")
        waitForSites(1)
        const navigator = createTemporaryObject(navigatorComponent, testCase, { width: 1280, height: 700 })
        const shell = navigator.push(shellComponent, { navigator: navigator })
        shell.switchTab(3)
        waitForRendering(navigator)
        mouseClick(findChild(shell, "action-money-items"))
        tryCompare(navigator, "depth", 2)
        tryCompare(navigator, "busy", false)
        compare(navigator.currentItem.objectName, "money-items-screen")
        compare(findChild(navigator.currentItem, "money-items-title").text, "Tạm ứng & phụ cấp")
        mouseClick(findChild(navigator.currentItem, "money-items-back"))
        tryCompare(navigator, "depth", 1)
        compare(shell.tab, 3)
    }

    function test_back_returns_to_the_first_tab() {
        const shell = makeShell(1280)
        shell.switchTab(3)
        compare(shell.handleBack(), true)
        compare(shell.tab, 0)
        compare(shell.handleBack(), false)
    }
}
