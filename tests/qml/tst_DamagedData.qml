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

// The data file on the machine cannot be read: what the screens say, and the
// way back through the backup sheet with a copy.
Item {
    id: root
    width: 1280
    height: 800
    visible: true

    readonly property string damagedText: "Tệp dữ liệu trên máy này bị hỏng. Hãy vào Trang chủ → Sao lưu và khôi phục → Khôi phục từ tệp .db và chọn một bản sao lưu."

    MessageBar { id: messageBar }

    Component {
        id: shellComponent
        HomeShell {}
    }

    TestCase {
        id: testCase
        name: "DamagedData"
        when: windowShown

        property string copy: ""
        property string folder: ""

        function init() {
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            TestSupport.takeDialogCalls()
            folder = TestSupport.databaseFile().replace(/\/[^\/]*$/, "")
            TestSupport.exec("DELETE FROM dx_link")
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            TestSupport.exec("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'An', 300000), (1, 'Bình', 250000)")
            copy = TestSupport.scratchFolder() + "/ban-sao.db"
            TestSupport.makePortableCopy(copy)
            TestSupport.makePortableCopy(folder + "/truoc-khoi-phuc.db")
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (2, 'Cầu cảng')")
            tryCompare(AppContext.sites, "count", 2)
        }

        function cleanup() {
            const cancel = findChild(root, "confirmCancel")
            if (cancel)
                mouseClick(cancel)
            const sheet = findChild(root, "backup-sheet")
            if (sheet && sheet.sheet)
                sheet.sheet.close()
            tryVerify(() => findChild(root, "backup-sheet") === null, 5000)
            // A case that failed half-way leaves a usable file for the next ones.
            if (AppContext.sites.status === LoadStatus.Failed)
                TestSupport.resetDatabase()
            tryCompare(AppContext.sites, "status", LoadStatus.Ready)
            TestSupport.removeFile(folder + "/truoc-khoi-phuc.db")
        }

        function test_damaged_file_data() {
            return [
                { tag: "random bytes", kind: "random" },
                { tag: "cut-off file", kind: "cut" },
            ]
        }

        function test_damaged_file(data) {
            const shell = createTemporaryObject(shellComponent, root, { width: 1280, height: 800 })
            verify(shell)
            const damagedDigest = TestSupport.damageDatabase(data.kind)
            verify(damagedDigest.length > 0)

            // Every screen says so in the user's words, and where to go.
            tryCompare(AppContext.sites, "status", LoadStatus.Failed)
            compare(AppContext.sites.errorText, root.damagedText)
            let error = null
            tryVerify(() => (error = findChild(shell, "sites-error")) !== null && error.visible)
            compare(findChild(error, "emptyTitle").text, "Không đọc được dữ liệu")
            compare(findChild(error, "emptyText").text, root.damagedText)
            shell.switchTab(HomeShell.Tab.Attendance)
            tryVerify(() => (error = findChild(shell, "sites-error")) !== null && error.visible)
            compare(findChild(error, "emptyText").text, root.damagedText)
            verify(error.text.indexOf("SQLite") < 0)
            shell.switchTab(HomeShell.Tab.Home)

            // The backup sheet opens from the first tab, and restores from a copy.
            let button = null
            tryVerify(() => (button = findChild(shell, "home-backup")) !== null && button.visible)
            mouseClick(button)
            let sheet = null
            tryVerify(() => (sheet = findChild(root, "backup-sheet")) !== null && sheet.sheet !== null && sheet.sheet.opened)
            // The kept copies are still offered, with nothing to complain about.
            tryVerify(() => findChild(sheet, "backup-undo-restore").visible)
            const message = findChild(sheet, "backup-message")
            compare(message.text, "")
            TestSupport.answerOpenDialog(copy)
            mouseClick(findChild(sheet, "backup-restore"))
            let title = null
            tryVerify(() => (title = findChild(root, "confirmTitle")) !== null)
            compare(title.text, "Thay dữ liệu hiện tại?")
            compare(findChild(root, "confirmText").text,
                    "Bản sao có 1 công trình, 2 nhân công, 0 bản ghi chấm công và 0 khoản tiền.\n\nToàn bộ dữ liệu hiện tại sẽ được thay thế. Dorvanex giữ một bản trước khi khôi phục trên máy này.")
            mouseClick(findChild(root, "confirmAccept"))

            const prefix = "Đã khôi phục 1 công trình và 2 nhân công. Tệp dữ liệu hỏng được giữ lại tại "
            tryVerify(() => message.text.startsWith(prefix), 10000, message.text)
            const kept = message.text.slice(prefix.length, -1)
            compare(message.text.slice(-1), ".")
            verify(kept.startsWith(folder + "/dorvanex-hong-"), kept)
            verify(kept.endsWith(".db"), kept)
            compare(TestSupport.fileDigest(kept), damagedDigest)

            // The data are the copy's, on every screen.
            tryCompare(AppContext.sites, "status", LoadStatus.Ready)
            tryCompare(AppContext.sites, "count", 1)
            compare(AppContext.sites.selectedId, undefined)
            keyClick(Qt.Key_Escape)
            tryVerify(() => findChild(root, "backup-sheet") === null)
            tryVerify(() => findChild(shell, "site-1") !== null)
            compare(findChild(shell, "site-2"), null)
            TestSupport.removeFile(kept)
        }
    }
}
