import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 480
    height: 640
    visible: true

    QtObject {
        id: observer
        property var events: []
        function pushed(route, popup) { events.push(["pushed", route, popup]) }
        function popped(route) { events.push(["popped", route]) }
    }

    TestCase {
        name: "ConfirmAction"
        when: windowShown

        property var answers: []

        function init() {
            Ui.host = root
            Ui.observer = null
            answers = []
        }

        function ask(args) {
            const record = answer => answers.push(answer)
            const dialog = args.length === 0
                ? Ui.confirmAction("Xóa nhân công này?", "Xóa nhân công", record)
                : Ui.confirmAction("Lưu thay đổi?", "Lưu", record, args[0], args[1])
            verify(dialog)
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function button(dialog, name) {
            const found = findChild(dialog.footer, name)
            verify(found, name)
            return found
        }

        function test_defaultsAreARedDeleteButton() {
            const dialog = ask([])
            compare(dialog.header.text, "Xóa nhân công")
            compare(dialog.contentItem.text, "Xóa nhân công này?")
            compare(button(dialog, "confirmCancel").text, "Hủy")
            const accept = button(dialog, "confirmAccept")
            compare(accept.text, "Xóa")
            compare(accept.fillColor.toString(), "#c13542")
            mouseClick(button(dialog, "confirmCancel"))
            tryCompare(answers, "length", 1)
        }

        function test_notDestructiveUsesTheAccentColour() {
            const dialog = ask(["Lưu", false])
            const accept = button(dialog, "confirmAccept")
            compare(accept.text, "Lưu")
            compare(accept.fillColor.toString(), "#0084ff")
            mouseClick(accept)
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_answers_data() {
            return [
                { tag: "confirm", how: "accept", answer: true },
                { tag: "cancel", how: "cancel", answer: false },
                { tag: "escape", how: "escape", answer: false },
                { tag: "outside", how: "outside", answer: false },
            ]
        }

        function test_answers(data) {
            const dialog = ask([])
            let gone = false
            dialog.Component.destruction.connect(() => gone = true)
            if (data.how === "accept")
                mouseClick(button(dialog, "confirmAccept"))
            else if (data.how === "cancel")
                mouseClick(button(dialog, "confirmCancel"))
            else if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 5, 5)
            tryCompare(answers, "length", 1)
            compare(answers[0], data.answer)
            // Exactly once, also after the dialog has gone.
            tryVerify(() => gone, 3000, "the dialog is gone")
            compare(answers.length, 1)
        }

        function test_reportsItselfToTheObserverWhileOpen() {
            observer.events = []
            Ui.observer = observer
            const dialog = ask([])
            compare(observer.events.length, 1)
            compare(observer.events[0][0], "pushed")
            verify(observer.events[0][1] === dialog)
            compare(observer.events[0][2], true)
            keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
            compare(observer.events.length, 2)
            compare(observer.events[1][0], "popped")
            verify(observer.events[1][1] === dialog)
        }
    }
}
