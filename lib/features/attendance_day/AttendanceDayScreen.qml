import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.AttendanceDay

// The attendance tab: one day of the Current site, a card per active
// worker with the three shifts and a note. Marks are kept here until the
// day is saved; leaving the day, the site or the tab asks first.
Item {
    id: screen
    objectName: "attendance-screen"

    // The width the cards keep to, centred; the save bar spans the whole screen.
    property real columnWidth: width

    // Runs the shell's open-workers action.
    signal openWorkers()

    readonly property alias model: day
    readonly property int columns: (Window.window ? Window.window.width : width) > 950 ? 2 : 1
    readonly property int gap: 12

    DayScreenModel {
        id: day
        siteId: AppContext.sites.currentId
    }

    Component { id: leaveDialogComponent; LeaveDialog {} }
    Component { id: noteEditorComponent; NoteEditorDialog {} }

    // Answers done(true) when the shown day may be left: at once for a clean
    // day, after saving or discarding for unsaved marks, never while saving.
    function leaveCheck(done) {
        const state = day.leaveState()
        if (state === DayScreenModel.Refuse) {
            done(false)
            return
        }
        if (state === DayScreenModel.Go) {
            done(true)
            return
        }
        Ui.openPopup(leaveDialogComponent, {
            dayText: day.loadedDateText(),
            callback: function(answer) {
                if (!screen || !day) {
                    done(false)
                } else if (answer === "save") {
                    day.save(function(ok) { done(ok === true) })
                } else if (answer === "discard") {
                    day.discardChanges()
                    done(true)
                } else {
                    done(false)
                }
            }
        })
    }

    function changeDate(key) {
        if (!key || !day.changesDay(key))
            return
        leaveCheck(function(allowed) {
            if (allowed && screen && day)
                day.showDate(key)
        })
    }

    // Opens the date picker on the shown day; returns it.
    function pickDate() {
        return Ui.pickDate(new Date(1900, 0, 1), day.shownDayStart, new Date(2200, 11, 31), function(picked) {
            if (picked && screen)
                screen.changeDate(Qt.formatDate(picked, "yyyy-MM-dd"))
        })
    }

    function clearDay() {
        if (day.saving)
            return
        const key = day.shownDateKey
        const siteId = day.siteId
        Ui.confirmAction("Xóa tất cả ca và ghi chú ngày " + day.shownDateText
                         + " của công trình này. Ngày đó sẽ không còn tính là một ngày chấm công.",
                         "Bỏ chấm cả ngày?",
                         function(confirmed) {
                             if (confirmed && screen && day)
                                 day.clearDay(key, siteId)
                         }, "Bỏ chấm", true)
    }

    function editNote(workerId) {
        Ui.openPopup(noteEditorComponent, {
            workerName: day.fullNameOf(workerId),
            note: day.noteOf(workerId),
            callback: function(text) {
                if (text !== null && text !== undefined && screen && day && !day.saving)
                    day.setNote(workerId, text)
            }
        })
    }

    Loader {
        anchors.fill: parent
        sourceComponent: day.status === LoadStatus.Failed ? failedView
                       : day.status === LoadStatus.Loading ? loadingView
                       : dayView
    }

    Component {
        id: failedView
        ErrorView {
            objectName: "attendance-error"
            errorText: day.errorText
            onRetry: day.retry()
        }
    }
    Component { id: loadingView; LoadingView {} }

    Component {
        id: dayView
        ColumnLayout {
            spacing: 0

            GridView {
                id: grid
                objectName: "attendance-cards"
                Layout.fillWidth: true
                Layout.maximumWidth: screen.columnWidth - 16 - (16 - screen.gap)
                Layout.alignment: Qt.AlignHCenter
                Layout.fillHeight: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16 - screen.gap
                clip: true
                topMargin: 16
                bottomMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                cellWidth: Math.floor(width / screen.columns)
                cellHeight: 182 + screen.gap
                model: day
                // No card is ever current: the view would give its current
                // card the keyboard whenever the list changes, taking it from
                // the search while the user types.
                currentIndex: -1
                onCurrentIndexChanged: if (currentIndex !== -1) currentIndex = -1
                reuseItems: true
                ScrollBar.vertical: ScrollBar {}
                onMovementStarted: grid.forceActiveFocus()
                HeaderAnchor { view: grid }

                header: ColumnLayout {
                    width: grid.width - screen.gap
                    spacing: 14

                    DateBar { Layout.fillWidth: true }

                    SiteSwitcher {
                        Layout.fillWidth: true
                        label: "Công trình"
                        beforeSwitch: screen.leaveCheck
                    }

                    OutlinedButton {
                        id: markAll
                        objectName: "mark-all"
                        visible: day.activeCount > 0
                        enabled: !day.saving
                        Layout.fillWidth: true
                        text: "Tích nhanh tất cả: Sáng + Chiều"
                        onClicked: day.markAll()
                        contentItem: Item {
                            implicitWidth: markAllRow.implicitWidth
                            implicitHeight: markAllRow.implicitHeight
                            Row {
                                id: markAllRow
                                anchors.centerIn: parent
                                spacing: 8
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "done_all"
                                    size: 20
                                    color: markAll.shownContentColor
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: markAll.text
                                    font: markAll.font
                                    color: markAll.shownContentColor
                                }
                            }
                        }
                    }

                    // Made anew for every day and site, so the search starts afresh there.
                    Repeater {
                        model: day.activeCount > 0 ? [ day.dayVersion ] : []
                        delegate: SearchField {
                            objectName: "attendance-search"
                            Layout.fillWidth: true
                            hint: "Tìm tên nhân công"
                            initialText: day.searchText
                            onEdited: function(text) { day.searchText = text }
                        }
                    }

                    Flow {
                        objectName: "shift-counts"
                        visible: day.activeCount > 0
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: [
                                { label: "Sáng", count: day.morningCount },
                                { label: "Chiều", count: day.afternoonCount },
                                { label: "Tối", count: day.eveningCount }
                            ]
                            delegate: StatusBadge {
                                required property var modelData
                                objectName: "count-" + modelData.label
                                text: modelData.label + ": " + modelData.count + "/" + day.activeCount
                            }
                        }
                    }

                    RowLayout {
                        visible: day.activeCount > 0
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            objectName: "day-status"
                            Layout.fillWidth: true
                            text: day.dirty ? "Có thay đổi chưa lưu"
                                            : day.hasStoredRows ? "Đã lưu ngày này" : "Chưa chấm ngày này"
                            color: day.dirty ? Theme.warningText : day.hasStoredRows ? Theme.successText : Theme.muted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeBody
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        TextButton {
                            objectName: "clear-day"
                            visible: day.hasStoredRows
                            enabled: !day.saving
                            text: "Bỏ chấm cả ngày"
                            contentColor: Theme.danger
                            onClicked: screen.clearDay()
                        }
                    }

                    EmptyView {
                        objectName: "attendance-empty"
                        visible: day.shownCount === 0
                        Layout.fillWidth: true
                        Layout.preferredHeight: visible ? implicitHeight : 0
                        icon: "groups"
                        title: day.activeCount > 0 ? "Không có kết quả" : "Chưa có người đang làm"
                        text: day.activeCount > 0 ? "Hãy kiểm tra lại tên nhân công."
                                                  : "Thêm nhân công hoặc chuyển trạng thái sang đang làm việc."
                        buttonLabel: day.activeCount > 0 ? "" : "Mở nhân viên"
                        onAction: screen.openWorkers()
                    }

                    Item { implicitHeight: 2 }
                }

                delegate: Item {
                    id: cell
                    required property var model
                    width: grid.cellWidth
                    height: grid.cellHeight
                    AttendanceCard {
                        width: parent.width - screen.gap
                        height: parent.height - screen.gap
                        workerId: cell.model.workerId
                        fullName: cell.model.fullName
                        detail: cell.model.detail
                        morning: cell.model.morning
                        afternoon: cell.model.afternoon
                        evening: cell.model.evening
                        note: cell.model.note
                        anyShift: cell.model.anyShift
                        unitsText: cell.model.unitsText
                        payText: cell.model.payText
                        editable: cell.model.editable
                        onShiftToggled: function(shift) { day.toggleShift(workerId, shift) }
                        onNoteRequested: screen.editNote(workerId)
                    }
                }
            }

            BottomActionBar {
                objectName: "attendance-save-bar"
                visible: day.activeCount > 0
                contentMaximumWidth: screen.columnWidth
                PrimaryButton {
                    objectName: "save-attendance"
                    text: "LƯU CHẤM CÔNG (" + day.presentCount + "/" + day.activeCount + ")"
                    icon: "save"
                    busy: day.saving
                    onClicked: if (!day.saving) day.save()
                }
            }
        }
    }

    // The day shown, with the previous and next day and the date picker.
    component DateBar: Rectangle {
        objectName: "date-bar"
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        implicitHeight: 72

        RowLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 4
            ToolButton {
                objectName: "day-previous"
                enabled: day.canGoBack
                contentItem: Icon { name: "chevron_left"; size: 28; color: parent.enabled ? Theme.ink : Theme.disabledIcon }
                ToolTip.visible: hovered
                ToolTip.text: "Ngày trước"
                Accessible.name: "Ngày trước"
                onClicked: screen.changeDate(day.dayBefore())
            }
            ItemDelegate {
                id: middle
                objectName: "day-pick"
                Layout.fillWidth: true
                Layout.fillHeight: true
                onClicked: screen.pickDate()
                Accessible.name: day.dateTitle + ", " + day.dateSubtitle
                background: Rectangle {
                    radius: 12
                    color: middle.hovered ? Theme.flatHovered : "transparent"
                }
                contentItem: ColumnLayout {
                    spacing: 2
                    Text {
                        objectName: "day-title"
                        Layout.alignment: Qt.AlignHCenter
                        text: day.dateTitle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeHeading
                        font.bold: true
                        color: Theme.accent
                    }
                    Text {
                        objectName: "day-subtitle"
                        Layout.alignment: Qt.AlignHCenter
                        text: day.dateSubtitle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBody
                        color: Theme.ink
                    }
                }
            }
            ToolButton {
                objectName: "day-next"
                enabled: day.canGoForward
                contentItem: Icon { name: "chevron_right"; size: 28; color: parent.enabled ? Theme.ink : Theme.disabledIcon }
                ToolTip.visible: hovered
                ToolTip.text: "Ngày sau"
                Accessible.name: "Ngày sau"
                onClicked: screen.changeDate(day.dayAfter())
            }
        }
    }
}
