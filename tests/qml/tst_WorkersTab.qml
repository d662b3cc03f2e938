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

// The workers tab and the worker form, driven through their element keys.
Item {
    id: root
    width: 900
    height: 900
    visible: true

    MessageBar { id: messageBar }

    Component {
        id: tabComponent
        WorkersTab { anchors.fill: parent; importPanel: Component { ImportPanel {} } }
    }

    TestCase {
        id: testCase
        name: "WorkersTab"
        when: windowShown

        function init() {
            // A sheet of the test before may still be closing.
            tryVerify(() => findChild(root, "worker-form") === null && findChild(root, "confirmAccept") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, role, phone, daily_rate, is_active) VALUES "
                             + "(1, 1, 'Dũng', 'Thợ hồ', NULL, 450000, 1), (2, 1, 'An', 'Phụ dụng cụ', '0901234567', 300000, 1), "
                             + "(3, 1, 'Bình', 'Thợ sắt', NULL, 350000, 0)")
            tryCompare(AppContext.sites, "count", 2)
            AppContext.sites.select(1)
        }

        function makeTab() {
            const tab = createTemporaryObject(tabComponent, root)
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (3)")
            return tab
        }

        function cardNames(tab) {
            const list = findChild(tab, "workers-list")
            const names = []
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Visible)
                const item = list.itemAtIndex(i)
                if (item)
                    names.push(item.worker.fullName)
            }
            return names
        }

        function test_heading_counts_and_order() {
            const tab = makeTab()
            compare(findChild(tab, "workers-active").text, "2 đang làm")
            compare(cardNames(tab), ["An", "Dũng", "Bình"])
        }

        function test_search_by_folded_name_role_and_phone_data() {
            return [
                { tag: "dung finds Dũng and dụng", query: "dung", names: ["An", "Dũng"] },
                { tag: "phone part", query: "1234", names: ["An"] },
                { tag: "no match", query: "xyz", names: [] },
            ]
        }

        function test_search_by_folded_name_role_and_phone(data) {
            const tab = makeTab()
            const search = findChild(tab, "workers-search")
            search.forceActiveFocus()
            keySequence("ctrl+a")
            for (const ch of data.query)
                keyClick(ch)
            tryCompare(findChild(tab, "workers-list"), "count", data.names.length)
            compare(cardNames(tab), data.names)
            if (data.names.length === 0)
                compare(findChild(tab, "workers-empty").title, "Không tìm thấy nhân công")
        }

        function test_typing_a_search_keeps_the_keyboard() {
            const tab = makeTab()
            const search = findChild(tab, "workers-search")
            search.forceActiveFocus()
            // "b" narrows the list to one worker; the letters after it still reach the field.
            for (const ch of "binh")
                keyClick(ch)
            compare(search.text, "binh")
            verify(search.activeFocus)
        }

        // The card's menu edits and deletes, and in a narrow window keeps 8 px from the window's edges.
        function test_the_card_menu_in_a_narrow_window() {
            const window = root.Window.window
            window.width = 420
            try {
                const tab = makeTab()
                waitForRendering(tab)
                const button = findChild(tab, "worker-menu-2")
                const menu = findChild(button, "optionsMenu")
                mouseClick(button)
                tryVerify(() => menu.opened)
                compare(menu.itemAt(0).text, "Sửa nhân công")
                compare(menu.itemAt(1).text, "Xóa nhân công")
                const left = menu.background.mapToItem(null, 0, 0).x
                verify(left >= 8, "left " + left)
                verify(left + menu.background.width <= window.width - 8, "right " + (left + menu.background.width))
                mouseClick(menu.itemAt(0))
                let form = null
                tryVerify(() => (form = findChild(root, "worker-form")) !== null)
                compare(findChild(form, "worker-name").text, "An")
                form.sheet.close()
                tryVerify(() => findChild(root, "worker-form") === null, 3000)
                mouseClick(button)
                tryVerify(() => menu.opened)
                mouseClick(menu.itemAt(1))
                let accept = null
                tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null)
                compare(findChild(root, "confirmTitle").text, "Xóa An?")
                mouseClick(findChild(root, "confirmCancel"))
            } finally {
                window.width = 900
            }
        }

        // Each key changes the list before the next is typed (down to one
        // card, to none, and back); the field keeps the keyboard throughout.
        function test_the_search_keeps_the_keyboard_while_the_list_changes() {
            const tab = makeTab()
            const list = findChild(tab, "workers-list")
            findChild(tab, "workers-search").forceActiveFocus()
            const steps = [
                { key: Qt.Key_B, count: 1, text: "b" },
                { key: Qt.Key_Backspace, count: 3, text: "" },
                { key: Qt.Key_X, count: 0, text: "x" },
                { key: Qt.Key_Backspace, count: 3, text: "" },
                { key: Qt.Key_A, count: 2, text: "a" },
                { key: Qt.Key_N, count: 1, text: "an" },
            ]
            for (const step of steps) {
                keyClick(step.key)
                tryCompare(list, "count", step.count)
                waitForRendering(tab)
                const search = findChild(tab, "workers-search")
                compare(search.text, step.text)
                verify(search.activeFocus, "after \"" + step.text + "\"")
            }
        }

        function test_switching_the_site_empties_the_search() {
            const tab = makeTab()
            findChild(tab, "workers-search").forceActiveFocus()
            keyClick("d")
            tryCompare(findChild(tab, "workers-list"), "count", 2)
            AppContext.sites.select(2)
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (0)")
            compare(findChild(tab, "workers-empty").title, "Chưa có nhân công")
            compare(findChild(tab, "workers-empty").text, "Nhập danh sách Excel hoặc thêm từng người vào Cầu cảng.")
            AppContext.sites.select(1)
            tryCompare(findChild(tab, "workers-list"), "count", 3)
            compare(findChild(tab, "workers-search").text, "")
        }

        function openAddForm(tab) {
            mouseClick(findChild(tab, "add-worker"))
            let form = null
            tryVerify(() => (form = findChild(root, "worker-form")) !== null)
            return form
        }

        function test_adding_a_worker_with_rate_texts_data() {
            return [
                { tag: "points", rate: "450.000", ok: true },
                { tag: "commas", rate: "450,000", ok: true },
                { tag: "spaces", rate: "450 000", ok: true },
                { tag: "dong", rate: "450000đ", ok: true },
                { tag: "VND", rate: "450000 VND", ok: true },
                { tag: "two decimals", rate: "450.00", ok: false },
                { tag: "fraction", rate: "45,5", ok: false },
            ]
        }

        function test_adding_a_worker_with_rate_texts(data) {
            const tab = makeTab()
            const form = openAddForm(tab)
            findChild(form, "worker-name").text = "Khang " + data.tag
            findChild(form, "worker-rate").text = data.rate
            mouseClick(findChild(form, "save-worker"))
            if (data.ok) {
                tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (4)")
                tryCompare(findChild(messageBar, "messageText"), "text", "Đã thêm nhân công.")
                const added = cardNames(tab).filter(n => n.startsWith("Khang"))
                compare(added.length, 1)
            } else {
                compare(findChild(form, "worker-rate-error").text, "Nhập số tiền nguyên, VD: 450.000")
                form.sheet.close()
            }
        }

        function test_enter_in_the_last_field_saves() {
            const tab = makeTab()
            const form = openAddForm(tab)
            findChild(form, "worker-name").text = "Khang"
            findChild(form, "worker-rate").text = "400000"
            const phone = findChild(form, "worker-phone")
            phone.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (4)")
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã thêm nhân công.")
        }

        function test_phone_check_in_the_form() {
            const tab = makeTab()
            const form = openAddForm(tab)
            findChild(form, "worker-name").text = "Khang"
            findChild(form, "worker-rate").text = "400000"
            findChild(form, "worker-phone").text = "0901 234"
            mouseClick(findChild(form, "save-worker"))
            compare(findChild(form, "worker-phone-error").text, "Số điện thoại cần từ 8 đến 15 chữ số")
            findChild(form, "worker-phone").text = "(090) 123-4567"
            mouseClick(findChild(form, "save-worker"))
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (4)")
        }

        function test_turning_off_working_retires_the_worker() {
            const tab = makeTab()
            const list = findChild(tab, "workers-list")
            mouseClick(list.itemAtIndex(1)) // Dũng
            let form = null
            tryVerify(() => (form = findChild(root, "worker-form")) !== null)
            compare(findChild(form, "worker-rate").text, "450000")
            const active = findChild(form, "worker-active")
            verify(active.checked)
            mouseClick(active)
            mouseClick(findChild(form, "save-worker"))
            tryCompare(findChild(tab, "workers-active"), "text", "1 đang làm")
            compare(cardNames(tab), ["An", "Bình", "Dũng"])
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã cập nhật nhân công.")
        }

        function test_editing_a_worker_deleted_meanwhile() {
            const tab = makeTab()
            mouseClick(findChild(tab, "workers-list").itemAtIndex(0)) // An
            let form = null
            tryVerify(() => (form = findChild(root, "worker-form")) !== null)
            TestSupport.exec("DELETE FROM workers WHERE id = 2")
            mouseClick(findChild(form, "save-worker"))
            tryCompare(findChild(form, "worker-form-error"), "text", "Bản ghi không còn tồn tại trong dự án này.")
            form.sheet.close()
        }

        function test_deleting_a_worker_after_confirming() {
            const tab = makeTab()
            tab.deleteWorker(findChild(tab, "workers-list").itemAtIndex(0).worker)
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null)
            compare(accept.text, "Xóa")
            mouseClick(accept)
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (2)")
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã xóa nhân công.")
        }
    }
}
