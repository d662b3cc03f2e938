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

// The site form driven through its element keys, over the real database.
Item {
    id: root
    width: 1000
    height: 800
    visible: true

    MessageBar { id: messageBar }

    TestCase {
        id: testCase
        name: "SiteForm"
        when: windowShown

        function init() {
            // A sheet of the test before may still be closing.
            tryVerify(() => findChild(root, "site-form") === null && findChild(root, "confirmAccept") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
        }

        function openForm(site) {
            Sites.openSiteForm(site)
            let form = null
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            return form
        }

        function setText(form, key, text) {
            const field = findChild(form, key)
            verify(field, key)
            field.text = text
        }

        function save(form) {
            mouseClick(findChild(form, "save-project"))
        }

        function test_new_site_with_the_defaults_is_selected() {
            const form = openForm(null)
            compare(findChild(form, "weight-0").text, "0,5")
            compare(findChild(form, "weight-3").text, "1,5")
            setText(form, "project-name", "  Biệt thự An Phú  ")
            setText(form, "project-address", "   ")
            save(form)
            tryCompare(AppContext.sites, "count", 1)
            tryVerify(() => findChild(root, "site-form") === null)
            const site = AppContext.sites.current
            compare(site.name, "Biệt thự An Phú")
            compare(site.location, undefined)
            compare(site.morningWeight, 0.5)
            compare(site.eveningMultiplier, 1.5)
            compare(site.status, "ACTIVE")
            compare(AppContext.sites.selectedId, site.id)
            compare(TestSupport.preference("projectId"), site.id)
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã tạo và chọn công trình.")
        }

        function test_weight_texts_data() {
            return [
                { tag: "comma", text: "0,5", ok: true, stored: 0.5 },
                { tag: "point", text: "0.25", ok: true, stored: 0.25 },
                { tag: "hundred", text: "100", ok: true, stored: 100 },
                { tag: "above", text: "100,5", ok: false },
                { tag: "four digits", text: "1000", ok: false },
                { tag: "four decimals", text: "0,3333", ok: false },
            ]
        }

        function test_weight_texts(data) {
            const form = openForm(null)
            setText(form, "project-name", "Kho " + data.tag)
            setText(form, "weight-2", data.text)
            save(form)
            if (data.ok) {
                tryCompare(AppContext.sites, "count", 1)
                compare(AppContext.sites.current.eveningWeight, data.stored)
            } else {
                compare(findChild(form, "weight-2-error").text, "Từ 0 đến 100, tối đa 3 số lẻ")
                // Refused before anything is written: the form is not saving,
                // and the database (whose statements run in order) holds no site.
                verify(!findChild(form, "save-project").busy)
                compare(TestSupport.scalar("SELECT count(*) FROM projects"), 0)
                compare(AppContext.sites.count, 0)
                form.sheet.close()
            }
        }

        // The two fields of a row: equal halves, the typing boxes on one line.
        function compareWeightRow(form, left, right) {
            const a = findChild(form, left)
            const b = findChild(form, right)
            waitForRendering(form)
            compare(a.width, b.width)
            verify(a.width > 0)
            compare(a.mapToItem(form, 0, 0).y, b.mapToItem(form, 0, 0).y)
        }

        function test_a_weight_message_keeps_the_row_even() {
            const form = openForm(null)
            setText(form, "weight-0", "100,5")
            save(form)
            compare(findChild(form, "weight-0-error").text, "Từ 0 đến 100, tối đa 3 số lẻ")
            verify(findChild(form, "weight-0-error").visible)
            compareWeightRow(form, "weight-0", "weight-1")
            compareWeightRow(form, "weight-2", "weight-3")
            // Corrected; the form stays open for the blank name, without the weight message.
            setText(form, "weight-0", "0,5")
            setText(form, "project-name", "")
            save(form)
            compare(findChild(form, "project-name-error").text, "Nhập tên công trình")
            verify(!findChild(form, "weight-0-error").visible)
            compareWeightRow(form, "weight-0", "weight-1")
            form.sheet.close()
        }

        // From the keyboard: Enter in the last field, or on the focused save button.
        function test_enter_saves_data() {
            return [
                { tag: "last field", key: "weight-3" },
                { tag: "save button", key: "primaryButtonControl" },
            ]
        }

        function test_enter_saves(data) {
            const form = openForm(null)
            setText(form, "project-name", "Kho " + data.tag)
            const target = findChild(form, data.key)
            target.forceActiveFocus(Qt.TabFocusReason)
            verify(target.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(AppContext.sites, "count", 1)
            compare(AppContext.sites.current.name, "Kho " + data.tag)
            tryVerify(() => findChild(root, "site-form") === null)
        }

        function test_blank_name_is_refused() {
            const form = openForm(null)
            setText(form, "project-name", "   ")
            save(form)
            compare(findChild(form, "project-name-error").text, "Nhập tên công trình")
            form.sheet.close()
        }

        function test_editing_a_site_deleted_meanwhile_keeps_the_form() {
            TestSupport.exec("INSERT INTO projects (id, name, location) VALUES (5, 'Cầu cảng', 'Vũng Tàu')")
            tryCompare(AppContext.sites, "count", 1)
            const form = openForm(AppContext.sites.current)
            compare(findChild(form, "project-name").text, "Cầu cảng")
            TestSupport.exec("DELETE FROM projects WHERE id = 5")
            setText(form, "project-name", "Cầu cảng mới")
            save(form)
            tryCompare(findChild(form, "site-form-error"), "text", "Bản ghi không còn tồn tại trong dự án này.")
            compare(findChild(form, "project-name").text, "Cầu cảng mới")
            form.sheet.close()
        }

        function test_deleting_the_selected_site_clears_the_selection() {
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'A'), (2, 'B')")
            tryCompare(AppContext.sites, "count", 2)
            AppContext.sites.select(1)
            Sites.deleteSite(AppContext.sites.current, root)
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null)
            compare(accept.text, "Xóa công trình")
            mouseClick(accept)
            tryCompare(AppContext.sites, "count", 1)
            tryCompare(AppContext.sites, "selectedId", undefined)
            compare(AppContext.sites.currentId, 2)
            compare(TestSupport.preference("projectId"), undefined)
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã xóa công trình.")
        }

        function test_require_a_site() {
            AppContext.sites.select(99) // a stale selection does not count as a site
            let ran = 0
            Sites.requireSite(() => ran++)
            let form = null
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            form.sheet.close()
            tryVerify(() => findChild(root, "site-form") === null)
            compare(ran, 0)

            Sites.requireSite(() => ran++)
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            setText(form, "project-name", "Nhà xưởng")
            save(form)
            tryCompare(AppContext.sites, "count", 1)
            tryVerify(() => ran === 1, 3000, "the action runs once the site exists")
            // With a Current site the action runs at once.
            Sites.requireSite(() => ran++)
            compare(ran, 2)
        }
    }
}
