import QtQuick
import QtQuick.Controls
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 480
    height: 640
    visible: true

    Component { id: tileComponent; IconTile {} }
    Component { id: badgeComponent; StatusBadge {} }
    Component { id: loadingComponent; LoadingView { anchors.fill: parent } }
    Component { id: logoComponent; AppLogo {} }
    Component {
        id: headerComponent
        SectionHeader {
            width: 400
            title: "Nhân công"
            Button { objectName: "trailingButton"; text: "Thêm" }
        }
    }
    Component { id: bareHeaderComponent; SectionHeader { width: 300; title: "Tóm tắt" } }
    Component {
        id: barComponent
        BottomActionBar {
            width: 400
            PrimaryButton { objectName: "barChild"; text: "Lưu"; icon: "save" }
        }
    }

    // A list and a grid of 20 rows of 50 px under a header whose middle grows.
    Component {
        id: anchoredListComponent
        ListView {
            id: view
            property real extra: 0
            property int rows: 20
            width: 400
            height: 400
            model: rows
            header: headerBlock
            delegate: Rectangle { width: view.width; height: 50; objectName: "row-" + index }
            HeaderAnchor { view: view }
        }
    }
    Component {
        id: anchoredGridComponent
        GridView {
            id: view
            property real extra: 0
            property int rows: 20
            width: 400
            height: 400
            cellWidth: 200
            cellHeight: 50
            model: rows
            header: headerBlock
            delegate: Rectangle { width: 200; height: 50; objectName: "row-" + index }
            HeaderAnchor { view: view }
        }
    }
    Component {
        id: headerBlock
        Column {
            width: 400
            Rectangle { width: 10; height: 100 }
            Rectangle { width: 10; height: parent.parent.parent.extra }
            Rectangle { width: 10; height: 100 }
        }
    }

    // Buttons of every kind the screens use, and a field beside them.
    Component {
        id: keyboardComponent
        Column {
            property int presses: 0
            property int accepted: 0
            FilledButton { objectName: "filled"; text: "Lưu"; onClicked: parent.presses++ }
            PrimaryButton { objectName: "primary"; width: 200; text: "Lưu"; icon: "save"; onClicked: parent.presses++ }
            ToolButton { objectName: "tool"; text: "…"; onClicked: parent.presses++ }
            ItemDelegate { objectName: "delegate"; text: "Trang chủ"; onClicked: parent.presses++ }
            CheckBox { objectName: "check"; text: "Chọn tất cả"; onClicked: parent.presses++ }
            TextField { objectName: "field"; width: 200; onAccepted: parent.accepted++ }
        }
    }

    TestCase {
        name: "ScreenElements"
        when: windowShown

        function test_enterPressesTheFocusedButton_data() {
            return [
                { tag: "filled button, Return", key: "filled", press: Qt.Key_Return },
                { tag: "filled button, Enter", key: "filled", press: Qt.Key_Enter },
                { tag: "filled button, Space", key: "filled", press: Qt.Key_Space },
                { tag: "primary button", key: "primaryButtonControl", press: Qt.Key_Return },
                { tag: "tool button", key: "tool", press: Qt.Key_Return },
                { tag: "item delegate", key: "delegate", press: Qt.Key_Enter },
                { tag: "check box", key: "check", press: Qt.Key_Return },
            ]
        }

        function test_enterPressesTheFocusedButton(data) {
            const column = createTemporaryObject(keyboardComponent, root)
            const button = findChild(column, data.key)
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.activeFocus)
            keyClick(data.press)
            compare(column.presses, 1)
            verify(button.activeFocus)
        }

        function test_enterLeavesOtherKeysAndItemsAlone() {
            const column = createTemporaryObject(keyboardComponent, root)
            const button = findChild(column, "filled")
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(column.presses, 0)
            // A field keeps Enter for itself.
            findChild(column, "field").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(column.accepted, 1)
            compare(column.presses, 0)
        }

        function test_headerAnchor_data() {
            return [
                { tag: "list, header grows", grid: false, depth: 50, from: 0, to: 400 },
                { tag: "list, header grows taller than the view", grid: false, depth: 150, from: 0, to: 900 },
                { tag: "list, header shrinks", grid: false, depth: 50, from: 900, to: 0 },
                { tag: "grid, header grows", grid: true, depth: 50, from: 0, to: 400 },
                { tag: "grid, header shrinks", grid: true, depth: 50, from: 400, to: 0 },
                { tag: "empty list, header grows", grid: false, rows: 0, depth: 0, from: 0, to: 400 },
                { tag: "empty grid, header grows", grid: true, rows: 0, depth: 0, from: 0, to: 400 },
            ]
        }

        // Wherever the view showed the header, its top stays on screen where it was.
        function test_headerAnchor(data) {
            const view = createTemporaryObject(data.grid ? anchoredGridComponent : anchoredListComponent, root,
                                               { extra: data.from, rows: data.rows === undefined ? 20 : data.rows })
            waitForRendering(view)
            view.contentY = view.originY + data.depth
            const top = view.headerItem.y - view.contentY
            view.extra = data.to
            waitForRendering(view)
            compare(view.headerItem.height, 200 + data.to)
            compare(view.headerItem.y - view.contentY, top)
        }

        // While the view shows rows, the rows stay and the header changes out of sight.
        function test_headerAnchorLeavesTheRows() {
            const view = createTemporaryObject(anchoredListComponent, root)
            waitForRendering(view)
            view.positionViewAtIndex(10, ListView.Beginning)
            const row = view.itemAtIndex(10).y - view.contentY
            view.extra = 400
            waitForRendering(view)
            compare(view.itemAtIndex(10).y - view.contentY, row)
        }

        function test_iconTile() {
            const tile = createTemporaryObject(tileComponent, root, {
                icon: "payments", foregroundColor: "#08784A", backgroundColor: "#E4F9EF", size: 40
            })
            compare(tile.width, 40)
            compare(tile.height, 40)
            compare(tile.radius, 13)
            compare(tile.color.toString(), "#e4f9ef")
            const icon = findChild(tile, "tileIcon")
            compare(icon.name, "payments")
            fuzzyCompare(icon.size, 22, 0.001)
            compare(icon.color.toString(), "#08784a")
            compare(icon.x + icon.width / 2, 20)
        }

        function test_statusBadge() {
            const badge = createTemporaryObject(badgeComponent, root, {
                text: "Đã đồng bộ", backgroundColor: "#E4F9EF", textColor: "#08784A"
            })
            compare(badge.radius, 20)
            compare(badge.color.toString(), "#e4f9ef")
            const label = findChild(badge, "badgeText")
            compare(label.text, "Đã đồng bộ")
            compare(label.font.pixelSize, 12)
            compare(label.font.weight, Font.Bold)
            compare(label.color.toString(), "#08784a")
            verify(badge.width > label.width)
        }

        function test_sectionHeaderTitleTakesTheFreeWidth() {
            const header = createTemporaryObject(headerComponent, root)
            const title = findChild(header, "sectionTitle")
            const trailing = findChild(header, "trailingButton")
            verify(trailing)
            compare(title.text, "Nhân công")
            compare(title.font.pixelSize, 18)
            const trailingRight = trailing.mapToItem(header, trailing.width, 0).x
            fuzzyCompare(trailingRight, header.width, 1)
            verify(title.width > header.width - trailing.width - 20)
        }

        function test_sectionHeaderWithoutTrailing() {
            const header = createTemporaryObject(bareHeaderComponent, root)
            const title = findChild(header, "sectionTitle")
            compare(title.text, "Tóm tắt")
            // Only the row's spacing to the empty slot is left over.
            fuzzyCompare(title.width, header.width, 8)
        }

        function test_bottomActionBarStretchesItsChild() {
            const bar = createTemporaryObject(barComponent, root)
            const child = findChild(bar, "barChild")
            verify(child)
            compare(child.width, bar.width - bar.leftPadding - bar.rightPadding)
            compare(bar.background.color.toString(), "#ffffff")
            const rule = findChild(bar.background, "barRule")
            compare(rule.y, 0)
            compare(rule.height, 1)
            compare(rule.width, bar.width)
            compare(rule.color.toString(), "#f0e6dc")
            verify(bar.height >= child.height)
        }

        function test_loadingViewRingIsCentred() {
            const view = createTemporaryObject(loadingComponent, root)
            const ring = findChild(view, "loadingRing")
            compare(ring.width, 28)
            compare(ring.strokeWidth, 3)
            compare(ring.x + ring.width / 2, root.width / 2)
            compare(ring.y + ring.height / 2, root.height / 2)
        }

        function test_appLogoIsTheAssetScaled() {
            const logo = createTemporaryObject(logoComponent, root, { size: 84 })
            compare(logo.width, 84)
            compare(logo.height, 84)
            const image = findChild(logo, "logoImage")
            tryCompare(image, "status", Image.Ready)
            compare(image.sourceSize.width, 258)
            compare(image.sourceSize.height, 258)
            compare(image.paintedWidth, 84)
            compare(image.paintedHeight, 84)
        }
    }
}
