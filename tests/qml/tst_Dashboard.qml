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

// The home dashboard and the reminder shortcut, driven through their
// element keys over the real database. Today is the machine's today.
Item {
    id: root
    width: 1280
    height: 800
    visible: true

    MessageBar { id: messageBar }

    Component {
        id: dashboardComponent
        HomeDashboard { siteFlows: Sites }
    }

    Component {
        id: shellComponent
        HomeShell { anchors.fill: parent }
    }

    TestCase {
        id: testCase
        name: "Dashboard"
        when: windowShown

        readonly property string todayKey: Qt.formatDate(new Date(), "yyyy-MM-dd")

        function init() {
            // A sheet or dialog of the test before may still be closing.
            tryVerify(() => findChild(root, "site-form") === null && findChild(root, "confirmAccept") === null
                      && findChild(root, "backup-sheet") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            messageBar.clearNow()
            TestSupport.exec("DROP TABLE IF EXISTS temp.workers")
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            AppContext.sites.select(null)
        }

        function makeDashboard(width) {
            const dash = createTemporaryObject(dashboardComponent, root, { width: width || 1280, height: 800 })
            verify(dash)
            return dash
        }

        // Five sites: 1 and 2 preparing, 3 completed, 4 and 5 active.
        function seedFive() {
            TestSupport.exec("INSERT INTO projects (id, name, location, status) VALUES "
                             + "(1, 'Biệt thự An Phú', 'Thảo Điền', 'PREPARING'), (2, 'Cầu cảng', NULL, 'PREPARING'), "
                             + "(3, 'Trường Hoa Sen', 'Quận 3', 'COMPLETED'), (4, 'Nhà kho Sóng Thần', 'Dĩ An', 'ACTIVE'), "
                             + "(5, 'Xưởng gỗ', 'Bình Dương', 'ACTIVE')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, daily_rate, is_active) VALUES "
                             + "(1, 3, 'Nguyễn Văn Dũng', 300000, 1)")
            tryCompare(AppContext.sites, "count", 5)
        }

        // The ids of the shown cards, top to bottom.
        function cardIds(dash) {
            const section = findChild(dash, "home-sites")
            const cards = []
            for (let i = 0; i < section.children.length; ++i) {
                const child = section.children[i]
                if (/^site-\d+$/.test(child.objectName))
                    cards.push(child)
            }
            cards.sort((a, b) => a.y - b.y)
            return cards.map(c => Number(c.objectName.substring(5)))
        }

        function waitForCards(dash, count) {
            tryVerify(() => cardIds(dash).length === count, 3000, "cards: " + cardIds(dash))
            waitForRendering(dash)
        }

        // Closes the sheet of the content and waits until the sheet itself is
        // gone (its content goes first), so no closing sheet takes the next click.
        function closeSheet(content) {
            let gone = false
            content.sheet.Component.destruction.connect(() => gone = true)
            content.sheet.close()
            tryVerify(() => gone, 3000)
        }

        // Scrolls the page until the item is in view, then clicks it.
        function clickInView(dash, item) {
            const top = item.mapToItem(dash.contentItem, 0, 0).y
            if (top < dash.contentY || top + item.height > dash.contentY + dash.height)
                dash.contentY = Math.max(0, Math.min(top - 20, dash.contentHeight - dash.height))
            waitForRendering(dash)
            mouseClick(item)
        }

        function search(dash, text) {
            const field = findChild(dash, "home-search")
            field.forceActiveFocus()
            field.text = text
            field.edited(text)
        }

        function test_five_sites_show_three_and_the_toggle() {
            seedFive()
            const dash = makeDashboard()
            waitForCards(dash, 3)
            compare(findChild(findChild(dash, "sites-header"), "sectionTitle").text, "Công trình (5)")
            const toggle = findChild(dash, "sites-toggle")
            compare(toggle.visible, true)
            compare(toggle.text, "Xem đủ 5 công trình")
            compare(toggle.iconName, "expand_more")
            clickInView(dash, toggle)
            waitForCards(dash, 5)
            compare(toggle.text, "Thu gọn danh sách")
            compare(toggle.iconName, "expand_less")
            clickInView(dash, toggle)
            waitForCards(dash, 3)
        }

        function test_a_query_matching_four_shows_four_without_the_toggle() {
            seedFive()
            const dash = makeDashboard()
            waitForCards(dash, 3)
            search(dash, "A") // all but Xưởng gỗ
            waitForCards(dash, 4)
            compare(findChild(dash, "sites-toggle").visible, false)
            search(dash, "zzz")
            waitForCards(dash, 0)
            compare(findChild(dash, "sites-no-match").visible, true)
            const empty = findChild(findChild(dash, "sites-no-match"), "emptyTitle")
            compare(empty.text, "Không tìm thấy kết quả")
            compare(findChild(dash, "sites-first-run").visible, false)
        }

        function test_search_by_worker_and_spaces_data() {
            return [
                { tag: "a worker's name without accents", query: "nguyen van dung", ids: [3], toggle: false },
                { tag: "an address folded", query: "DI AN", ids: [4], toggle: false },
                { tag: "spaces only list as without a search", query: "   ", ids: [5, 4, 2], toggle: true },
            ]
        }

        function test_search_by_worker_and_spaces(data) {
            seedFive()
            const dash = makeDashboard()
            waitForCards(dash, 3)
            search(dash, data.query)
            waitForCards(dash, data.ids.length)
            compare(cardIds(dash), data.ids)
            compare(findChild(dash, "sites-toggle").visible, data.toggle)
        }

        function test_the_current_site_comes_first_even_when_completed() {
            seedFive()
            const dash = makeDashboard()
            waitForCards(dash, 3)
            // Without a choice the newest active site is current.
            compare(cardIds(dash), [5, 4, 2])
            compare(findChild(findChild(dash, "site-5"), "site-current").visible, true)
            // Tapping a card selects its site.
            clickInView(dash, findChild(dash, "sites-toggle"))
            waitForCards(dash, 5)
            clickInView(dash, findChild(findChild(dash, "site-3"), "site-name"))
            tryCompare(AppContext.sites, "currentId", 3)
            tryVerify(() => cardIds(dash)[0] === 3)
            compare(cardIds(dash), [3, 5, 4, 2, 1])
            const card = findChild(dash, "site-3")
            compare(card.isCurrent, true)
            compare(findChild(card, "site-status").text, "Đã hoàn thành")
            compare(findChild(card, "site-current").text, "Đang chọn")
            compare(findChild(findChild(dash, "site-5"), "site-current").visible, false)
            compare(findChild(dash, "actions-site").text, "Trường Hoa Sen")
        }

        function test_presence_line_percentage_and_bar() {
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Trống')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, daily_rate, is_active) VALUES "
                             + "(1, 1, 'An', 300000, 1), (2, 1, 'Bình', 300000, 1), (3, 1, 'Chi', 300000, 1), "
                             + "(4, 1, 'Dũng', 300000, 1)")
            TestSupport.exec("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening) VALUES "
                             + "(1, 1, '" + todayKey + "', 1, 0, 0), (1, 2, '" + todayKey + "', 0, 1, 0), "
                             + "(1, 3, '" + todayKey + "', 0, 0, 1), (1, 4, '" + todayKey + "', 0, 0, 0)")
            tryCompare(AppContext.sites, "count", 2)
            const dash = makeDashboard()
            waitForCards(dash, 2)
            const card = findChild(dash, "site-1")
            compare(findChild(card, "site-presence").text, "4 nhân công  •  3 có mặt hôm nay")
            compare(findChild(card, "site-percent").text, "75%")
            const fill = findChild(card, "site-bar-fill")
            compare(fill.color, Qt.color("#0084FF"))
            fuzzyCompare(fill.width, findChild(card, "site-bar").width * 0.75, 0.5)

            TestSupport.exec("UPDATE attendance_logs SET morning = 1 WHERE worker_id = 4")
            // The cards are made anew with every delivery.
            tryVerify(() => findChild(findChild(dash, "site-1"), "site-percent").text === "100%")
            compare(findChild(findChild(dash, "site-1"), "site-bar-fill").color, Qt.color("#2ECC71"))

            const empty = findChild(dash, "site-2")
            compare(findChild(empty, "site-presence").text, "0 nhân công  •  0 có mặt hôm nay")
            compare(findChild(empty, "site-percent").text, "0%")
            compare(findChild(empty, "site-bar-fill").visible, false)
        }

        function test_figures_count_inactive_workers_rows_and_marks() {
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')")
            TestSupport.exec("INSERT INTO workers (id, project_id, full_name, daily_rate, is_active) VALUES "
                             + "(1, 1, 'An', 300000, 1), (2, 2, 'Lan', 400000, 0), (3, 2, 'Minh', 200000, 1)")
            // Only the inactive Lan has a row today on site 2 (her day: 1 unit).
            TestSupport.exec("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening) VALUES "
                             + "(2, 2, '" + todayKey + "', 1, 1, 0)")
            tryCompare(AppContext.sites, "count", 2)
            const dash = makeDashboard()
            waitForCards(dash, 2)
            compare(findChild(findChild(dash, "site-2"), "site-presence").text, "1 nhân công  •  0 có mặt hôm nay")
            const stats = findChild(dash, "home-stats")
            compare(findChild(findChild(stats, "stat-workers"), "figure-value").text, "2")
            compare(findChild(findChild(stats, "stat-marked"), "figure-value").text, "1")
            compare(findChild(stats, "fund-label").text, "Quỹ lương ước tính tháng " + (new Date().getMonth() + 1))
            compare(findChild(stats, "fund-value").text, "400.000đ")
            // An's afternoon today adds 150.000đ.
            TestSupport.exec("INSERT INTO attendance_logs (project_id, worker_id, work_date, afternoon) VALUES "
                             + "(1, 1, '" + todayKey + "', 1)")
            tryCompare(findChild(stats, "fund-value"), "text", "550.000đ")
            compare(findChild(findChild(stats, "stat-marked"), "figure-value").text, "2")
        }

        function test_a_quick_action_without_a_site_opens_the_site_form_first() {
            const dash = makeDashboard()
            const spy = createTemporaryObject(signalSpyComponent, testCase, { target: dash, signalName: "quickAction" })
            tryCompare(findChild(dash, "sites-first-run"), "visible", true)
            mouseClick(findChild(dash, "quick-payroll"))
            let form = null
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            closeSheet(form)
            compare(spy.count, 0)
            compare(findChild(dash, "sites-first-run").visible, true)

            mouseClick(findChild(dash, "quick-payroll"))
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            findChild(form, "project-name").text = "Nhà xưởng"
            mouseClick(findChild(form, "save-project"))
            tryCompare(spy, "count", 1)
            compare(spy.signalArguments[0][0], "payroll")
            waitForCards(dash, 1)
            // With a Current site the action goes straight on.
            mouseClick(findChild(dash, "quick-excel"))
            compare(spy.count, 2)
            compare(spy.signalArguments[1][0], "excel")
            verify(findChild(root, "site-form") === null)
        }

        function test_a_quick_action_stops_when_the_page_has_gone() {
            const dash = createTemporaryObject(dashboardComponent, root, { width: 1280, height: 800 })
            let ran = 0
            dash.quickAction.connect(() => ran++)
            tryCompare(findChild(dash, "sites-first-run"), "visible", true)
            mouseClick(findChild(dash, "quick-payroll"))
            let form = null
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            let sheetGone = false
            let dashGone = false
            form.sheet.Component.destruction.connect(() => sheetGone = true)
            dash.Component.destruction.connect(() => dashGone = true)
            dash.destroy()
            tryVerify(() => dashGone, 3000, "the page is gone")
            findChild(form, "project-name").text = "Nhà xưởng"
            mouseClick(findChild(form, "save-project"))
            tryCompare(AppContext.sites, "count", 1)
            tryVerify(() => sheetGone, 3000, "the sheet is gone")
            compare(ran, 0)
        }

        function test_first_run_card_and_add_open_the_site_form() {
            const dash = makeDashboard()
            const firstRun = findChild(dash, "sites-first-run")
            tryCompare(firstRun, "visible", true)
            compare(findChild(firstRun, "emptyTitle").text, "Tạo công trình đầu tiên")
            compare(findChild(firstRun, "emptyText").text, "Thêm nhân công và bắt đầu chấm ba ca mỗi ngày.")
            compare(findChild(firstRun, "emptyAction").text, "Tạo công trình")
            compare(findChild(dash, "sites-toggle").visible, false)
            for (const key of ["emptyAction", "add-project"]) {
                mouseClick(findChild(key === "add-project" ? dash : firstRun, key))
                let form = null
                tryVerify(() => (form = findChild(root, "site-form")) !== null, 3000, key)
                compare(findChild(form, "project-name").text, "")
                closeSheet(form)
            }
        }

        // A menu pressed while a sheet is still going away may close again at
        // once; press until it stays open. Never press while it is still
        // appearing: on a busy machine its first entry may already lie under
        // the pointer.
        function openMenu(button, menu) {
            for (let i = 0; i < 10 && !menu.opened; ++i) {
                if (!menu.visible)
                    mouseClick(button)
                for (let t = 0; t < 100 && !menu.opened && (menu.visible || t < 10); ++t)
                    wait(50)
            }
            verify(menu.opened, "the options menu opens")
        }

        // In a narrow window the menu of the card at the right edge keeps 8 px from the edges.
        function test_the_options_menu_keeps_off_the_window_edges() {
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            tryCompare(AppContext.sites, "count", 1)
            const window = root.Window.window
            window.width = 420
            try {
                const dash = makeDashboard(420)
                waitForCards(dash, 1)
                const button = findChild(findChild(dash, "site-1"), "site-menu")
                const menu = findChild(button, "optionsMenu")
                openMenu(button, menu)
                const left = menu.background.mapToItem(null, 0, 0).x
                verify(left >= 8, "left " + left)
                verify(left + menu.background.width <= window.width - 8, "right " + (left + menu.background.width))
                menu.close()
                tryVerify(() => !menu.visible)
            } finally {
                window.width = 1280
            }
        }

        function test_the_options_menu_edits_and_deletes_a_site() {
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')")
            tryCompare(AppContext.sites, "count", 2)
            const dash = makeDashboard()
            waitForCards(dash, 2)
            const button = findChild(findChild(dash, "site-1"), "site-menu")
            compare(button.tooltip, "Tùy chọn Nhà kho")
            const menu = findChild(button, "optionsMenu")
            openMenu(button, menu)
            compare(menu.itemAt(0).text, "Sửa công trình")
            compare(menu.itemAt(1).text, "Xóa công trình")
            mouseClick(menu.itemAt(0))
            let form = null
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            compare(findChild(form, "project-name").text, "Nhà kho")
            closeSheet(form)

            openMenu(button, menu)
            mouseClick(menu.itemAt(1))
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null)
            compare(accept.text, "Xóa công trình")
            mouseClick(accept)
            tryCompare(AppContext.sites, "count", 1)
            waitForCards(dash, 1)
            compare(cardIds(dash), [2])
            tryCompare(messageBar, "text", "Đã xóa công trình.")
        }

        function test_header_by_width_data() {
            return [
                { tag: "wide with the rail", width: 1000, rail: true, logo: false, logoSize: 84, greeting: 25, weekday: true },
                { tag: "700 without the rail", width: 700, rail: false, logo: true, logoSize: 84, greeting: 25, weekday: true },
                { tag: "449 date alone", width: 449, rail: false, logo: true, logoSize: 84, greeting: 25, weekday: false },
                { tag: "374 small greeting", width: 374, rail: false, logo: true, logoSize: 84, greeting: 16, weekday: false },
                { tag: "359 small logo", width: 359, rail: false, logo: true, logoSize: 62, greeting: 16, weekday: false },
            ]
        }

        function test_header_by_width(data) {
            const dash = createTemporaryObject(dashboardComponent, root, { width: data.width, height: 800, railShown: data.rail })
            const logo = findChild(dash, "home-logo")
            compare(logo.visible, data.logo)
            compare(logo.size, data.logoSize)
            compare(findChild(dash, "home-greeting").text, "Xin chào!")
            compare(findChild(dash, "home-greeting").font.pixelSize, data.greeting)
            const today = AppContext.today.date
            compare(findChild(dash, "home-date").text,
                    data.weekday ? Format.weekdayName(today) + ", " + Format.shortDate(today) : Format.shortDate(today))
            compare(dash.margin, data.width >= 780 ? 28 : 16)
            compare(findChild(dash, "home-backup").ToolTip.text, "Sao lưu và khôi phục")
            compare(findChild(dash, "home-reminder").ToolTip.text, "Nhắc chấm công")
            compare(findChild(dash, "home-search").placeholderText, "Tìm công trình hoặc nhân công")
        }

        function test_sections_side_by_side_from_780() {
            for (const width of [780, 779]) {
                const dash = makeDashboard(width)
                waitForRendering(dash)
                const sites = findChild(dash, "home-sites")
                const actions = findChild(dash, "home-actions")
                if (width >= 780) {
                    verify(actions.x > sites.x + sites.width, "side by side at " + width)
                    fuzzyCompare(sites.width / actions.width, 6 / 5, 0.02)
                } else {
                    verify(actions.y > sites.y + sites.height - 1, "one below the other at " + width)
                }
                dash.destroy()
            }
        }

        function test_quick_action_tiles() {
            const dash = makeDashboard()
            const expected = [
                ["quick-attendance", "Chấm công hôm nay"], ["quick-excel", "Khai báo Excel"],
                ["quick-payroll", "Tính lương & xuất PDF"], ["quick-adjustment", "Tạm ứng & phụ cấp"],
            ]
            for (const [key, label] of expected)
                compare(findChild(findChild(dash, key), "tile-label").text, label)
            compare(findChild(dash, "quick-attendance").highlighted, true)
            compare(findChild(dash, "quick-excel").highlighted, false)
            // Two rows of two, in this order.
            const a = findChild(dash, "quick-attendance"), b = findChild(dash, "quick-excel")
            const c = findChild(dash, "quick-payroll")
            compare(a.y, b.y)
            verify(b.x > a.x)
            verify(c.y > a.y)
            compare(c.x, a.x)
        }

        function test_a_failed_summary_shows_the_error_until_the_retry() {
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            tryCompare(AppContext.sites, "count", 1)
            // A temporary table of the same name hides the workers from the summary's query.
            TestSupport.exec("CREATE TEMP TABLE workers (id INTEGER)")
            const dash = makeDashboard()
            const error = findChild(dash, "sites-error")
            tryCompare(error, "visible", true)
            compare(findChild(error, "emptyTitle").text, "Không đọc được dữ liệu")
            compare(cardIds(dash).length, 0)
            // The header, search and actions stay.
            compare(findChild(dash, "home-search").visible, true)
            compare(findChild(dash, "quick-payroll").visible, true)
            TestSupport.exec("DROP TABLE temp.workers")
            mouseClick(findChild(error, "emptyAction"))
            waitForCards(dash, 1)
            compare(error.visible, false)
        }

        function test_the_shell_shows_the_dashboard_and_its_shortcuts() {
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            tryCompare(AppContext.sites, "count", 1)
            const shell = createTemporaryObject(shellComponent, root)
            let dash = null
            tryVerify(() => (dash = findChild(shell, "home")) !== null)
            compare(findChild(dash, "home-logo").visible, false) // the rail holds the logo at 1280

            // The reminder note, twice: the second replaces the first.
            let shown = 0
            const count = () => { if (messageBar.text === "Nhắc chấm công hằng ngày hiện dùng trên Android.") shown++ }
            messageBar.textChanged.connect(count)
            mouseClick(findChild(dash, "home-reminder"))
            tryCompare(messageBar, "text", "Nhắc chấm công hằng ngày hiện dùng trên Android.")
            mouseClick(findChild(dash, "home-reminder"))
            tryVerify(() => shown === 2, 2000)
            messageBar.textChanged.disconnect(count)

            mouseClick(findChild(dash, "home-backup"))
            let sheet = null
            tryVerify(() => (sheet = findChild(root, "backup-sheet")) !== null)
            closeSheet(sheet)

            mouseClick(findChild(dash, "quick-attendance"))
            compare(shell.tab, HomeShell.Tab.Attendance)
        }

        function test_creating_the_first_site_sets_nothing_but_the_selection() {
            const before = TestSupport.preferenceKeys().filter(k => k !== "projectId")
            const shell = createTemporaryObject(shellComponent, root)
            let dash = null
            tryVerify(() => (dash = findChild(shell, "home")) !== null)
            mouseClick(findChild(dash, "add-project"))
            let form = null
            tryVerify(() => (form = findChild(root, "site-form")) !== null)
            findChild(form, "project-name").text = "Nhà xưởng"
            mouseClick(findChild(form, "save-project"))
            tryCompare(AppContext.sites, "count", 1)
            tryCompare(messageBar, "text", "Đã tạo và chọn công trình.")
            compare(TestSupport.preferenceKeys().sort(), before.concat(["projectId"]).sort())
        }

        Component {
            id: signalSpyComponent
            SignalSpy {}
        }
    }
}
