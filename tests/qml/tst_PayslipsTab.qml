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

// The payslips tab and the preview it opens, over the real database, with
// the dialogs, the printer and the share service answered by the test.
Item {
    id: root
    width: 700
    height: 1000
    visible: true

    Component {
        id: tabComponent
        PayslipsTab {}
    }

    Component {
        id: navigatorComponent
        StackView {
            anchors.fill: parent
        }
    }

    Component {
        id: barComponent
        ExportBar {}
    }

    MessageBar { id: messageBar }

    SignalSpy {
        id: openWorkersSpy
        signalName: "openWorkers"
    }

    // Every message the screens post.
    SignalSpy {
        id: said
        target: AppContext.messages
        signalName: "shown"
    }

    TestCase {
        id: testCase
        name: "PayslipsTab"
        when: windowShown

        property var navigator: null
        property var tab: null
        readonly property date today: new Date()
        readonly property string monthStart: Format.dateKey(new Date(today.getFullYear(), today.getMonth(), 1))
        readonly property string monthEnd: Format.dateKey(new Date(today.getFullYear(), today.getMonth() + 1, 0))

        function dayOfMonth(day) {
            return Format.dateKey(new Date(today.getFullYear(), today.getMonth(), day))
        }

        function init() {
            tryVerify(() => findChild(root, "payslip-preview") === null && findChild(root, "date-range-picker") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            root.height = 1000
            messageBar.clearNow()
            TestSupport.takeDialogCalls()
            TestSupport.takePrintCalls()
            TestSupport.takeRenderCalls()
            TestSupport.takeShareCalls()
            TestSupport.failNextRenders(0)
            TestSupport.holdPrints(false)
            TestSupport.setShareAvailable(false)
            TestSupport.clearSites()
            // The sites list has seen the removal before the site comes again,
            // so the count below is this test's site and not the last one's.
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, role, daily_rate, is_active) VALUES "
                             + "(11, 1, 'An', 'Thợ hồ', 300000, 1), (12, 1, 'Bình', 'Phụ hồ', 250000, 1), "
                             + "(13, 1, 'Cường', 'Thợ sắt', 200000, 0)")
            // An: two full days; Bình: one morning; Cường (gone): a bonus only.
            TestSupport.exec("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening) VALUES "
                             + "(1, 11, '" + dayOfMonth(1) + "', 1, 1, 0), (1, 11, '" + dayOfMonth(2) + "', 1, 1, 0), "
                             + "(1, 12, '" + dayOfMonth(2) + "', 1, 0, 0)")
            TestSupport.exec("INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES "
                             + "(1, 11, '" + dayOfMonth(2) + "', 'ADVANCE', 100000), "
                             + "(1, 13, '" + dayOfMonth(1) + "', 'BONUS', 50000)")
            tryCompare(AppContext.sites, "count", 1)
            navigator = createTemporaryObject(navigatorComponent, root)
            tab = navigator.push(tabComponent, {})
            tab.navigator = navigator
            openWorkersSpy.target = tab
            openWorkersSpy.clear()
        }

        function part(name) {
            const found = findChild(tab, name)
            verify(found, name)
            return found
        }

        function waitForRows(count) {
            tryVerify(() => findChild(tab, "pay-select-all") !== null && findChild(tab, "pay-select-all").visible, 5000)
            tryVerify(() => findChild(tab, "pay-select-all").text.endsWith("/" + count + ")"), 5000)
            // The rows may have just come: the list and its header place
            // their parts when next polished, and presses go where they are.
            verify(waitForItemPolished(findChild(tab, "pay-select-all").parent))
            // The export bar comes with the rows and takes the list's height.
            verify(waitForItemPolished(findChild(tab, "pay-list").parent))
            verify(waitForItemPolished(findChild(tab, "pay-list")))
        }

        // A row's part once the list has made the row (the list makes its
        // rows' delegates when it next lays itself out).
        function rowPart(name) {
            tryVerify(() => findChild(tab, name) !== null, 5000, name)
            verify(waitForItemPolished(findChild(tab, "pay-list")))
            return findChild(tab, name)
        }

        // A part of the open period picker.
        function pickerPart(name) {
            const dialog = findChild(root, "date-range-picker")
            verify(dialog, "date-range-picker")
            const found = findChild(dialog.contentItem, name) || findChild(dialog.footer, name)
                          || findChild(dialog.header, name)
            verify(found, name)
            return found
        }

        function openPreview(button) {
            mouseClick(button)
            let preview = null
            tryVerify(() => (preview = findChild(navigator, "payslip-preview")) !== null && navigator.currentItem === preview, 10000)
            // The navigator takes no presses while its page moves in.
            tryCompare(navigator, "busy", false)
            return preview
        }

        function previewPart(preview, name) {
            const found = findChild(preview, name)
            verify(found, name)
            return found
        }

        // Presses an action of the preview and waits until it has ended: its
        // buttons go off while it runs and come back after.
        function pressAndWaitForTheEnd(button) {
            let changes = 0
            const count = () => ++changes
            button.enabledChanged.connect(count)
            try {
                mouseClick(button)
                tryVerify(() => changes >= 2 && button.enabled, 10000, "the action ran and ended")
            } finally {
                button.enabledChanged.disconnect(count)
            }
        }

        function closePreview(preview) {
            mouseClick(previewPart(preview, "preview-back"))
            tryVerify(() => findChild(navigator, "payslip-preview") === null)
            tryCompare(part("payroll-export-pdf"), "enabled", true)
        }

        function test_first_display_selects_everyone() {
            waitForRows(3)
            const all = part("pay-select-all")
            compare(all.text, "Chọn tất cả (3/3)")
            compare(all.checkState, Qt.Checked)
            // The bar takes its width from the page once the layout has settled.
            tryCompare(part("pay-selected-count"), "text", "Đã chọn 3 người")
            compare(part("pay-period").text, "Kỳ lương  " + Format.shortDate(new Date(today.getFullYear(), today.getMonth(), 1))
                    + " - " + Format.shortDate(new Date(today.getFullYear(), today.getMonth() + 1, 0)))
            verify(!part("pay-this-month").visible)
            verify(!part("pay-no-marked-days").visible)
            for (const id of [11, 12, 13])
                verify(findChild(tab, "pay-" + id), "pay-" + id)
            // Totals over everyone: An 2 units at 300,000, Bình 0.5 at 250,000.
            compare(findChild(part("pay-total-pay"), "tileValue").text, "725.000đ")
            compare(findChild(part("pay-total-units"), "tileValue").text, "2,5")
            compare(findChild(part("pay-total-advances"), "tileValue").text, "100.000đ")
            compare(findChild(part("pay-total-net"), "tileValue").text, "675.000đ")
            compare(part("pay-summary-line").text, "2 ngày đã chấm  •  Thưởng, phụ cấp 50.000đ")
            const an = part("pay-11")
            compare(findChild(an, "pay-units").text, "2 công")
            compare(findChild(an, "pay-wage").text, "600.000đ")
            compare(findChild(an, "pay-advances").text, "100.000đ")
            compare(findChild(an, "pay-net").text, "500.000đ")
            compare(findChild(part("pay-13"), "pay-subtitle").text, "Thợ sắt • Đã nghỉ")
            verify(part("payroll-export-pdf").enabled)
        }

        function test_select_all_and_single_toggles() {
            waitForRows(3)
            const all = part("pay-select-all")
            mouseClick(rowPart("pay-toggle-12"))
            compare(all.checkState, Qt.PartiallyChecked)
            compare(all.text, "Chọn tất cả (2/3)")
            compare(findChild(tab, "pay-check-12").checkState, Qt.Unchecked)
            // Partly selected: everyone in.
            mouseClick(all)
            compare(all.checkState, Qt.Checked)
            compare(all.text, "Chọn tất cả (3/3)")
            // All selected: everyone out, nothing to export.
            mouseClick(all)
            compare(all.checkState, Qt.Unchecked)
            compare(all.text, "Chọn tất cả (0/3)")
            compare(part("pay-selected-count").text, "Đã chọn 0 người")
            verify(!part("payroll-export-pdf").enabled)
            mouseClick(findChild(tab, "pay-check-11"))
            compare(all.text, "Chọn tất cả (1/3)")
            verify(part("payroll-export-pdf").enabled)
            // A write recomputes the summary; the choice stays.
            TestSupport.exec("UPDATE workers SET daily_rate = 320000 WHERE id = 11")
            tryVerify(function() {
                const row = findChild(tab, "pay-11")
                const wage = row ? findChild(row, "pay-wage") : null
                return wage !== null && wage.text === "640.000đ"
            }, 5000)
            compare(all.text, "Chọn tất cả (1/3)")
        }

        function test_view_pdf_of_an_excluded_worker_builds_that_payslip() {
            waitForRows(3)
            mouseClick(part("pay-toggle-11"))
            compare(part("pay-select-all").text, "Chọn tất cả (2/3)")
            const preview = openPreview(findChild(part("pay-11"), "pay-pdf-11"))
            compare(preview.file.fileName, "Phieu-luong-an-" + monthStart + "-" + monthEnd + ".pdf")
            compare(preview.file.pageCount, 1)
            compare(previewPart(preview, "preview-title").text, "Phiếu lương PDF")
            // One page: both page buttons off.
            compare(previewPart(preview, "preview-page-label").text, "Trang 1 / 1")
            verify(!previewPart(preview, "preview-previous").enabled)
            verify(!previewPart(preview, "preview-next").enabled)
            tryVerify(() => previewPart(preview, "preview-page-image").visible, 10000)
            const image = previewPart(preview, "preview-page-image")
            compare(image.Accessible.name, "Phiếu lương trang 1")
            // A4 at 135 dpi: 1.875 pixels per point.
            compare(image.sourceSize.width, 1116)
            compare(image.sourceSize.height, 1579)
            compare(TestSupport.takeRenderCalls(), ["0@135"])
            // Busy lasts until the preview closes.
            verify(!part("payroll-export-pdf").enabled)
            closePreview(preview)
            compare(part("pay-select-all").text, "Chọn tất cả (2/3)")
        }

        function test_export_of_the_selection_and_its_pages() {
            waitForRows(3)
            mouseClick(part("pay-toggle-13"))
            const button = part("payroll-export-pdf")
            mouseClick(button)
            compare(button.text, "Đang tạo PDF…")
            verify(!button.enabled)
            verify(!findChild(part("pay-11"), "pay-pdf-11").enabled)
            let preview = null
            tryVerify(() => (preview = findChild(navigator, "payslip-preview")) !== null, 10000)
            tryCompare(navigator, "busy", false)
            compare(preview.file.fileName, "Phieu-luong-2-nguoi-" + monthStart + "-" + monthEnd + ".pdf")
            compare(previewPart(preview, "preview-page-label").text, "Trang 1 / 2")
            verify(!previewPart(preview, "preview-previous").enabled)
            verify(previewPart(preview, "preview-next").enabled)
            mouseClick(previewPart(preview, "preview-next"))
            compare(previewPart(preview, "preview-page-label").text, "Trang 2 / 2")
            verify(previewPart(preview, "preview-previous").enabled)
            verify(!previewPart(preview, "preview-next").enabled)
            tryVerify(() => previewPart(preview, "preview-page-image").visible, 10000)
            compare(previewPart(preview, "preview-page-image").Accessible.name, "Phiếu lương trang 2")
            closePreview(preview)
            compare(button.text, "Xuất phiếu lương PDF")
        }

        function test_cancelled_save_says_nothing_and_gives_the_actions_back() {
            waitForRows(3)
            const preview = openPreview(findChild(part("pay-12"), "pay-pdf-12"))
            const save = previewPart(preview, "save")
            compare(save.text, "Lưu PDF")
            compare(previewPart(preview, "print").text, "In")
            compare(previewPart(preview, "share").text, "Chia sẻ")
            said.clear()
            pressAndWaitForTheEnd(save)
            compare(TestSupport.takeDialogCalls(), ["save:Phieu-luong-binh-" + monthStart + "-" + monthEnd + ".pdf:pdf"])
            verify(said.valid)
            compare(said.count, 0)
            compare(messageBar.text, "")
            verify(previewPart(preview, "print").enabled)
            verify(previewPart(preview, "share").enabled)

            // Saved: the file holds the document and the bar says so.
            const target = TestSupport.scratchFolder() + "/phieu.pdf"
            TestSupport.removeFile(target)
            TestSupport.answerSaveDialog(target)
            mouseClick(save)
            tryCompare(messageBar, "text", "Đã lưu tệp PDF.")
            compare(said.count, 1)
            verify(TestSupport.fileExists(target))
            closePreview(preview)
        }

        function test_print_keeps_the_actions_off_while_its_dialog_is_open() {
            waitForRows(3)
            const preview = openPreview(findChild(part("pay-11"), "pay-pdf-11"))
            TestSupport.holdPrints(true)
            mouseClick(previewPart(preview, "print"))
            compare(TestSupport.takePrintCalls(), ["Phieu-luong-an-" + monthStart + "-" + monthEnd + ".pdf|1"])
            for (const key of ["save", "print", "share"])
                verify(!previewPart(preview, key).enabled, key)
            // A second press while busy does nothing.
            mouseClick(previewPart(preview, "save"))
            compare(TestSupport.takeDialogCalls(), [])
            TestSupport.releasePrints()
            for (const key of ["save", "print", "share"])
                tryCompare(previewPart(preview, key), "enabled", true)
            compare(messageBar.text, "")
            closePreview(preview)
        }

        function test_share_hands_over_the_file_or_says_it_cannot() {
            waitForRows(3)
            const preview = openPreview(findChild(part("pay-11"), "pay-pdf-11"))
            const name = "Phieu-luong-an-" + monthStart + "-" + monthEnd + ".pdf"
            mouseClick(previewPart(preview, "share"))
            tryCompare(messageBar, "text", "Thiết bị chưa hỗ trợ chia sẻ. Hãy lưu tệp vào máy.")
            let calls = TestSupport.takeShareCalls()
            compare(calls.length, 1)
            verify(calls[0].endsWith("/" + name + "|application/pdf|" + name), calls[0])
            // The shared file lives only for the call.
            verify(!TestSupport.fileExists(calls[0].split("|")[0]))

            messageBar.clearNow()
            TestSupport.setShareAvailable(true)
            said.clear()
            pressAndWaitForTheEnd(previewPart(preview, "share"))
            compare(TestSupport.takeShareCalls().length, 1)
            verify(said.valid)
            compare(said.count, 0)
            compare(messageBar.text, "")
            closePreview(preview)
        }

        function test_a_failed_picture_and_its_retry() {
            waitForRows(3)
            TestSupport.failNextRenders(1)
            const preview = openPreview(findChild(part("pay-11"), "pay-pdf-11"))
            const failed = previewPart(preview, "preview-failed")
            tryVerify(() => failed.visible, 10000)
            compare(failed.title, "Không hiển thị được bản xem trước")
            compare(failed.text, "Bạn có thể lưu tệp PDF và mở bằng ứng dụng đọc PDF trên máy.")
            verify(previewPart(preview, "save").enabled)
            mouseClick(findChild(failed, "emptyAction"))
            tryVerify(() => previewPart(preview, "preview-page-image").visible, 10000)
            verify(!findChild(preview, "preview-failed").visible)
            closePreview(preview)
        }

        // "Về tháng này" appears in the list's header with a chosen period;
        // what was on screen stays where it was.
        function test_choosing_a_period_keeps_the_screen_where_it_was() {
            waitForRows(3)
            root.height = 500
            waitForRendering(tab)
            const top = part("pay-period").mapToItem(tab, 0, 0).y
            mouseClick(part("pay-period"))
            tryVerify(() => findChild(root, "date-range-picker") !== null && findChild(root, "date-range-picker").opened)
            mouseClick(pickerPart("pickerPreviousMonth"))
            mouseClick(pickerPart("pickerDay_1"))
            mouseClick(pickerPart("pickerDay_10"))
            mouseClick(pickerPart("pickerConfirm"))
            tryVerify(() => part("pay-this-month").visible)
            waitForRendering(tab)
            compare(part("pay-period").mapToItem(tab, 0, 0).y, top)
            mouseClick(part("pay-this-month"))
            waitForRows(3)
        }

        function test_a_period_without_marked_days() {
            waitForRows(3)
            // Last month: no marks, one advance for An; Cường has nothing there and is left out.
            const first = new Date(today.getFullYear(), today.getMonth() - 1, 1)
            const last = new Date(today.getFullYear(), today.getMonth(), 0)
            TestSupport.exec("INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (1, 11, '"
                             + Format.dateKey(new Date(first.getFullYear(), first.getMonth(), 10)) + "', 'ADVANCE', 40000)")
            mouseClick(part("pay-period"))
            tryVerify(() => findChild(root, "date-range-picker") !== null && findChild(root, "date-range-picker").opened)
            compare(pickerPart("rangeHelpText").text, "Chọn kỳ lương")
            const confirm = pickerPart("pickerConfirm")
            compare(confirm.text, "Áp dụng")
            mouseClick(pickerPart("pickerPreviousMonth"))
            mouseClick(pickerPart("pickerDay_1"))
            verify(!confirm.enabled)
            mouseClick(pickerPart("pickerDay_" + last.getDate()))
            compare(pickerPart("rangeSelectedText").text, Format.shortDate(first) + " – " + Format.shortDate(last))
            mouseClick(confirm)
            tryCompare(part("pay-period"), "text", "Kỳ lương  " + Format.shortDate(first) + " - " + Format.shortDate(last))
            waitForRows(2)
            verify(part("pay-no-marked-days").visible)
            compare(part("pay-no-marked-days-text").text, "Chưa chấm ngày nào trong kỳ. Phiếu chỉ tính các khoản tiền đã ghi.")
            compare(findChild(part("pay-11"), "pay-advances").text, "40.000đ")
            compare(findChild(part("pay-11"), "pay-net").text, "-40.000đ")
            verify(findChild(tab, "pay-13") === null)
            compare(part("pay-summary-line").text, "0 ngày đã chấm  •  Thưởng, phụ cấp 0đ")

            // Back to the month of today, with everyone selected again.
            mouseClick(part("pay-toggle-12"))
            const back = part("pay-this-month")
            verify(back.visible)
            mouseClick(back)
            waitForRows(3)
            compare(part("pay-select-all").text, "Chọn tất cả (3/3)")
            verify(!back.visible)
            verify(!part("pay-no-marked-days").visible)
        }

        function test_cancelling_the_period_picker_changes_nothing() {
            waitForRows(3)
            const label = part("pay-period").text
            mouseClick(part("pay-period"))
            tryVerify(() => findChild(root, "date-range-picker") !== null && findChild(root, "date-range-picker").opened)
            mouseClick(pickerPart("pickerDay_5"))
            mouseClick(pickerPart("pickerCancel"))
            tryVerify(() => findChild(root, "date-range-picker") === null)
            compare(part("pay-period").text, label)
            verify(!part("pay-this-month").visible)
        }

        function test_no_payslips_without_workers() {
            TestSupport.exec("DELETE FROM workers WHERE id IN (11, 12)")
            TestSupport.exec("DELETE FROM adjustments")
            const empty = part("pay-empty")
            tryVerify(() => empty.visible, 5000)
            compare(empty.title, "Chưa có phiếu lương")
            compare(empty.text, "Thêm nhân công hoặc chọn kỳ lương có dữ liệu.")
            verify(!part("pay-export-bar").visible)
            verify(!part("pay-summary").visible)
            mouseClick(findChild(empty, "emptyAction"))
            compare(openWorkersSpy.count, 1)
        }

        function test_export_bar_by_width_data() {
            return [
                { tag: "wide", width: 600, text: "Đã chọn 4 người", size: 16 },
                { tag: "459", width: 459, text: "Đã chọn\n4 người", size: 14 },
                { tag: "349", width: 349, text: "Đã chọn\n4 người", size: 13 },
            ]
        }

        function test_export_bar_by_width(data) {
            const bar = createTemporaryObject(barComponent, root, { width: data.width, selectedCount: 4 })
            const count = findChild(bar, "pay-selected-count")
            compare(count.text, data.text)
            compare(count.font.pixelSize, data.size)
            const button = findChild(bar, "payroll-export-pdf")
            compare(button.text, "Xuất phiếu lương PDF")
            verify(findChild(bar, "pay-export-icon").visible)
            bar.busy = true
            compare(button.text, "Đang tạo PDF…")
            verify(!button.enabled)
            verify(findChild(bar, "pay-export-busy").visible)
            verify(!findChild(bar, "pay-export-icon").visible)
        }
    }
}
