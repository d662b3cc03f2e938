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

// The payslip preview's page view at 1280 x 800: a page opens whole, and
// the user zooms it or fits it to the width.
Item {
    id: root
    width: 1280
    height: 800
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

    MessageBar { id: messageBar }

    SignalSpy {
        id: imageSpy
        signalName: "visibleChanged"
    }

    TestCase {
        id: testCase
        name: "PayslipPreview"
        when: windowShown

        property var navigator: null
        property var tab: null
        readonly property date today: new Date()
        readonly property real pageAspect: 841.8898 / 595.2756

        function dayOfMonth(day) {
            return Format.dateKey(new Date(today.getFullYear(), today.getMonth(), day))
        }

        function init() {
            tryVerify(() => findChild(root, "payslip-preview") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            messageBar.clearNow()
            TestSupport.takeRenderCalls()
            TestSupport.failNextRenders(0)
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, role, daily_rate, is_active) VALUES "
                             + "(11, 1, 'An', 'Thợ hồ', 300000, 1), (12, 1, 'Bình', 'Phụ hồ', 250000, 1)")
            TestSupport.exec("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening) VALUES "
                             + "(1, 11, '" + dayOfMonth(1) + "', 1, 1, 0), (1, 12, '" + dayOfMonth(2) + "', 1, 0, 0)")
            tryCompare(AppContext.sites, "count", 1)
            navigator = createTemporaryObject(navigatorComponent, root)
            tab = navigator.push(tabComponent, {})
            tab.navigator = navigator
        }

        function cleanup() {
            const preview = findChild(navigator, "payslip-preview")
            if (preview) {
                mouseClick(findChild(preview, "preview-back"))
                tryVerify(() => findChild(navigator, "payslip-preview") === null)
            }
        }

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }

        // The preview of both workers (one page each), its first page shown.
        function openPreview() {
            tryVerify(() => findChild(tab, "payroll-export-pdf") !== null && findChild(tab, "payroll-export-pdf").enabled, 5000)
            tryVerify(() => findChild(tab, "pay-select-all") !== null && findChild(tab, "pay-select-all").text.endsWith("(2/2)"), 5000)
            mouseClick(part(tab, "payroll-export-pdf"))
            let preview = null
            tryVerify(() => (preview = findChild(navigator, "payslip-preview")) !== null && navigator.currentItem === preview, 10000)
            tryCompare(navigator, "busy", false)
            tryVerify(() => part(preview, "preview-page-image").visible, 10000)
            return preview
        }

        // The page's rectangle in the view's own coordinates.
        function shownPage(preview) {
            const view = part(preview, "preview-page-view")
            const image = part(preview, "preview-page-image")
            return image.mapToItem(view, 0, 0, image.width, image.height)
        }

        function verifyWholeInView(preview) {
            const view = part(preview, "preview-page-view")
            const page = shownPage(preview)
            verify(page.x >= 9.5 && page.y >= 9.5, JSON.stringify(page))
            verify(page.x + page.width <= view.width - 9.5, JSON.stringify(page) + " in " + view.width)
            verify(page.y + page.height <= view.height - 9.5, JSON.stringify(page) + " in " + view.height)
            // As large as fits: the view is wide, so the height is what limits it.
            fuzzyCompare(page.height, view.height - 20, 1)
            fuzzyCompare(page.height / page.width, pageAspect, 0.01)
            // Nothing to scroll to.
            compare(view.contentHeight, view.height)
            compare(view.contentWidth, view.width)
        }

        function test_a_page_opens_whole_in_the_view() {
            const preview = openPreview()
            verifyWholeInView(preview)
            verify(part(preview, "preview-fit-page").selected)
            verify(!part(preview, "preview-fit-width").selected)
            compare(part(preview, "preview-zoom-in").ToolTip.text, "Phóng to")
            compare(part(preview, "preview-zoom-out").ToolTip.text, "Thu nhỏ")
            compare(part(preview, "preview-fit-page").ToolTip.text, "Vừa trang")
            compare(part(preview, "preview-fit-width").ToolTip.text, "Vừa chiều ngang")
            // Shown smaller than its picture: no finer one is made.
            compare(TestSupport.takeRenderCalls(), ["0@135"])
        }

        function test_zooming_in_makes_the_page_larger_and_its_picture_finer() {
            const preview = openPreview()
            const image = part(preview, "preview-page-image")
            const view = part(preview, "preview-page-view")
            const fitted = image.width
            mouseClick(part(preview, "preview-zoom-in"))
            fuzzyCompare(image.width, fitted * 1.25, 0.5)
            verify(!part(preview, "preview-fit-page").selected)
            // Ctrl + wheel, then Ctrl + "+".
            mouseWheel(view, view.width / 2, view.height / 2, 0, 120, Qt.NoButton, Qt.ControlModifier)
            fuzzyCompare(image.width, fitted * 1.25 * 1.25, 0.5)
            preview.forceActiveFocus()
            keyClick(Qt.Key_Plus, Qt.ControlModifier)
            fuzzyCompare(image.width, fitted * Math.pow(1.25, 3), 0.5)
            // Larger than the view now: it scrolls.
            verify(view.contentHeight > view.height)
            // Ctrl + "−" steps back.
            keyClick(Qt.Key_Minus, Qt.ControlModifier)
            fuzzyCompare(image.width, fitted * 1.25 * 1.25, 0.5)
            // Shown larger than the first picture: a finer one replaces it,
            // as fine as the page is shown.
            mouseClick(part(preview, "preview-zoom-in"))
            mouseClick(part(preview, "preview-zoom-in"))
            mouseClick(part(preview, "preview-zoom-in"))
            verify(image.width > 1116, image.width)
            tryVerify(() => image.sourceSize.width > 1116, 10000)
            tryVerify(() => Math.abs(image.sourceSize.width - image.width) <= image.width * 0.01 + 1, 10000,
                      image.sourceSize.width + " for " + image.width)
            const renders = TestSupport.takeRenderCalls()
            compare(renders[0], "0@135")
            verify(renders.length >= 2 && renders.every(call => call.startsWith("0@")), renders)
            // The bounds: zooming in stops at four pixels a point.
            for (let i = 0; i < 12; ++i)
                if (part(preview, "preview-zoom-in").enabled)
                    mouseClick(part(preview, "preview-zoom-in"))
            verify(!part(preview, "preview-zoom-in").enabled)
            fuzzyCompare(image.width, 595.2756 * 4, 0.5)
            // Back to the whole page.
            mouseClick(part(preview, "preview-fit-page"))
            verifyWholeInView(preview)
        }

        function test_a_finer_picture_that_fails_leaves_the_page_shown() {
            const preview = openPreview()
            const image = part(preview, "preview-page-image")
            imageSpy.target = image
            imageSpy.clear()
            TestSupport.takeRenderCalls()
            TestSupport.failNextRenders(1)
            mouseClick(part(preview, "preview-fit-width"))
            // (The calls are gathered: tryVerify asks once more after success.)
            let calls = []
            tryVerify(() => (calls = calls.concat(TestSupport.takeRenderCalls())).length === 1, 5000)
            // The next zoom asks again, and gets it; the page never went away.
            mouseClick(part(preview, "preview-zoom-in"))
            tryVerify(() => image.sourceSize.width > 1116, 10000)
            compare(imageSpy.count, 0)
            verify(image.visible)
            verify(!findChild(preview, "preview-failed").visible)
        }

        function test_fitting_to_the_width_fills_the_width() {
            const preview = openPreview()
            const view = part(preview, "preview-page-view")
            mouseClick(part(preview, "preview-fit-width"))
            verify(part(preview, "preview-fit-width").selected)
            const page = shownPage(preview)
            fuzzyCompare(page.width, view.width - 20, 1)
            fuzzyCompare(page.x, 10, 1)
            // Its top is shown first; the rest is scrolled to.
            fuzzyCompare(page.y, 10, 1)
            verify(view.contentHeight > view.height)
            // Zooming out from there leaves the fit.
            mouseClick(part(preview, "preview-zoom-out"))
            verify(!part(preview, "preview-fit-width").selected)
            fuzzyCompare(shownPage(preview).width, (view.width - 20) / 1.25, 1)
        }

        function test_the_next_page_opens_whole_again() {
            const preview = openPreview()
            mouseClick(part(preview, "preview-fit-width"))
            mouseClick(part(preview, "preview-next"))
            compare(part(preview, "preview-page-label").text, "Trang 2 / 2")
            tryVerify(() => part(preview, "preview-page-image").visible, 10000)
            verifyWholeInView(preview)
            verify(part(preview, "preview-fit-page").selected)
        }
    }
}
