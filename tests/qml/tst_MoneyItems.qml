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

// The money items screen and the money item form, driven through their
// element keys over the real database.
Item {
    id: root
    width: 900
    height: 900
    visible: true

    MessageBar { id: messageBar }

    Component {
        id: screenComponent
        MoneyItemsScreen { anchors.fill: parent }
    }

    TestCase {
        id: testCase
        name: "MoneyItems"
        when: windowShown

        function init() {
            // A sheet or dialog of the test before may still be closing.
            tryVerify(() => findChild(root, "adjustment-form") === null && findChild(root, "confirmAccept") === null
                      && findChild(root, "pickerConfirm") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            messageBar.clearNow()
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            // Nhà kho: An working, Bình left; Cầu cảng: nobody; Bến xe: Chi only.
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng'), (3, 'Bến xe')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, role, phone, daily_rate, is_active) VALUES "
                             + "(1, 1, 'An', 'Thợ hồ', NULL, 300000, 1), (2, 1, 'Bình', 'Thợ sắt', '0901234567', 350000, 0), "
                             + "(3, 3, 'Chi', 'Công nhân', NULL, 400000, 1)")
            TestSupport.exec("INSERT INTO adjustments (id, project_id, worker_id, date, type, amount, note) VALUES "
                             + "(1, 1, 1, '2025-03-05', 'ADVANCE', 500000, 'Ứng tiền xe'), "
                             + "(2, 1, 2, '2025-03-07', 'BONUS', 2500000, NULL)")
            tryCompare(AppContext.sites, "count", 3)
            AppContext.sites.select(1)
        }

        // Waits until the lists are there and the heading reads `heading`.
        function waitForHeading(screen, heading) {
            const header = findChild(screen, "money-items-heading")
            tryVerify(() => header.visible && header.title === heading, 5000, heading)
        }

        function makeScreen(heading) {
            const screen = createTemporaryObject(screenComponent, root)
            waitForHeading(screen, heading)
            return screen
        }

        function card(screen, id) {
            const list = findChild(screen, "money-items-list")
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Visible)
                const item = list.itemAtIndex(i)
                if (item && item.itemId === id)
                    return item
            }
            return null
        }

        function shownIds(screen) {
            const list = findChild(screen, "money-items-list")
            const ids = []
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Visible)
                ids.push(list.itemAtIndex(i).itemId)
            }
            return ids
        }

        function type(text) {
            for (const ch of text)
                keyClick(ch)
        }

        function openForm(screen, item) {
            if (item)
                mouseClick(item, 40, 20)
            else
                mouseClick(findChild(screen, "add-money-item"))
            let form = null
            tryVerify(() => (form = findChild(root, "adjustment-form")) !== null)
            return form
        }

        // Menus, drop-downs and the date picker show their entries in the
        // window's overlay, outside the object tree of the screen.
        function inOverlay(name, item) {
            if (item === undefined)
                item = root.Overlay.overlay
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = inOverlay(name, item.children[i])
                if (found)
                    return found
            }
            return null
        }

        function clickInOverlay(name) {
            let entry = null
            tryVerify(() => (entry = inOverlay(name)) !== null && entry.visible && entry.width > 0, 3000, name)
            mouseClick(entry)
            return entry
        }

        function chooseMenuEntry(screen, id, key) {
            mouseClick(findChild(card(screen, id), "money-item-menu-" + id))
            clickInOverlay(key)
        }

        function test_cards_show_signed_amounts_newest_first() {
            const screen = makeScreen("Lịch sử (2)")
            compare(findChild(screen, "money-items-title").text, "Tạm ứng & phụ cấp")
            compare(shownIds(screen), [2, 1])
            const advance = card(screen, 1)
            compare(findChild(advance, "money-item-worker").text, "An")
            compare(findChild(advance, "money-item-kind").text, "05/03/2025 • Tạm ứng")
            compare(findChild(advance, "money-item-note").text, "Ứng tiền xe")
            compare(findChild(advance, "money-item-amount").text, "\u2212500.000đ")
            compare(String(findChild(advance, "money-item-amount").color), "#c13542")
            const bonus = card(screen, 2)
            compare(findChild(bonus, "money-item-kind").text, "07/03/2025 • Thưởng / Phụ cấp")
            compare(findChild(bonus, "money-item-note").visible, false)
            compare(findChild(bonus, "money-item-amount").text, "+2.500.000đ")
            compare(String(findChild(bonus, "money-item-amount").color), "#08784a")
            verify(findChild(screen, "add-money-item").enabled)
        }

        function test_search_by_note_and_name_data() {
            return [
                { tag: "a word of the note, no diacritics", query: "tien XE", ids: [1] },
                { tag: "a name", query: "binh", ids: [2] },
                { tag: "nothing", query: "xyz", ids: [] },
            ]
        }

        function test_search_by_note_and_name(data) {
            const screen = makeScreen("Lịch sử (2)")
            findChild(screen, "money-items-search").forceActiveFocus()
            type(data.query)
            waitForHeading(screen, "Lịch sử (" + data.ids.length + ")")
            compare(shownIds(screen), data.ids)
            const empty = findChild(screen, "money-items-empty")
            compare(empty.visible, data.ids.length === 0)
            if (data.ids.length === 0) {
                compare(empty.title, "Không có kết quả")
                compare(empty.text, "Tạm ứng được trừ, thưởng và phụ cấp được cộng vào thực lĩnh.")
            }
        }

        function test_switching_the_site_clears_the_search() {
            const screen = makeScreen("Lịch sử (2)")
            findChild(screen, "money-items-search").forceActiveFocus()
            type("xe")
            waitForHeading(screen, "Lịch sử (1)")
            AppContext.sites.select(3)
            waitForHeading(screen, "Lịch sử (0)")
            compare(findChild(screen, "money-items-search").text, "")
            compare(findChild(screen, "money-items-empty").title, "Chưa có khoản tiền")
            AppContext.sites.select(1)
            waitForHeading(screen, "Lịch sử (2)")
            compare(findChild(screen, "money-items-search").text, "")
        }

        function test_a_site_without_workers_cannot_add() {
            AppContext.sites.select(2)
            const screen = createTemporaryObject(screenComponent, root)
            const empty = findChild(screen, "money-items-empty")
            tryCompare(empty, "visible", true)
            compare(empty.title, "Chưa có nhân công")
            compare(empty.text, "Thêm nhân công trước khi ghi tạm ứng hoặc phụ cấp.")
            compare(findChild(screen, "money-items-heading").visible, false)
            compare(findChild(screen, "money-items-search").visible, false)
            compare(findChild(screen, "add-money-item").enabled, false)
        }

        function test_the_only_worker_is_chosen_and_a_new_item_saved() {
            AppContext.sites.select(3)
            const screen = makeScreen("Lịch sử (0)")
            const form = openForm(screen, null)
            compare(findChild(form, "adjustment-form-title").title, "Thêm khoản tiền")
            compare(findChild(form, "adjustment-worker").currentText, "Chi • Công nhân")
            compare(findChild(form, "adjustment-type-advance").selected, true)
            compare(findChild(form, "adjustment-amount").text, "")
            compare(findChild(form, "adjustment-note").text, "")
            compare(findChild(form, "adjustment-date").text, "Ngày " + Format.shortDate(new Date()))
            findChild(form, "adjustment-amount").text = "450.000"
            mouseClick(findChild(form, "save-adjustment"))
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã lưu khoản tiền.")
            waitForHeading(screen, "Lịch sử (1)")
            const added = findChild(screen, "money-items-list").itemAtIndex(0)
            compare(findChild(added, "money-item-amount").text, "\u2212450.000đ")
            compare(findChild(added, "money-item-worker").text, "Chi")
        }

        // In the note, the form's last field, Shift+Enter starts a line and Enter saves.
        function test_enter_in_the_note_saves() {
            AppContext.sites.select(3)
            const screen = makeScreen("Lịch sử (0)")
            const form = openForm(screen, null)
            findChild(form, "adjustment-amount").text = "120000"
            const note = findChild(form, "adjustment-note")
            note.forceActiveFocus(Qt.TabFocusReason)
            keyClick("a")
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            keyClick("b")
            compare(note.text, "a\nb")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã lưu khoản tiền.")
            waitForHeading(screen, "Lịch sử (1)")
            compare(TestSupport.scalar("SELECT note FROM adjustments WHERE project_id = 3"), "a\nb")
        }

        function test_the_form_checks_worker_and_amount() {
            const screen = makeScreen("Lịch sử (2)")
            const form = openForm(screen, null)
            const worker = findChild(form, "adjustment-worker")
            compare(worker.currentIndex, -1)
            findChild(form, "adjustment-amount").text = "0"
            mouseClick(findChild(form, "save-adjustment"))
            compare(findChild(form, "adjustment-worker-error").text, "Chọn nhân công")
            compare(findChild(form, "adjustment-amount-error").text, "Nhập số tiền nguyên lớn hơn 0")
            // The worker who left is listed and can be chosen.
            compare(worker.count, 2)
            mouseClick(worker)
            compare(clickInOverlay("adjustment-worker-2").contentItem.text, "Bình • 0901234567 (đã nghỉ)")
            tryCompare(worker, "currentIndex", 1)
            mouseClick(findChild(form, "adjustment-type-bonus"))
            findChild(form, "adjustment-amount").text = "300000"
            mouseClick(findChild(form, "save-adjustment"))
            waitForHeading(screen, "Lịch sử (3)")
        }

        function test_editing_keeps_the_item_and_changes_it_in_place() {
            const screen = makeScreen("Lịch sử (2)")
            const form = openForm(screen, card(screen, 2))
            compare(findChild(form, "adjustment-form-title").title, "Sửa khoản tiền")
            compare(findChild(form, "adjustment-amount").text, "2500000")
            compare(findChild(form, "adjustment-worker").currentText, "Bình • 0901234567 (đã nghỉ)")
            compare(findChild(form, "adjustment-type-bonus").selected, true)
            compare(findChild(form, "adjustment-date").text, "Ngày 07/03/2025")

            // A new day through the picker.
            mouseClick(findChild(form, "adjustment-date"))
            clickInOverlay("pickerDay_18")
            clickInOverlay("pickerConfirm")
            tryCompare(findChild(form, "adjustment-date"), "text", "Ngày 18/03/2025")

            mouseClick(findChild(form, "adjustment-type-advance"))
            findChild(form, "adjustment-amount").text = "2.000.000"
            findChild(form, "adjustment-note").text = "   "
            mouseClick(findChild(form, "save-adjustment"))
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã lưu khoản tiền.")
            tryVerify(() => card(screen, 2) && findChild(card(screen, 2), "money-item-amount").text === "\u22122.000.000đ")
            compare(shownIds(screen), [2, 1])
            compare(findChild(card(screen, 2), "money-item-kind").text, "18/03/2025 • Tạm ứng")
            compare(findChild(card(screen, 2), "money-item-note").visible, false)
        }

        function test_deleting_after_confirming() {
            const screen = makeScreen("Lịch sử (2)")
            chooseMenuEntry(screen, 1, "money-item-delete")
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null)
            compare(findChild(root, "confirmTitle").text, "Xóa khoản tiền?")
            compare(findChild(root, "confirmText").text, "Xóa 500.000đ ngày 05/03/2025 và tính lại thực lĩnh.")
            compare(accept.text, "Xóa")
            mouseClick(accept)
            waitForHeading(screen, "Lịch sử (1)")
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã xóa khoản tiền.")
            compare(shownIds(screen), [2])
        }

        function test_a_delete_that_finds_no_row() {
            const screen = makeScreen("Lịch sử (2)")
            chooseMenuEntry(screen, 1, "money-item-delete")
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null)
            // Deleted elsewhere while the question is open.
            TestSupport.exec("DELETE FROM adjustments WHERE id = 1")
            mouseClick(accept)
            tryCompare(findChild(messageBar, "messageText"), "text", "Bản ghi không còn tồn tại trong dự án này.")
            waitForHeading(screen, "Lịch sử (1)")
        }

        function test_the_note_keeps_at_most_400_characters() {
            const screen = makeScreen("Lịch sử (2)")
            const form = openForm(screen, null)
            const note = findChild(form, "adjustment-note")
            note.text = "a".repeat(450)
            compare(note.text.length, 400)
            form.sheet.close()
        }

        function test_a_failed_list_shows_the_error_view_and_retries() {
            // The items cannot be read while their table is away.
            TestSupport.exec("ALTER TABLE adjustments RENAME TO adjustments_away")
            const screen = createTemporaryObject(screenComponent, root)
            const error = findChild(screen, "money-items-error")
            tryCompare(error, "visible", true)
            compare(error.title, "Không đọc được dữ liệu")
            compare(findChild(screen, "money-items-heading").visible, false)
            // Workers are there, so adding stays possible.
            compare(findChild(screen, "add-money-item").enabled, true)
            TestSupport.exec("ALTER TABLE adjustments_away RENAME TO adjustments")
            mouseClick(findChild(error, "emptyAction"))
            waitForHeading(screen, "Lịch sử (2)")
            compare(error.visible, false)
        }

        function test_the_menu_edits_too() {
            const screen = makeScreen("Lịch sử (2)")
            chooseMenuEntry(screen, 1, "money-item-edit")
            let form = null
            tryVerify(() => (form = findChild(root, "adjustment-form")) !== null)
            compare(findChild(form, "adjustment-amount").text, "500000")
            compare(findChild(form, "adjustment-note").text, "Ứng tiền xe")
            form.sheet.close()
        }
    }
}
