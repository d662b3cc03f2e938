import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The calendar date picker behind Ui.pickDate, in Vietnamese. It answers once,
// when it has closed: the chosen day, or null when cancelled.
Dialog {
    id: picker

    // All three are calendar days (local midnight).
    property date firstDate: new Date(1900, 0, 1)
    property date lastDate: new Date(2200, 11, 31)
    property date selectedDate: new Date()
    property var callback: null
    property var answer: null

    property int shownYear: selectedDate.getFullYear()
    property int shownMonth: selectedDate.getMonth()

    readonly property bool canGoBack: shownYear * 12 + shownMonth > firstDate.getFullYear() * 12 + firstDate.getMonth()
    readonly property bool canGoForward: shownYear * 12 + shownMonth < lastDate.getFullYear() * 12 + lastDate.getMonth()

    function dayOf(value) {
        return new Date(value.getFullYear(), value.getMonth(), value.getDate())
    }
    function inRange(day) {
        return day >= dayOf(firstDate) && day <= dayOf(lastDate)
    }
    function sameDay(a, b) {
        return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
    }
    function showMonth(year, month) {
        const d = new Date(year, month, 1)
        shownYear = d.getFullYear()
        shownMonth = d.getMonth()
    }
    function capitalised(s) {
        return s.length > 0 ? s.charAt(0).toLocaleUpperCase() + s.slice(1) : s
    }

    locale: Qt.locale("vi_VN")
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    padding: 16
    topPadding: 8

    onAboutToShow: Ui.routePushed(picker)
    onClosed: {
        Ui.routePopped(picker)
        const reply = picker.callback
        picker.callback = null
        if (typeof reply === "function")
            reply(picker.answer)
        picker.destroy()
    }

    background: Rectangle {
        radius: 28
        color: Theme.surface
    }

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

    contentItem: ColumnLayout {
        spacing: 4

        RowLayout {
            Layout.fillWidth: true

            DxText {
                objectName: "pickerMonthTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: picker.capitalised(picker.locale.standaloneMonthName(picker.shownMonth, Locale.LongFormat))
                      + " năm " + picker.shownYear
                textStyle: Theme.heading14
            }

            ToolButton {
                objectName: "pickerPreviousMonth"
                enabled: picker.canGoBack
                focusPolicy: Qt.NoFocus
                contentItem: Icon { name: "chevron_left"; opacity: parent.enabled ? 1 : 0.38 }
                onClicked: picker.showMonth(picker.shownYear, picker.shownMonth - 1)
            }

            ToolButton {
                objectName: "pickerNextMonth"
                enabled: picker.canGoForward
                focusPolicy: Qt.NoFocus
                contentItem: Icon { name: "chevron_right"; opacity: parent.enabled ? 1 : 0.38 }
                onClicked: picker.showMonth(picker.shownYear, picker.shownMonth + 1)
            }
        }

        DayOfWeekRow {
            Layout.fillWidth: true
            locale: picker.locale
            delegate: Item {
                required property string shortName
                implicitWidth: 40
                implicitHeight: 32

                Text {
                    anchors.fill: parent
                    text: parent.shortName
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        MonthGrid {
            id: grid
            objectName: "pickerMonthGrid"
            Layout.fillWidth: true
            locale: picker.locale
            year: picker.shownYear
            month: picker.shownMonth

            delegate: Item {
                id: cell

                required property int day
                required property int month
                required property int year
                required property bool today

                readonly property date cellDate: new Date(year, month, day)
                readonly property bool inMonth: month === grid.month
                readonly property bool selectable: inMonth && picker.inRange(cellDate)
                readonly property bool selected: inMonth && picker.sameDay(cellDate, picker.selectedDate)

                objectName: inMonth ? "pickerDay_" + day : ""
                implicitWidth: 40
                implicitHeight: 40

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
                    font.pixelSize: 14
                }

                MouseArea {
                    id: dayArea
                    anchors.fill: parent
                    enabled: cell.selectable
                    hoverEnabled: true
                    onClicked: picker.selectedDate = cell.cellDate
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8

        Item { Layout.fillWidth: true }

        TextButton {
            objectName: "pickerCancel"
            text: "Hủy"
            Layout.bottomMargin: 16
            onClicked: {
                picker.answer = null
                picker.close()
            }
        }

        TextButton {
            objectName: "pickerConfirm"
            text: "OK"
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: {
                picker.answer = picker.dayOf(picker.selectedDate)
                picker.close()
            }
        }
    }
}
