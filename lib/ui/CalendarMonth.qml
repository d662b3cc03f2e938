import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One month of the calendar pickers: its title with the previous and next
// month buttons, the weekday row and the days. The chosen days (one, or the
// two ends of a range with the days between them banded) are marked; today
// has a ring. dayClicked(day) at local midnight for a day within the limits.
ColumnLayout {
    id: calendar

    property var locale: Qt.locale("vi_VN")
    property date firstDate: new Date(1900, 0, 1)
    property date lastDate: new Date(2200, 11, 31)
    property int shownYear: new Date().getFullYear()
    property int shownMonth: new Date().getMonth()
    // Calendar days or null; a single day has both set to it.
    property var rangeStart: null
    property var rangeEnd: null

    signal dayClicked(date day)

    readonly property bool canGoBack: shownYear * 12 + shownMonth > firstDate.getFullYear() * 12 + firstDate.getMonth()
    readonly property bool canGoForward: shownYear * 12 + shownMonth < lastDate.getFullYear() * 12 + lastDate.getMonth()

    function dayOf(value) {
        return new Date(value.getFullYear(), value.getMonth(), value.getDate())
    }
    function inLimits(day) {
        return day.getTime() >= dayOf(firstDate).getTime() && day.getTime() <= dayOf(lastDate).getTime()
    }
    function sameDay(a, b) {
        return a !== null && b !== null && a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth()
               && a.getDate() === b.getDate()
    }
    function showMonth(year, month) {
        const d = new Date(year, month, 1)
        shownYear = d.getFullYear()
        shownMonth = d.getMonth()
    }
    function capitalised(s) {
        return s.length > 0 ? s.charAt(0).toLocaleUpperCase() + s.slice(1) : s
    }

    spacing: 4

    RowLayout {
        Layout.fillWidth: true

        DxText {
            objectName: "pickerMonthTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            text: calendar.capitalised(calendar.locale.standaloneMonthName(calendar.shownMonth, Locale.LongFormat))
                  + " năm " + calendar.shownYear
            textStyle: Theme.heading14
        }

        ToolButton {
            objectName: "pickerPreviousMonth"
            enabled: calendar.canGoBack
            focusPolicy: Qt.NoFocus
            contentItem: Icon { name: "chevron_left"; opacity: parent.enabled ? 1 : 0.38 }
            onClicked: calendar.showMonth(calendar.shownYear, calendar.shownMonth - 1)
        }

        ToolButton {
            objectName: "pickerNextMonth"
            enabled: calendar.canGoForward
            focusPolicy: Qt.NoFocus
            contentItem: Icon { name: "chevron_right"; opacity: parent.enabled ? 1 : 0.38 }
            onClicked: calendar.showMonth(calendar.shownYear, calendar.shownMonth + 1)
        }
    }

    DayOfWeekRow {
        Layout.fillWidth: true
        locale: calendar.locale
        delegate: Item {
            required property string shortName
            implicitWidth: 40
            implicitHeight: 32

            Text {
                anchors.fill: parent
                text: parent.shortName
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    MonthGrid {
        id: grid
        objectName: "pickerMonthGrid"
        Layout.fillWidth: true
        locale: calendar.locale
        year: calendar.shownYear
        month: calendar.shownMonth
        spacing: 0

        delegate: Item {
            id: cell

            required property int day
            required property int month
            required property int year
            required property bool today

            readonly property date cellDate: new Date(year, month, day)
            readonly property bool inMonth: month === grid.month
            readonly property bool selectable: inMonth && calendar.inLimits(cellDate)
            readonly property bool isStart: inMonth && calendar.sameDay(cellDate, calendar.rangeStart)
            readonly property bool isEnd: inMonth && calendar.sameDay(cellDate, calendar.rangeEnd)
            readonly property bool selected: isStart || isEnd
            readonly property bool isRange: calendar.rangeStart !== null && calendar.rangeEnd !== null
                                            && !calendar.sameDay(calendar.rangeStart, calendar.rangeEnd)
            readonly property bool within: inMonth && isRange && cellDate.getTime() > calendar.rangeStart.getTime()
                                           && cellDate.getTime() < calendar.rangeEnd.getTime()

            objectName: inMonth ? "pickerDay_" + day : ""
            implicitWidth: 40
            implicitHeight: 40

            // The band of a range: whole between its ends, half at each end.
            Rectangle {
                objectName: "dayBand"
                visible: cell.within || (cell.isRange && cell.selected)
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height
                x: cell.isStart && !cell.within ? parent.width / 2 : 0
                width: cell.within ? parent.width : parent.width / 2
                color: Theme.blueLight
            }

            Rectangle {
                objectName: "dayMark"
                anchors.centerIn: parent
                width: 36
                height: 36
                radius: 18
                visible: cell.inMonth
                color: cell.selected ? Theme.accent
                     : dayArea.containsMouse && cell.selectable ? Theme.blueLight : "transparent"
                border.width: cell.today && !cell.selected ? 1 : 0
                border.color: Theme.accent
            }

            Text {
                anchors.centerIn: parent
                visible: cell.inMonth
                text: cell.day
                color: cell.selected ? Theme.surface : cell.today ? Theme.accent : Theme.ink
                opacity: cell.selectable ? 1 : 0.38
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeBody
            }

            MouseArea {
                id: dayArea
                anchors.fill: parent
                enabled: cell.selectable
                hoverEnabled: true
                onClicked: calendar.dayClicked(cell.cellDate)
            }
        }
    }
}
