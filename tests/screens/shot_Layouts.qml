import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Dorvanex.Ui
import Dorvanex.App
import Dorvanex.TestSupport

// The home shell's screens in the states where their layout shows: the site
// form with a weight message, the note editor, the import after a file is
// read, a chosen pay period with the export bar, a saved day and an options
// menu in a narrow window. Each list's scroll position is printed beside it.
Item {
    id: root
    width: 1280
    height: 800
    visible: true
    Material.theme: Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.blueDark
    Material.foreground: Theme.ink
    Material.background: Theme.page

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
    }

    MessageBar { id: messageBar }

    Component {
        id: shellComponent
        HomeShell { navigator: stack }
    }

    TestCase {
        name: "LayoutShots"
        when: windowShown

        property var shell: null

        function save(name) {
            waitForRendering(root, 3000)
            wait(400)
            const path = TestSupport.shotFolder() + "/" + name + ".png"
            grabImage(root).save(path)
            verify(TestSupport.fileExists(path), path)
        }

        function part(name) {
            let found = null
            tryVerify(() => (found = findChild(root, name)) !== null, 5000, name)
            return found
        }

        function pickerPart(name) {
            const dialog = findChild(root, "date-range-picker")
            return findChild(dialog.contentItem, name) || findChild(dialog.footer, name)
        }

        function scrolled(name) {
            const view = part(name)
            console.log(name, "top of the header on screen:", view.headerItem.y - view.contentY)
        }

        function showShell(width) {
            root.width = width
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            shell = stack.push(shellComponent, {}, StackView.Immediate)
            waitForRendering(root)
        }

        function initTestCase() {
            verify(TestSupport.shotFolder() !== "", "set DX_SHOT_DIR")
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name, location) VALUES (1, 'Nhà xưởng Bình Dương', 'KCN Sóng Thần')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, role, phone, daily_rate) VALUES "
                             + "(1, 1, 'Nguyễn Văn Dũng', 'Thợ hồ', '0901234567', 450000), "
                             + "(2, 1, 'Trần Thị An', 'Phụ hồ', NULL, 300000), "
                             + "(3, 1, 'Lê Văn Bình', 'Thợ sắt', NULL, 350000)")
            tryCompare(AppContext.sites, "count", 1)
            AppContext.sites.select(1)
        }

        function test_1_site_form() {
            showShell(1280)
            Sites.openSiteForm(null)
            const form = part("site-form")
            findChild(form, "project-name").text = "Kho"
            findChild(form, "weight-0").text = "100,5"
            mouseClick(findChild(form, "save-project"))
            tryVerify(() => findChild(form, "weight-0-error").visible)
            save("site-form-weight-error")
            form.sheet.close()
            tryVerify(() => findChild(root, "site-form") === null, 3000)
        }

        function test_2_note_editor() {
            showShell(1280)
            shell.switchTab(HomeShell.Tab.Attendance)
            mouseClick(part("note-3"))
            const editor = part("note-editor")
            tryVerify(() => editor.opened)
            save("note-editor-empty")
            keyClick("N")
            keyClick("g")
            save("note-editor-typed")
            mouseClick(findChild(editor, "note-cancel"))
            tryVerify(() => findChild(root, "note-editor") === null, 3000)
        }

        function test_3_import_read() {
            showShell(1280)
            shell.switchTab(HomeShell.Tab.Workers, true)
            const rows = [["Họ tên", "Vị trí", "Mức lương", "Số điện thoại"]]
            for (let i = 1; i <= 12; ++i)
                rows.push(["Người " + i, "Thợ phụ", 300000 + i * 1000, "09012345" + (10 + i)])
            rows.splice(3, 0, [42, "", 1, ""])
            rows.push(["Lẻ", "", 450000.5, ""])
            const path = TestSupport.writeWorkbook(TestSupport.scratchFolder() + "/danh-sach.xlsx",
                                                   { sheets: [{ title: "Nhân công", rows: rows }] })
            tryVerify(() => part("import-panel").enabled)
            save("import-before-reading")
            TestSupport.answerOpenDialog(path)
            mouseClick(part("import-choose"))
            tryVerify(() => part("import-valid").visible && !part("import-panel").model.busy)
            scrolled("workers-list")
            save("import-after-reading")
        }

        function test_4_payslips_period() {
            showShell(1280)
            shell.switchTab(HomeShell.Tab.Payslips)
            tryVerify(() => part("pay-export-bar").visible)
            scrolled("pay-list")
            save("payslips-this-month")
            mouseClick(part("pay-period"))
            tryVerify(() => findChild(root, "date-range-picker") !== null && findChild(root, "date-range-picker").opened)
            mouseClick(pickerPart("pickerPreviousMonth"))
            mouseClick(pickerPart("pickerDay_1"))
            mouseClick(pickerPart("pickerDay_10"))
            mouseClick(pickerPart("pickerConfirm"))
            tryVerify(() => part("pay-this-month").visible)
            waitForRendering(root)
            scrolled("pay-list")
            save("payslips-chosen-period")
        }

        function test_5_attendance_saved() {
            showShell(1280)
            shell.switchTab(HomeShell.Tab.Attendance)
            mouseClick(part("shift-3-Sáng"))
            scrolled("attendance-cards")
            save("attendance-before-saving")
            mouseClick(part("save-attendance"))
            tryVerify(() => part("clear-day").visible)
            waitForRendering(root)
            scrolled("attendance-cards")
            save("attendance-saved")
        }

        function test_6_menu_at_420() {
            showShell(420)
            const button = part("site-menu")
            mouseClick(button)
            const menu = findChild(button, "optionsMenu")
            tryVerify(() => menu.opened)
            const box = menu.contentItem.parent
            console.log("menu gap to the right edge:", root.width - box.mapToItem(root, 0, 0).x - box.width)
            save("site-menu-420")
            menu.close()
        }

        function test_7_worker_menu_at_420() {
            showShell(420)
            shell.switchTab(HomeShell.Tab.Workers)
            const button = part("worker-menu-1")
            mouseClick(button)
            const menu = findChild(button, "optionsMenu")
            tryVerify(() => menu.opened)
            save("worker-menu-420")
            menu.close()
        }
    }
}
