import QtQuick
import QtQuick.Controls
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 1000
    height: 700
    visible: true

    Component {
        id: pickContent
        Column {
            property var sheet
            property string label
            spacing: 8
            Label { objectName: "sheetLabel"; text: parent.label }
            Button { objectName: "choose"; text: "Chọn"; onClicked: sheet.closeWith({ id: 7 }) }
        }
    }

    Component {
        id: tallContent
        Column {
            property var sheet
            Repeater {
                model: 20
                Rectangle { width: 100; height: 60; color: "#E7F3FF" }
            }
            TextField { objectName: "lastField"; width: 200 }
        }
    }

    QtObject {
        id: observer
        property var events: []
        function pushed(route, popup) { events.push("pushed") }
        function popped(route) { events.push("popped") }
    }

    TestCase {
        name: "OpenSheet"
        when: windowShown

        property var answers: []

        function init() {
            Ui.host = root
            Ui.observer = null
            root.width = 1000
            answers = []
        }

        function open(component, props) {
            const sheet = Ui.openSheet(component, props, value => answers.push(value))
            verify(sheet)
            tryCompare(sheet, "opened", true)
            return sheet
        }

        function test_contentClosesWithItsResult() {
            const sheet = open(pickContent, { label: "Chọn công trình" })
            compare(findChild(sheet.contentObject, "sheetLabel").text, "Chọn công trình")
            mouseClick(findChild(sheet.contentObject, "choose"))
            tryCompare(answers, "length", 1)
            compare(answers[0].id, 7)
        }

        function test_dismissGivesUndefined_data() {
            return [ { tag: "barrier" }, { tag: "escape" } ]
        }

        function test_dismissGivesUndefined(data) {
            const sheet = open(pickContent, {})
            let gone = false
            sheet.Component.destruction.connect(() => gone = true)
            if (data.tag === "barrier")
                mouseClick(root, 20, 20)
            else
                keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
            compare(answers[0], undefined)
            // Once, also after the sheet has gone.
            tryVerify(() => gone, 3000, "the sheet is gone")
            compare(answers.length, 1)
        }

        function test_atMost600WideAtTheBottom() {
            const sheet = open(pickContent, {})
            compare(sheet.width, 600)
            compare(sheet.x, 200)
            compare(sheet.y + sheet.height, root.height)
            const content = sheet.contentObject
            const left = content.mapToItem(root, 0, 0).x
            verify(left > sheet.x, "side margin")
            compare(left - sheet.x, sheet.x + sheet.width - (left + content.width))
            keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
        }

        function test_narrowHostGivesTheFullWidth() {
            root.width = 420
            const sheet = open(pickContent, {})
            compare(sheet.width, 420)
            keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
        }

        function test_tallContentScrollsAndKeepsTheFocusedFieldInView() {
            const sheet = open(tallContent, {})
            compare(sheet.height, root.height)
            const scroller = sheet.contentItem
            verify(scroller.contentHeight > scroller.height)
            compare(scroller.contentY, 0)
            const field = findChild(sheet.contentObject, "lastField")
            field.forceActiveFocus()
            const r = field.mapToItem(scroller, 0, 0, field.width, field.height)
            verify(r.y >= 0 && r.y + r.height <= scroller.height, "field at " + r.y)
            keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
        }

        function test_reportsItselfToTheObserver() {
            observer.events = []
            Ui.observer = observer
            const sheet = open(pickContent, {})
            compare(observer.events, ["pushed"])
            mouseClick(root, 20, 20)
            tryCompare(answers, "length", 1)
            compare(observer.events, ["pushed", "popped"])
        }
    }
}
