import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The calendar date picker behind Ui.pickDate, in Vietnamese. It answers once,
// when it has closed: the chosen day, or null when cancelled.
CalendarDialog {
    id: picker

    // All three are calendar days (local midnight).
    property date firstDate: new Date(1900, 0, 1)
    property date lastDate: new Date(2200, 11, 31)
    property date selectedDate: new Date()

    onConfirmed: picker.answer = picker.dayOf(picker.selectedDate)

    header: ColumnLayout {
        spacing: 4

        DxText {
            Layout.topMargin: 20
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: "Chọn ngày"
            textStyle: Theme.body13
        }
        DxText {
            objectName: "pickerSelectedDate"
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 12
            text: picker.capitalised(picker.selectedDate.toLocaleDateString(picker.locale, "dddd, d MMMM, yyyy"))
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
        shownYear: picker.selectedDate.getFullYear()
        shownMonth: picker.selectedDate.getMonth()
        rangeStart: picker.selectedDate
        rangeEnd: picker.selectedDate
        onDayClicked: function(day) { picker.selectedDate = day }
    }
}
