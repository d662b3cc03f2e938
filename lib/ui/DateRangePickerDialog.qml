import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The calendar date-range picker behind Ui.pickDateRange, in Vietnamese. The
// first day pressed starts the range and the next one on or after it ends it
// (a day before the start starts anew). It answers once, when it has closed:
// { start, end } at local midnight, or null when cancelled.
CalendarDialog {
    id: picker
    objectName: "date-range-picker"

    property date firstDate: new Date(1900, 0, 1)
    property date lastDate: new Date(2200, 11, 31)
    // Calendar days, or null while not chosen.
    property var startDate: null
    property var endDate: null
    property string helpText: "Chọn khoảng ngày"

    readonly property date firstShown: startDate !== null ? startDate : new Date()

    function choose(day) {
        if (startDate !== null && endDate === null && day.getTime() >= startDate.getTime()) {
            endDate = day
        } else {
            startDate = day
            endDate = null
        }
    }
    function endText(day, placeholder) {
        return day === null ? placeholder : Qt.formatDate(day, "dd/MM/yyyy")
    }

    canConfirm: startDate !== null && endDate !== null
    onConfirmed: picker.answer = { start: picker.dayOf(picker.startDate), end: picker.dayOf(picker.endDate) }

    header: ColumnLayout {
        spacing: 4

        DxText {
            objectName: "rangeHelpText"
            Layout.topMargin: 20
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: picker.helpText
            textStyle: Theme.body13
        }
        DxText {
            objectName: "rangeSelectedText"
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 12
            text: picker.endText(picker.startDate, "Ngày bắt đầu") + " – " + picker.endText(picker.endDate, "Ngày kết thúc")
            textStyle: Theme.heading20
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }
    }

    contentItem: CalendarMonth {
        locale: picker.locale
        firstDate: picker.firstDate
        lastDate: picker.lastDate
        shownYear: picker.firstShown.getFullYear()
        shownMonth: picker.firstShown.getMonth()
        rangeStart: picker.startDate
        rangeEnd: picker.endDate
        onDayClicked: function(day) { picker.choose(day) }
    }
}
