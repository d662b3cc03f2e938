import QtQuick
import QtTest
import Dorvanex.Ui

// The date-range picker behind Ui.pickDateRange.
Item {
    id: root
    width: 600
    height: 800
    visible: true

    TestCase {
        name: "PickDateRange"
        when: windowShown

        property var answers: []

        function init() {
            Ui.host = root
            answers = []
        }

        function open(start, end) {
            const dialog = Ui.pickDateRange(new Date(1900, 0, 1), start, end, new Date(2200, 11, 31),
                                            value => answers.push(value), "Chọn kỳ lương", "Áp dụng")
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

        function test_the_initial_range_and_the_texts() {
            const dialog = open(new Date(2024, 4, 1, 15, 0), new Date(2024, 4, 31))
            compare(part(dialog, "rangeHelpText").text, "Chọn kỳ lương")
            compare(part(dialog, "rangeSelectedText").text, "01/05/2024 – 31/05/2024")
            compare(part(dialog, "pickerMonthTitle").text, "Tháng 5 năm 2024")
            compare(part(dialog, "pickerConfirm").text, "Áp dụng")
            // The days between the ends are banded.
            const inside = part(dialog, "pickerDay_15")
            verify(findChild(part(dialog, "pickerDay_15"), "dayBand").visible)
            verify(findChild(part(dialog, "pickerDay_1"), "dayBand").visible)
            verify(findChild(part(dialog, "pickerDay_31"), "dayBand").visible)
            compare(part(dialog, "pickerCancel").text, "Hủy")
            mouseClick(part(dialog, "pickerConfirm"))
            tryCompare(answers, "length", 1)
            compare(answers[0].start.getTime(), new Date(2024, 4, 1).getTime())
            compare(answers[0].end.getTime(), new Date(2024, 4, 31).getTime())
        }

        function test_choosing_a_new_range() {
            const dialog = open(new Date(2024, 4, 1), new Date(2024, 4, 31))
            // A first press starts anew; a day before the start starts again there.
            mouseClick(part(dialog, "pickerDay_10"))
            compare(part(dialog, "rangeSelectedText").text, "10/05/2024 – Ngày kết thúc")
            verify(!findChild(part(dialog, "pickerDay_15"), "dayBand").visible)
            verify(!part(dialog, "pickerConfirm").enabled)
            mouseClick(part(dialog, "pickerDay_4"))
            compare(part(dialog, "rangeSelectedText").text, "04/05/2024 – Ngày kết thúc")
            mouseClick(part(dialog, "pickerNextMonth"))
            mouseClick(part(dialog, "pickerDay_3"))
            compare(part(dialog, "rangeSelectedText").text, "04/05/2024 – 03/06/2024")
            mouseClick(part(dialog, "pickerConfirm"))
            tryCompare(answers, "length", 1)
            compare(answers[0].start.getTime(), new Date(2024, 4, 4).getTime())
            compare(answers[0].end.getTime(), new Date(2024, 5, 3).getTime())
        }

        function test_one_day_is_a_range() {
            const dialog = open(new Date(2024, 4, 1), new Date(2024, 4, 31))
            mouseClick(part(dialog, "pickerDay_7"))
            mouseClick(part(dialog, "pickerDay_7"))
            mouseClick(part(dialog, "pickerConfirm"))
            tryCompare(answers, "length", 1)
            compare(answers[0].start.getTime(), new Date(2024, 4, 7).getTime())
            compare(answers[0].end.getTime(), new Date(2024, 4, 7).getTime())
        }

        function test_closing_otherwise_gives_null_data() {
            return [ { tag: "cancel" }, { tag: "escape" } ]
        }

        function test_closing_otherwise_gives_null(data) {
            const dialog = open(new Date(2024, 4, 1), new Date(2024, 4, 31))
            mouseClick(part(dialog, "pickerDay_9"))
            if (data.tag === "cancel")
                mouseClick(part(dialog, "pickerCancel"))
            else
                keyClick(Qt.Key_Escape)
            tryCompare(answers, "length", 1)
            compare(answers[0], null)
        }
    }
}
