import QtQuick
import QtTest
import Dorvanex.Ui
import Dorvanex.TestSupport

TestCase {
    id: testCase
    name: "SiteSwitcher"
    when: windowShown
    width: 600
    height: 600
    visible: true

    Component {
        id: switcherComponent
        SiteSwitcher { width: 400 }
    }

    function init() {
        Ui.observer = AppContext.syncController.navigatorObserver
        TestSupport.clearSites()
        tryCompare(AppContext.sites, "count", 0)
        TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')")
        tryCompare(AppContext.sites, "count", 2)
        AppContext.sites.select(2)
    }

    function test_shows_the_current_site() {
        const field = createTemporaryObject(switcherComponent, testCase)
        compare(findChild(field, "site-switcher-value").text, "Cầu cảng")
        compare(field.count, 2)
    }

    function test_choosing_the_current_site_does_nothing() {
        const field = createTemporaryObject(switcherComponent, testCase)
        let asked = 0
        field.beforeSwitch = function(done) { asked++; done(true) }
        field.requestSwitch(2)
        compare(asked, 0)
        compare(AppContext.sites.currentId, 2)
    }

    function test_a_refused_check_keeps_the_site() {
        const field = createTemporaryObject(switcherComponent, testCase)
        field.beforeSwitch = function(done) { done(false) }
        field.requestSwitch(1)
        compare(AppContext.sites.currentId, 2)
        compare(findChild(field, "site-switcher-value").text, "Cầu cảng")
        field.beforeSwitch = function(done) { done(true) }
        field.requestSwitch(1)
        compare(AppContext.sites.currentId, 1)
        compare(TestSupport.preference("projectId"), 1)
    }

    function test_choosing_from_the_menu() {
        const field = createTemporaryObject(switcherComponent, testCase)
        mouseClick(field)
        tryCompare(field.popup, "opened", true)
        // The open menu holds the sync controller.
        compare(AppContext.syncController.blocked, true)
        const option = findChild(field.popup.contentItem, "site-option-1")
        verify(option)
        mouseClick(option)
        tryCompare(AppContext.sites, "currentId", 1)
        tryCompare(field.popup, "visible", false)
        compare(AppContext.syncController.blocked, false)
    }
}
