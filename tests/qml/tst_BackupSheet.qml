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

// The backup sheet over the real database, with the file dialogs answered by the test.
Item {
    id: root
    width: 800
    height: 900
    visible: true

    MessageBar { id: messageBar }

    Component {
        id: sheetComponent
        BackupSheet {}
    }

    TestCase {
        id: testCase
        name: "BackupSheet"
        when: windowShown

        property var closedWith: undefined
        property string folder: ""

        function init() {
            tryVerify(() => findChild(root, "backup-sheet") === null && findChild(root, "confirmAccept") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            TestSupport.takeDialogCalls()
            folder = TestSupport.databaseFile().replace(/\/[^\/]*$/, "")
            TestSupport.removeFile(folder + "/truoc-khoi-phuc.db")
            TestSupport.removeFile(folder + "/truoc-ghep-doi.db")
            TestSupport.exec("DELETE FROM dx_link")
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            TestSupport.exec("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'An', 300000), (1, 'Bình', 250000)")
            tryCompare(AppContext.sites, "count", 1)
            closedWith = undefined
        }

        function openSheet() {
            closedWith = undefined
            Ui.openSheet(sheetComponent, {}, function(text) { testCase.closedWith = text })
            let sheet = null
            tryVerify(() => (sheet = findChild(root, "backup-sheet")) !== null && sheet.sheet !== null && sheet.sheet.opened)
            return sheet
        }

        function closed() {
            tryVerify(() => findChild(root, "backup-sheet") === null)
        }

        function confirm(expectedTitle) {
            let title = null
            tryVerify(() => (title = findChild(root, "confirmTitle")) !== null)
            compare(title.text, expectedTitle)
            const text = findChild(root, "confirmText").text
            mouseClick(findChild(root, "confirmAccept"))
            return text
        }

        function saveCopyTo(path) {
            const sheet = openSheet()
            TestSupport.answerSaveDialog(path)
            mouseClick(findChild(sheet, "backup-save"))
            closed()
            compare(closedWith, "Đã lưu bản sao dữ liệu.")
        }

        function test_what_the_sheet_shows() {
            const sheet = openSheet()
            compare(findChild(sheet, "backup-warning").text,
                    "Tệp .db chứa toàn bộ công trình, nhân công, chấm công và tiền lương. Tệp không mã hóa, chỉ gửi cho người được phép xem.")
            compare(findChild(sheet, "backup-save").text, "Lưu bản sao .db")
            compare(findChild(sheet, "backup-share").text, "Chia sẻ bản sao")
            compare(findChild(sheet, "backup-restore").text, "Khôi phục từ tệp .db")
            compare(findChild(sheet, "backup-compact").text, "Thu gọn cơ sở dữ liệu")
            verify(!findChild(sheet, "backup-undo-restore").visible)
            verify(!findChild(sheet, "backup-pre-pairing").visible)
            verify(!findChild(sheet, "backup-message").visible)
            keyClick(Qt.Key_Escape)
            closed()
        }

        function test_saving_a_copy_and_cancelling() {
            const target = TestSupport.scratchFolder() + "/saved.db"
            TestSupport.removeFile(target)
            saveCopyTo(target)
            verify(TestSupport.fileExists(target))
            const calls = TestSupport.takeDialogCalls()
            compare(calls.length, 1)
            verify(/^save:Dorvanex-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.db:db$/.test(calls[0]), calls[0])

            // Cancelled: the sheet stays, nothing is said. The press starts the
            // action at once; it has ended (and said what it had to) once the
            // button is no longer busy.
            const sheet = openSheet()
            mouseClick(findChild(sheet, "backup-save"))
            tryCompare(findChild(sheet, "backup-save"), "busy", false)
            compare(TestSupport.takeDialogCalls().length, 1)
            verify(sheet.sheet.opened, "the sheet stays open")
            compare(closedWith, undefined)
            verify(!findChild(sheet, "backup-message").visible)
            keyClick(Qt.Key_Escape)
            closed()
        }

        function test_sharing_without_a_share_service() {
            const sheet = openSheet()
            mouseClick(findChild(sheet, "backup-share"))
            tryCompare(findChild(sheet, "backup-message"), "text", "Hãy lưu tệp sao lưu vào máy để chia sẻ.")
            verify(findChild(sheet, "backup-message").visible)
            keyClick(Qt.Key_Escape)
            closed()
        }

        function test_restore_refuses_another_extension_and_a_paired_machine() {
            let sheet = openSheet()
            TestSupport.answerOpenDialog(TestSupport.scratchFolder() + "/data.sqlite")
            mouseClick(findChild(sheet, "backup-restore"))
            tryCompare(findChild(sheet, "backup-message"), "text", "Hãy chọn tệp có đuôi .db.")
            TestSupport.exec("INSERT INTO dx_link (singleton, pair, include_new) VALUES (1, 'p', 1)")
            TestSupport.takeDialogCalls()
            mouseClick(findChild(sheet, "backup-restore"))
            tryCompare(findChild(sheet, "backup-message"), "text",
                       "Hãy hủy ghép đôi trong Đồng bộ trước khi khôi phục. Các bản sao vẫn được giữ trên máy này.")
            compare(TestSupport.takeDialogCalls(), [])
            keyClick(Qt.Key_Escape)
            closed()
        }

        function test_restore_then_undo() {
            const copy = TestSupport.scratchFolder() + "/before.db"
            TestSupport.removeFile(copy)
            saveCopyTo(copy)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (2, 'Cầu cảng')")
            tryCompare(AppContext.sites, "count", 2)
            AppContext.sites.select(2)

            let sheet = openSheet()
            TestSupport.answerOpenDialog(copy)
            mouseClick(findChild(sheet, "backup-restore"))
            compare(confirm("Thay dữ liệu hiện tại?"),
                    "Bản sao có 1 công trình, 2 nhân công, 0 bản ghi chấm công và 0 khoản tiền.\n\nToàn bộ dữ liệu hiện tại sẽ được thay thế. Dorvanex giữ một bản trước khi khôi phục trên máy này.")
            closed()
            compare(closedWith, "Đã khôi phục 1 công trình và 2 nhân công.")
            tryCompare(AppContext.sites, "count", 1)
            compare(AppContext.sites.selectedId, undefined)
            verify(TestSupport.fileExists(folder + "/truoc-khoi-phuc.db"))

            sheet = openSheet()
            const undo = findChild(sheet, "backup-undo-restore")
            tryCompare(undo, "visible", true)
            mouseClick(undo)
            confirm("Thay dữ liệu hiện tại?")
            closed()
            compare(closedWith, "Đã khôi phục 2 công trình và 2 nhân công.")
            tryCompare(AppContext.sites, "count", 2)
        }

        function test_dismissing_the_question_changes_nothing() {
            const copy = TestSupport.scratchFolder() + "/keep.db"
            TestSupport.removeFile(copy)
            saveCopyTo(copy)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (3, 'Kho mới')")
            tryCompare(AppContext.sites, "count", 2)
            const sheet = openSheet()
            TestSupport.answerOpenDialog(copy)
            mouseClick(findChild(sheet, "backup-restore"))
            tryVerify(() => findChild(root, "confirmCancel") !== null)
            mouseClick(findChild(root, "confirmCancel"))
            tryCompare(findChild(sheet, "backup-restore"), "enabled", true)
            compare(AppContext.sites.count, 2)
            verify(!TestSupport.fileExists(folder + "/truoc-khoi-phuc.db"))
            keyClick(Qt.Key_Escape)
            closed()
        }

        function test_compacting() {
            const sheet = openSheet()
            mouseClick(findChild(sheet, "backup-compact"))
            compare(confirm("Thu gọn cơ sở dữ liệu?"),
                    "Thu hồi dung lượng trống sau khi xóa dữ liệu lớn. Thao tác cần dung lượng tạm và có thể mất vài phút. Hãy giữ ứng dụng mở.")
            closed()
            compare(closedWith, "Đã thu gọn cơ sở dữ liệu.")
        }
    }
}
