import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 600
    height: 800
    visible: true

    TestCase {
        name: "PickDate"
        when: windowShown

        property var answers: []

        function init() {
            Ui.host = root
            answers = []
        }

        function open(first, initial, last) {
            const dialog = Ui.pickDate(first, initial, last, value => answers.push(value))
            verify(dialog)
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function part(dialog, name) {
            const found = findChild(dialog.contentItem, name) || findChild(dialog.footer, name)
                          || findChild(dialog.header, name)
            verify(found, name)
            return found
        }

        function test_vietnameseMonthAndChosenDay() {
            const dialog = open(new Date(1900, 0, 1), new Date(2025, 2, 5, 17, 30), new Date(2200, 11, 31))
            compare(part(dialog, "pickerMonthTitle").text, "Tháng 3 năm 2025")
            compare(part(dialog, "pickerSelectedDate").text, "Thứ Tư, 5 tháng 3, 2025")
            compare(part(dialog, "pickerCancel").text, "Hủy")
            keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
        }

        function test_choosingADayGivesItAtMidnight() {
            const dialog = open(new Date(1900, 0, 1), new Date(2025, 2, 5), new Date(2200, 11, 31))
            mouseClick(part(dialog, "pickerDay_18"))
            mouseClick(part(dialog, "pickerConfirm"))
            tryCompare(answers, "length", 1)
            const day = answers[0]
            compare(day.getFullYear(), 2025)
            compare(day.getMonth(), 2)
            compare(day.getDate(), 18)
            compare(day.getHours(), 0)
            compare(day.getMinutes(), 0)
        }

        function test_confirmWithoutChoosingGivesTheInitialDay() {
            const dialog = open(new Date(1900, 0, 1), new Date(2024, 1, 29, 23, 59), new Date(2200, 11, 31))
            mouseClick(part(dialog, "pickerConfirm"))
            tryCompare(answers, "length", 1)
            compare(answers[0].getTime(), new Date(2024, 1, 29).getTime())
        }

        function test_closingOtherwiseGivesNull_data() {
            return [ { tag: "cancel" }, { tag: "escape" }, { tag: "outside" } ]
        }

        function test_closingOtherwiseGivesNull(data) {
            const dialog = open(new Date(1900, 0, 1), new Date(2025, 2, 5), new Date(2200, 11, 31))
            let gone = false
            dialog.Component.destruction.connect(() => gone = true)
            if (data.tag === "cancel")
                mouseClick(part(dialog, "pickerCancel"))
            else if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 3, 3)
            tryCompare(answers, "length", 1)
            compare(answers[0], null)
            // Once, also after the dialog has gone.
            tryVerify(() => gone, 3000, "the dialog is gone")
            compare(answers.length, 1)
        }

        function test_monthNavigation() {
            const dialog = open(new Date(1900, 0, 1), new Date(2025, 11, 20), new Date(2200, 11, 31))
            mouseClick(part(dialog, "pickerNextMonth"))
            compare(part(dialog, "pickerMonthTitle").text, "Tháng 1 năm 2026")
            mouseClick(part(dialog, "pickerPreviousMonth"))
            mouseClick(part(dialog, "pickerPreviousMonth"))
            compare(part(dialog, "pickerMonthTitle").text, "Tháng 11 năm 2025")
            mouseClick(part(dialog, "pickerDay_3"))
            mouseClick(part(dialog, "pickerConfirm"))
            tryCompare(answers, "length", 1)
            compare(answers[0].getTime(), new Date(2025, 10, 3).getTime())
        }

        function test_datesOutsideTheRangeCannotBeChosen() {
            const dialog = open(new Date(2025, 2, 10, 15, 0), new Date(2025, 2, 12), new Date(2025, 2, 20))
            compare(part(dialog, "pickerPreviousMonth").enabled, false)
            compare(part(dialog, "pickerNextMonth").enabled, false)
            mouseClick(part(dialog, "pickerDay_5"))
            mouseClick(part(dialog, "pickerDay_25"))
            // The first day counts from its midnight, so the 10th is allowed.
            mouseClick(part(dialog, "pickerDay_10"))
            mouseClick(part(dialog, "pickerConfirm"))
            tryCompare(answers, "length", 1)
            compare(answers[0].getTime(), new Date(2025, 2, 10).getTime())
        }

        function test_todayIsMarked() {
            const now = new Date()
            const dialog = open(new Date(1900, 0, 1), new Date(now.getFullYear(), now.getMonth(), 1), new Date(2200, 11, 31))
            const todayCell = part(dialog, "pickerDay_" + now.getDate())
            const other = part(dialog, "pickerDay_" + (now.getDate() === 1 ? 2 : 1))
            verify(findChild(todayCell, "dayMark").border.width > 0)
            compare(findChild(other, "dayMark").border.width, 0)
            keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
        }
    }
}
