import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 480
    height: 200
    visible: true

    Component {
        id: fieldComponent
        SearchField {
            width: 400
            property var reports: []
            onEdited: text => reports.push(text)
        }
    }

    TestCase {
        name: "SearchField"
        when: windowShown

        function make(props) {
            const field = createTemporaryObject(fieldComponent, root, props)
            verify(field)
            return field
        }

        function test_startsWithTheInitialTextAndTheHint() {
            const field = make({ hint: "Tìm tên nhân công", initialText: "An" })
            compare(field.text, "An")
            compare(field.placeholderText, "Tìm tên nhân công")
            compare(field.EnterKey.type, Qt.EnterKeySearch)
            compare(field.reports.length, 0)
        }

        function test_initialTextIsReadOnce() {
            const field = make({ initialText: "Bình" })
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(field.text, "Bìnha")
            field.initialText = "Khác"
            compare(field.text, "Bìnha")
        }

        function test_typingReportsEveryChange() {
            const field = make({ hint: "Tìm" })
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_Backspace)
            compare(field.reports, ["a", "ab", "a"])
        }

        function test_clearButtonOnlyWithText() {
            const field = make({})
            const clear = findChild(field, "clearSearch")
            verify(clear)
            compare(clear.visible, false)
            field.forceActiveFocus()
            keyClick(Qt.Key_X)
            compare(clear.visible, true)
            keyClick(Qt.Key_Backspace)
            compare(clear.visible, false)
        }

        function test_clearingReportsTheEmptyTextOnce() {
            const field = make({ initialText: "Nguyễn" })
            const clear = findChild(field, "clearSearch")
            compare(clear.visible, true)
            mouseClick(clear)
            compare(field.text, "")
            compare(field.reports, [""])
            compare(clear.visible, false)
        }

        function test_clearButtonTooltip() {
            const field = make({ initialText: "a" })
            const clear = findChild(field, "clearSearch")
            const tip = findChild(clear, "clearSearchTip")
            verify(tip)
            compare(tip.text, "Xóa tìm kiếm")
            compare(tip.visible, false)
            mouseMove(clear, clear.width / 2, clear.height / 2)
            tryCompare(tip, "visible", true)
        }
    }
}
