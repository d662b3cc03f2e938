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

// The import panel of the workers tab over workbooks that openpyxl writes and
// over our own template, with the file dialogs answered by the test.
Item {
    id: root
    width: 900
    height: 1400
    visible: true

    MessageBar { id: messageBar }

    // Every message the screens post.
    SignalSpy {
        id: said
        target: AppContext.messages
        signalName: "shown"
    }

    Component {
        id: tabComponent
        WorkersTab { anchors.fill: parent; importMode: true; importPanel: Component { ImportPanel {} } }
    }

    TestCase {
        id: testCase
        name: "WorkerImport"
        when: windowShown

        readonly property var header: ["Họ tên", "Vị trí", "Mức lương", "Số điện thoại"]
        property int made: 0

        function init() {
            tryVerify(() => findChild(root, "confirmAccept") === null, 3000)
            root.height = 1400
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            TestSupport.takeDialogCalls()
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, role, phone, daily_rate) VALUES "
                             + "(1, 1, 'Dũng', 'Thợ hồ', NULL, 450000)")
            tryCompare(AppContext.sites, "count", 2)
            AppContext.sites.select(1)
        }

        function makeTab() {
            const tab = createTemporaryObject(tabComponent, root)
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (1)")
            const panel = findChild(tab, "import-panel")
            tryVerify(() => panel.enabled)
            return tab
        }

        // A workbook of one sheet: the header, then the rows; answers its path.
        function workbook(rows, extra) {
            const job = Object.assign({ sheets: [{ title: "Nhân công", rows: [header].concat(rows) }] }, extra || {})
            const path = TestSupport.writeWorkbook(TestSupport.scratchFolder() + "/book" + (++made) + ".xlsx", job)
            verify(path.length > 0)
            return path
        }

        // Clicks an element once the layout has settled after the last change.
        function click(parent, name) {
            waitForRendering(root)
            const item = findChild(parent, name)
            verify(item !== null, name)
            mouseClick(item)
        }

        function choose(tab, path) {
            TestSupport.answerOpenDialog(path)
            click(tab, "import-choose")
            tryCompare(findChild(tab, "import-panel").model, "busy", false)
        }

        function rowTexts(tab, index) {
            const row = findChild(tab, "import-preview-row-" + index)
            verify(row !== null, "row " + index)
            return row.cells
        }

        function crew(count) {
            const rows = []
            for (let i = 1; i <= count; ++i)
                rows.push(["Người " + i, "Thợ phụ", 300000 + i, "09012345" + (10 + i)])
            return rows
        }

        function test_what_the_panel_shows_before_a_file() {
            const tab = makeTab()
            compare(findChild(tab, "import-file-name").text, "Danh sách Excel (.xlsx)")
            compare(findChild(tab, "import-choose").text, "Chọn tệp Excel")
            compare(findChild(tab, "import-template").text, "Tải file Excel mẫu")
            verify(!findChild(tab, "import-error").visible)
            verify(!findChild(tab, "import-valid").visible)
            verify(!findChild(tab, "import-preview").visible)
            verify(!AppContext.syncController.blocked)
        }

        // The result of a read file grows the list's header under the file
        // card; the card and the start of the result stay in view.
        function test_reading_a_file_keeps_the_top_in_view() {
            root.height = 700
            const tab = makeTab()
            const rows = crew(12)
            rows.splice(2, 0, [42, "", 1, ""])
            const card = findChild(tab, "import-file-name")
            waitForRendering(tab)
            const top = card.mapToItem(tab, 0, 0).y
            choose(tab, workbook(rows))
            waitForRendering(tab)
            compare(card.mapToItem(tab, 0, 0).y, top)
            const valid = findChild(tab, "import-valid")
            verify(valid.mapToItem(tab, 0, 0).y > top)
            verify(valid.mapToItem(tab, 0, 0).y + valid.height < tab.height)
        }

        function test_a_refused_or_cancelled_choice_changes_nothing_else() {
            const tab = makeTab()
            TestSupport.answerOpenDialog(TestSupport.scratchFolder() + "/danh-sach.csv")
            click(tab, "import-choose")
            tryCompare(findChild(tab, "import-error"), "text", "Hãy chọn tệp có đuôi .xlsx.")
            compare(findChild(tab, "import-file-name").text, "Danh sách Excel (.xlsx)")
            compare(TestSupport.takeDialogCalls(), ["open:xlsx"])

            click(tab, "import-choose")
            tryCompare(findChild(tab, "import-panel").model, "busy", false)
            compare(TestSupport.takeDialogCalls(), ["open:xlsx"])
            compare(findChild(tab, "import-file-name").text, "Danh sách Excel (.xlsx)")
            verify(!findChild(tab, "import-valid").visible)
            verify(!AppContext.syncController.blocked)
        }

        function test_valid_rows_and_problem_lines_with_the_preview_pages() {
            const tab = makeTab()
            const rows = crew(8)
            rows.splice(2, 0, [42, "", 1, ""])
            rows.push(["Lẻ", "", 450000.5, ""])
            const path = workbook(rows)
            choose(tab, path)

            compare(findChild(tab, "import-file-name").text, path.replace(/.*\//, ""))
            compare(findChild(tab, "import-choose").text, "Chọn tệp khác")
            compare(findChild(tab, "import-valid").text, "Hợp lệ: 8 nhân công")
            compare(findChild(tab, "import-problem-count").text, "2 lỗi")
            verify(findChild(tab, "import-fix-hint").visible)
            compare(findChild(tab, "import-fix-hint").text, "Sửa các dòng dưới đây rồi chọn lại tệp.")
            compare(findChild(tab, "import-problems").model,
                    ["Dòng 4 • họ tên không hợp lệ", "Dòng 11 • mức lương phải là số nguyên VNĐ không âm"])

            verify(findChild(tab, "import-preview").visible)
            compare(findChild(tab, "import-page").text, "1/2")
            compare(rowTexts(tab, 0), ["Người 1", "Thợ phụ", "300.001đ", "0901234511"])
            verify(findChild(tab, "import-preview-row-5") !== null)
            verify(findChild(tab, "import-preview-row-6") === null)
            verify(!findChild(tab, "import-previous").enabled)
            verify(findChild(tab, "import-next").enabled)
            click(tab, "import-next")
            compare(findChild(tab, "import-page").text, "2/2")
            compare(rowTexts(tab, 0)[0], "Người 7")
            verify(findChild(tab, "import-preview-row-2") === null)
            verify(!findChild(tab, "import-next").enabled)
            click(tab, "import-previous")
            compare(findChild(tab, "import-page").text, "1/2")

            compare(findChild(tab, "import-target").text, "Thêm vào Nhà kho")
            const save = findChild(tab, "import-save")
            verify(save.visible)
            verify(!save.enabled)
            compare(save.text, "Xác nhận & lưu vào dự án")
            // The loaded rows hold the sync controller until they are saved or replaced.
            verify(AppContext.syncController.blocked)
        }

        function test_a_file_of_bad_rows_shows_neither_the_preview_nor_the_button() {
            const tab = makeTab()
            choose(tab, workbook([["An", "", -1, ""], ["Bình", "", "=1+1", ""]]))
            compare(findChild(tab, "import-valid").text, "Hợp lệ: 0 nhân công")
            compare(findChild(tab, "import-problems").model,
                    ["Dòng 2 • mức lương phải là số nguyên VNĐ không âm",
                     "Dòng 3 • hãy thay công thức bằng giá trị, mức lương phải là số nguyên VNĐ không âm"])
            verify(!findChild(tab, "import-preview").visible)
            verify(!findChild(tab, "import-save").visible)

            choose(tab, workbook([["   ", " ", null, "  "]]))
            compare(findChild(tab, "import-problems").model, ["Chưa có dòng nhân công nào dưới tiêu đề."])
            verify(!findChild(tab, "import-preview").visible)
        }

        function test_files_that_cannot_be_read_keep_their_name_and_show_why_data() {
            const unreadable = "Không đọc được tệp. Hãy dùng tệp .xlsx theo mẫu, không đặt mật khẩu."
            const tooLarge = "Bảng tính quá lớn. Hãy tách thành các tệp nhỏ hơn."
            return [
                { tag: "not a zip", job: null, text: unreadable },
                { tag: "password-protected", job: { encrypted: true }, text: unreadable },
                { tag: "zip bomb", job: { zero_part: 64 * 1024 * 1024 }, text: tooLarge },
                { tag: "2001 parts", job: { filler_parts: 1992 }, text: tooLarge },
            ]
        }

        function test_files_that_cannot_be_read_keep_their_name_and_show_why(data) {
            const tab = makeTab()
            choose(tab, workbook([["An", "", 1, ""]]))
            verify(findChild(tab, "import-valid").visible)

            const path = TestSupport.scratchFolder() + "/hong-" + (++made) + ".xlsx"
            if (data.job === null) {
                TestSupport.writeFile(path, "Họ tên,Vị trí,Mức lương\nAn,Thợ,1\n")
            } else {
                const job = Object.assign({ sheets: [{ title: "A", rows: [header, ["An", "", 1, ""]] }] }, data.job)
                verify(TestSupport.writeWorkbook(path, job).length > 0)
            }
            choose(tab, path)
            compare(findChild(tab, "import-error").text, data.text)
            verify(findChild(tab, "import-error").visible)
            compare(findChild(tab, "import-file-name").text, path.replace(/.*\//, ""))
            verify(!findChild(tab, "import-valid").visible)
            verify(!AppContext.syncController.blocked)
        }

        function test_adding_the_rows_then_the_same_file_again_asks_about_duplicates() {
            const tab = makeTab()
            const path = workbook([["Hà", "Thợ phụ", 350000, "0987654321"], ["Khang", "", "450.000", ""]])
            choose(tab, path)
            click(tab, "import-save")
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã thêm 2 nhân công vào Nhà kho.")
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (3)")
            compare(findChild(tab, "import-file-name").text, "Danh sách Excel (.xlsx)")
            verify(!findChild(tab, "import-valid").visible)
            verify(!AppContext.syncController.blocked)

            choose(tab, path)
            click(tab, "import-save")
            let title = null
            tryVerify(() => (title = findChild(root, "confirmTitle")) !== null)
            compare(title.text, "Có 2 dòng có thể trùng")
            compare(findChild(root, "confirmText").text,
                    "Họ tên và số điện thoại đã xuất hiện trong tệp hoặc tại Nhà kho. Tiếp tục sẽ tạo thêm nhân công riêng.")
            compare(findChild(root, "confirmAccept").text, "Vẫn thêm")
            click(root, "confirmCancel")
            tryVerify(() => findChild(root, "confirmAccept") === null)
            tryCompare(findChild(tab, "import-panel").model, "busy", false)
            compare(findChild(tab, "import-valid").text, "Hợp lệ: 2 nhân công")
            compare(findChild(tab, "workers-heading").text, "Nhân công (3)")

            click(tab, "import-save")
            tryVerify(() => findChild(root, "confirmAccept") !== null)
            click(root, "confirmAccept")
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (5)")
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã thêm 2 nhân công vào Nhà kho.")
        }

        function test_rows_go_to_the_site_shown_when_saving() {
            const tab = makeTab()
            choose(tab, workbook([["An", "", 300000, ""]]))
            AppContext.sites.select(2)
            tryCompare(findChild(tab, "import-target"), "text", "Thêm vào Cầu cảng")
            compare(findChild(tab, "import-valid").text, "Hợp lệ: 1 nhân công")
            tryVerify(() => findChild(tab, "import-panel").enabled)
            click(tab, "import-save")
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã thêm 1 nhân công vào Cầu cảng.")
            tryCompare(findChild(tab, "workers-heading"), "text", "Nhân công (1)")
        }

        function test_the_template_is_saved_and_imports_as_its_examples() {
            const tab = makeTab()
            const target = TestSupport.scratchFolder() + "/Dorvanex-nhan-cong.xlsx"
            TestSupport.removeFile(target)
            TestSupport.answerSaveDialog(target)
            click(tab, "import-template")
            tryCompare(findChild(messageBar, "messageText"), "text", "Đã lưu mẫu Excel. Hãy thay hai dòng ví dụ trước khi nhập.")
            compare(TestSupport.takeDialogCalls(), ["save:Dorvanex-nhan-cong.xlsx:xlsx"])
            verify(TestSupport.fileExists(target))

            choose(tab, target)
            compare(findChild(tab, "import-valid").text, "Hợp lệ: 2 nhân công")
            verify(!findChild(tab, "import-problem-count").visible)
            compare(rowTexts(tab, 0), ["Đỗ Minh Khang", "Thợ chính", "450.000đ", "0901234567"])
            compare(rowTexts(tab, 1), ["Hồ Thu Hà", "Thợ phụ", "350.000đ", "0987654321"])
            verify(findChild(tab, "import-save").enabled)

            // A phone typed below the examples stays text.
            const filled = TestSupport.writeWorkbook(TestSupport.scratchFolder() + "/filled.xlsx",
                                                     { load: target, set: { A4: "Lê Văn Tư", C4: 400000, D4: "0912345678" } })
            choose(tab, filled)
            compare(rowTexts(tab, 2), ["Lê Văn Tư", "Công nhân", "400.000đ", "0912345678"])

            // Cancelled: nothing is said. The press starts the action at once
            // (it has asked for the file once the dialog call is there), and what
            // it says, it says before it stops being busy.
            messageBar.clearNow()
            said.clear()
            const importer = findChild(tab, "import-panel").model
            click(tab, "import-template")
            tryCompare(importer, "busy", false)
            compare(TestSupport.takeDialogCalls(), ["open:xlsx", "open:xlsx", "save:Dorvanex-nhan-cong.xlsx:xlsx"])
            verify(said.valid)
            compare(said.count, 0)
            compare(messageBar.text, "")
        }

        function test_one_action_at_a_time() {
            const tab = makeTab()
            const path = workbook(crew(3000))
            const importer = findChild(tab, "import-panel").model
            TestSupport.answerOpenDialog(path)
            // The read stays in progress until the pool is released.
            TestSupport.holdThreadPool()
            try {
                importer.chooseFile()
                verify(importer.busy)
                verify(AppContext.syncController.blocked)
                importer.chooseFile()
                importer.saveTemplate()
            } finally {
                TestSupport.releaseThreadPool()
            }
            tryCompare(importer, "busy", false, 10000)
            compare(TestSupport.takeDialogCalls(), ["open:xlsx"])
            compare(importer.validCount, 3000)
        }
    }
}
