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

// The attendance day screen, driven through its element keys.
Item {
    id: root
    width: 900
    height: 1000
    visible: true

    MessageBar { id: messageBar }

    Component {
        id: screenComponent
        AttendanceDayScreen { anchors.fill: parent }
    }
    Component {
        id: textFieldComponent
        DxTextField { label: "Tên" }
    }
    Component {
        id: shellComponent
        HomeShell { anchors.fill: parent }
    }

    TestCase {
        id: testCase
        name: "AttendanceDay"
        when: windowShown

        function init() {
            tryVerify(() => findChild(root, "leave-dialog") === null && findChild(root, "note-editor") === null
                      && findChild(root, "confirmAccept") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            root.Window.window.width = 900
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, role, daily_rate, is_active) VALUES "
                             + "(1, 1, 'Nguyễn Văn An', 'Thợ xây', 300000, 1), (2, 1, 'Trần Bình', 'Phụ hồ', 250000, 1), "
                             + "(3, 1, 'Lê Đức Cường', 'Thợ sắt', 350000, 1), (4, 1, 'Phạm Dũng', 'Thợ hồ', 300000, 0), "
                             + "(5, 2, 'Hoàng Em', 'Phụ hồ', 250000, 0)")
            tryCompare(AppContext.sites, "count", 2)
            AppContext.sites.select(1)
            tryCompare(AppContext.sites, "currentId", 1)
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, root)
            tryCompare(screen.model, "status", LoadStatus.Ready)
            tryVerify(() => findChild(screen, "shift-1-Sáng") !== null)
            return screen
        }

        function saveButton(screen) { return findChild(screen, "save-attendance") }
        // The day's elements are made again when another day has loaded: wait for them.
        function element(screen, key) {
            let item = null
            tryVerify(() => screen.model.status === LoadStatus.Ready && (item = findChild(screen, key)) !== null)
            return item
        }
        function statusText(screen) { return findChild(screen, "day-status").text }

        function test_marking_and_saving_a_day() {
            const screen = makeScreen()
            compare(statusText(screen), "Chưa chấm ngày này")
            verify(!findChild(screen, "clear-day").visible)
            compare(saveButton(screen).text, "LƯU CHẤM CÔNG (0/3)")
            compare(findChild(screen, "count-Sáng").text, "Sáng: 0/3")

            const morning = findChild(screen, "shift-1-Sáng")
            compare(morning.Accessible.name, "Sáng, Nguyễn Văn An")
            compare(morning.Accessible.checked, false)
            mouseClick(morning)
            compare(morning.on, true)
            compare(morning.Accessible.checked, true)
            mouseClick(findChild(screen, "shift-1-Tối"))
            compare(statusText(screen), "Có thay đổi chưa lưu")
            compare(saveButton(screen).text, "LƯU CHẤM CÔNG (1/3)")
            compare(findChild(screen, "count-Tối").text, "Tối: 1/3")
            const card = findChild(screen, "attendance-card-1")
            compare(findChild(card, "day-units").text, Format.numberText(1.25) + " công")
            compare(findChild(card, "day-money").text, Format.moneyText(375000))
            verify(!findChild(card, "absent-chip").visible)
            verify(findChild(findChild(screen, "attendance-card-2"), "absent-chip").visible)

            mouseClick(saveButton(screen))
            tryCompare(messageBar, "text", "Đã lưu chấm công ngày " + screen.model.shownDateText + ".")
            tryCompare(findChild(screen, "day-status"), "text", "Đã lưu ngày này")
            verify(findChild(screen, "clear-day").visible)
            compare(findChild(screen, "shift-1-Sáng").on, true)
            compare(findChild(screen, "day-title").text, "Hôm nay")
        }

        // "Bỏ chấm cả ngày" appears in the list's header once the day is
        // saved; what was on screen stays where it was.
        function test_saving_keeps_the_screen_where_it_was() {
            root.Window.window.width = 600
            const screen = makeScreen()
            const dateBar = findChild(screen, "date-bar")
            mouseClick(findChild(screen, "shift-1-Sáng"))
            waitForRendering(screen)
            const top = dateBar.mapToItem(screen, 0, 0).y
            mouseClick(saveButton(screen))
            tryVerify(() => findChild(screen, "clear-day").visible)
            waitForRendering(screen)
            compare(dateBar.mapToItem(screen, 0, 0).y, top)
        }

        function test_typing_a_search_keeps_the_keyboard() {
            const screen = makeScreen()
            const search = findChild(screen, "attendance-search")
            search.forceActiveFocus()
            // "n" alone matches two workers, "ng" one: every letter must reach the field.
            for (const ch of "nguyen")
                keyClick(ch)
            compare(search.text, "nguyen")
            tryCompare(screen.model, "shownCount", 1)
            verify(search.activeFocus)
        }

        function test_mark_all_reaches_workers_hidden_by_the_search() {
            const screen = makeScreen()
            mouseClick(findChild(screen, "shift-3-Tối"))
            const search = findChild(screen, "attendance-search")
            search.forceActiveFocus()
            for (const ch of "binh")
                keyClick(ch)
            tryCompare(screen.model, "shownCount", 1)
            mouseClick(findChild(screen, "mark-all"))
            compare(saveButton(screen).text, "LƯU CHẤM CÔNG (3/3)")
            compare(findChild(screen, "count-Sáng").text, "Sáng: 3/3")
            compare(findChild(screen, "count-Chiều").text, "Chiều: 3/3")
            compare(findChild(screen, "count-Tối").text, "Tối: 1/3")
        }

        function test_empty_views_data() {
            return [
                { tag: "search finds nobody", site: 1, query: "xyz", title: "Không có kết quả",
                  text: "Hãy kiểm tra lại tên nhân công.", button: "", bar: true },
                { tag: "nobody active", site: 2, query: "", title: "Chưa có người đang làm",
                  text: "Thêm nhân công hoặc chuyển trạng thái sang đang làm việc.", button: "Mở nhân viên", bar: false },
            ]
        }

        function test_empty_views(data) {
            AppContext.sites.select(data.site)
            const screen = createTemporaryObject(screenComponent, root)
            tryCompare(screen.model, "status", LoadStatus.Ready)
            if (data.query.length > 0) {
                findChild(screen, "attendance-search").forceActiveFocus()
                for (const ch of data.query)
                    keyClick(ch)
            }
            const empty = findChild(screen, "attendance-empty")
            tryCompare(empty, "visible", true)
            compare(empty.title, data.title)
            compare(empty.text, data.text)
            compare(empty.buttonLabel, data.button)
            compare(saveButton(screen) !== null && saveButton(screen).visible, data.bar)
            compare(findChild(screen, "mark-all").visible, data.bar)
        }

        // The typed text and the hint start where every text field's do,
        // clear of the rounded border.
        function test_the_note_field_keeps_the_inner_space_of_the_text_fields() {
            const screen = makeScreen()
            const other = createTemporaryObject(textFieldComponent, root).field
            mouseClick(findChild(screen, "note-3"))
            let editor = null
            tryVerify(() => (editor = findChild(root, "note-editor")) !== null && editor.opened)
            const field = findChild(editor, "note-field")
            for (const side of ["leftPadding", "rightPadding", "topPadding", "bottomPadding"])
                compare(field[side], other[side], side)
            verify(field.leftPadding >= field.background.radius)
            mouseClick(findChild(editor, "note-cancel"))
            tryVerify(() => findChild(root, "note-editor") === null)
        }

        function test_enter_saves_the_note() {
            const screen = makeScreen()
            mouseClick(findChild(screen, "note-3"))
            let editor = null
            tryVerify(() => (editor = findChild(root, "note-editor")) !== null && editor.opened)
            tryVerify(() => findChild(editor, "note-field").activeFocus)
            for (const ch of "Om")
                keyClick(ch)
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(root, "note-editor") === null)
            tryCompare(findChild(findChild(screen, "attendance-card-3"), "note-text"), "text", "Om")
        }

        function test_note_editor() {
            const screen = makeScreen()
            mouseClick(findChild(screen, "note-3"))
            let editor = null
            tryVerify(() => (editor = findChild(root, "note-editor")) !== null && editor.opened)
            compare(editor.title, "Ghi chú • Lê Đức Cường")
            const field = findChild(editor, "note-field")
            tryCompare(field, "activeFocus", true)
            for (const ch of "Nghi chieu")
                keyClick(ch)
            compare(findChild(editor, "note-counter").text, "10/200")
            field.text = "x".repeat(250)
            compare(field.text.length, 200)
            field.text = "  Nghỉ chiều có phép  "
            mouseClick(findChild(editor, "note-save"))
            tryCompare(findChild(findChild(screen, "attendance-card-3"), "note-text"), "text", "Nghỉ chiều có phép")
            compare(statusText(screen), "Có thay đổi chưa lưu")

            // "Hủy" changes nothing; an emptied field removes the note.
            mouseClick(findChild(screen, "note-3"))
            tryVerify(() => (editor = findChild(root, "note-editor")) !== null && editor.opened)
            findChild(editor, "note-field").text = ""
            mouseClick(findChild(editor, "note-cancel"))
            tryVerify(() => findChild(root, "note-editor") === null)
            compare(findChild(findChild(screen, "attendance-card-3"), "note-text").text, "Nghỉ chiều có phép")
            mouseClick(findChild(screen, "note-3"))
            tryVerify(() => (editor = findChild(root, "note-editor")) !== null && editor.opened)
            findChild(editor, "note-field").text = ""
            mouseClick(findChild(editor, "note-save"))
            tryCompare(findChild(findChild(screen, "attendance-card-3"), "note-text"), "text", "Thêm ghi chú")
        }

        function leaveDialog() {
            let dialog = null
            tryVerify(() => (dialog = findChild(root, "leave-dialog")) !== null && dialog.opened)
            return dialog
        }

        function test_leave_dialog_on_a_date_change() {
            const screen = makeScreen()
            const shown = screen.model.shownDateText
            mouseClick(findChild(screen, "shift-1-Sáng"))
            mouseClick(element(screen, "day-previous"))
            let dialog = leaveDialog()
            compare(dialog.title, "Chưa lưu chấm công")
            compare(findChild(dialog, "leave-text").text, "Lưu thay đổi ngày " + shown + " trước khi chuyển?")
            mouseClick(findChild(dialog, "leave-back"))
            tryVerify(() => findChild(root, "leave-dialog") === null)
            compare(screen.model.shownDateText, shown)
            compare(findChild(screen, "shift-1-Sáng").on, true)

            mouseClick(element(screen, "day-previous"))
            mouseClick(findChild(leaveDialog(), "leave-discard"))
            tryVerify(() => screen.model.shownDateText !== shown)
            tryCompare(screen.model, "status", LoadStatus.Ready)
            compare(element(screen, "day-title").text, Format.weekdayName(new Date(new Date().setDate(new Date().getDate() - 1))))
            mouseClick(element(screen, "day-next"))
            tryCompare(screen.model, "shownDateText", shown)
            tryCompare(screen.model, "status", LoadStatus.Ready)
            tryVerify(() => findChild(screen, "shift-1-Sáng") !== null)
            compare(findChild(screen, "shift-1-Sáng").on, false)
            compare(statusText(screen), "Chưa chấm ngày này")
        }

        function test_answering_save_writes_before_moving() {
            const screen = makeScreen()
            const shown = screen.model.shownDateText
            mouseClick(findChild(screen, "shift-2-Chiều"))
            mouseClick(element(screen, "day-next"))
            mouseClick(findChild(leaveDialog(), "leave-save"))
            tryVerify(() => screen.model.shownDateText !== shown)
            compare(messageBar.text, "Đã lưu chấm công ngày " + shown + ".")
            mouseClick(element(screen, "day-previous"))
            tryCompare(screen.model, "shownDateText", shown)
            tryVerify(() => findChild(screen, "shift-2-Chiều") !== null && findChild(screen, "shift-2-Chiều").on)
        }

        function test_previous_day_crosses_into_a_leap_day() {
            const screen = makeScreen()
            screen.model.showDate("2024-03-01")
            tryVerify(() => findChild(screen, "day-subtitle") !== null && findChild(screen, "day-subtitle").text === "01/03/2024")
            mouseClick(element(screen, "day-previous"))
            tryVerify(() => findChild(screen, "day-subtitle") !== null && findChild(screen, "day-subtitle").text === "29/02/2024")
            compare(element(screen, "day-title").text, "Thứ Năm")
        }

        // The picker opens on the shown day and moves the screen to the day chosen.
        function test_picking_a_date_starts_from_the_shown_day() {
            const screen = makeScreen()
            screen.model.showDate("2024-02-29")
            tryCompare(screen.model, "shownDateKey", "2024-02-29")
            const picker = screen.pickDate()
            tryCompare(picker, "opened", true)
            compare(findChild(picker.header, "pickerSelectedDate").text, "Thứ Năm, 29 tháng 2, 2024")
            mouseClick(findChild(picker.contentItem, "pickerDay_3"))
            mouseClick(findChild(picker.footer, "pickerConfirm"))
            tryCompare(screen.model, "shownDateKey", "2024-02-03")
        }

        function test_clear_a_day() {
            const screen = makeScreen()
            mouseClick(findChild(screen, "shift-1-Sáng"))
            mouseClick(saveButton(screen))
            tryCompare(findChild(screen, "day-status"), "text", "Đã lưu ngày này")
            mouseClick(findChild(screen, "shift-2-Sáng"))
            mouseClick(findChild(screen, "clear-day"))
            let title = null
            tryVerify(() => (title = findChild(root, "confirmTitle")) !== null)
            compare(title.text, "Bỏ chấm cả ngày?")
            compare(findChild(root, "confirmText").text, "Xóa tất cả ca và ghi chú ngày " + screen.model.shownDateText
                    + " của công trình này. Ngày đó sẽ không còn tính là một ngày chấm công.")
            compare(findChild(root, "confirmAccept").text, "Bỏ chấm")
            mouseClick(findChild(root, "confirmAccept"))
            tryCompare(messageBar, "text", "Đã bỏ chấm ngày " + screen.model.shownDateText + ".")
            tryCompare(findChild(screen, "day-status"), "text", "Chưa chấm ngày này")
            tryVerify(() => findChild(screen, "shift-1-Sáng") !== null)
            compare(findChild(screen, "shift-1-Sáng").on, false)
            compare(findChild(screen, "shift-2-Sáng").on, false)
        }

        function test_two_columns_only_above_950_data() {
            return [ { tag: "951", width: 951, sameRow: true }, { tag: "950", width: 950, sameRow: false } ]
        }

        function test_two_columns_only_above_950(data) {
            root.Window.window.width = data.width
            const screen = makeScreen()
            compare(screen.columns, data.sameRow ? 2 : 1)
            // In list order: Cường, An, Bình.
            const first = findChild(screen, "attendance-card-3")
            const second = findChild(screen, "attendance-card-1")
            const third = findChild(screen, "attendance-card-2")
            const y = item => item.mapToItem(screen, 0, 0).y
            compare(y(first) === y(second), data.sameRow)
            // Three cards in two columns: the third starts the second row alone.
            verify(y(third) > y(first))
            root.Window.window.width = 900
        }

        function test_site_switch_and_tab_switch_ask_first() {
            const shell = createTemporaryObject(shellComponent, root)
            shell.switchTab(HomeShell.Tab.Attendance)
            let screen = null
            tryVerify(() => (screen = findChild(shell, "attendance-screen")) !== null)
            tryVerify(() => findChild(screen, "shift-1-Sáng") !== null)
            mouseClick(findChild(screen, "shift-1-Sáng"))

            // Another site: "Quay lại" keeps the site.
            findChild(screen, "site-switcher").requestSwitch(2)
            mouseClick(findChild(leaveDialog(), "leave-back"))
            tryVerify(() => findChild(root, "leave-dialog") === null)
            compare(AppContext.sites.currentId, 1)

            // Another tab: "Quay lại" keeps the tab and the marks.
            shell.switchTab(HomeShell.Tab.Workers)
            mouseClick(findChild(leaveDialog(), "leave-back"))
            tryVerify(() => findChild(root, "leave-dialog") === null)
            compare(shell.tab, HomeShell.Tab.Attendance)
            compare(findChild(screen, "shift-1-Sáng").on, true)

            // "Bỏ thay đổi" leaves; the unsaved mark is gone on return.
            shell.switchTab(HomeShell.Tab.Workers)
            mouseClick(findChild(leaveDialog(), "leave-discard"))
            tryCompare(shell, "tab", 2)
            verify(!AppContext.syncController.blocked)
            shell.switchTab(HomeShell.Tab.Attendance)
            tryVerify(() => (screen = findChild(shell, "attendance-screen")) !== null)
            tryVerify(() => findChild(screen, "shift-1-Sáng") !== null)
            compare(findChild(screen, "shift-1-Sáng").on, false)
        }
    }
}
