import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Dorvanex.Ui
import Dorvanex.App
import Dorvanex.TestSupport

// The screens over a data file that cannot be read, and the backup sheet
// before and after the restore from a copy, saved as pictures.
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

    Rectangle { anchors.fill: parent; color: Theme.page }

    MessageBar { id: messageBar }

    Component {
        id: shellComponent
        HomeShell {}
    }

    TestCase {
        name: "DamagedShots"
        when: windowShown

        function save(name) {
            waitForRendering(root, 3000)
            wait(400)
            const path = TestSupport.shotFolder() + "/" + name + ".png"
            grabImage(root).save(path)
            verify(TestSupport.fileExists(path), path)
        }

        function test_shots() {
            verify(TestSupport.shotFolder() !== "", "set DX_SHOT_DIR")
            Ui.host = root
            Ui.messageBar = messageBar
            TestSupport.clearSites()
            TestSupport.exec("INSERT INTO projects (id, name, location) VALUES (1, 'Nhà xưởng Bình Dương', 'KCN Sóng Thần')")
            TestSupport.exec("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'Nguyễn Văn An', 350000), (1, 'Trần Thị Bình', 300000)")
            const copy = TestSupport.scratchFolder() + "/Dorvanex-2027-01-02T18-00-00.db"
            TestSupport.makePortableCopy(copy)
            const shell = createTemporaryObject(shellComponent, root, { width: 1280, height: 800 })
            TestSupport.damageDatabase("cut")
            tryCompare(AppContext.sites, "status", LoadStatus.Failed)
            save("damaged-home")
            shell.switchTab(HomeShell.Tab.Attendance)
            save("damaged-attendance")
            shell.switchTab(HomeShell.Tab.Home)
            mouseClick(findChild(shell, "home-backup"))
            let sheet = null
            tryVerify(() => (sheet = findChild(root, "backup-sheet")) !== null && sheet.sheet.opened)
            save("damaged-backup-sheet")
            TestSupport.answerOpenDialog(copy)
            mouseClick(findChild(sheet, "backup-restore"))
            tryVerify(() => findChild(root, "confirmAccept") !== null)
            save("damaged-restore-question")
            mouseClick(findChild(root, "confirmAccept"))
            tryVerify(() => findChild(sheet, "backup-message").text !== "", 10000)
            tryCompare(AppContext.sites, "status", LoadStatus.Ready)
            save("damaged-restored")
            keyClick(Qt.Key_Escape)
            tryVerify(() => findChild(root, "backup-sheet") === null)
            save("damaged-restored-home")
        }
    }
}
