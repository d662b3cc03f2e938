pragma Singleton
import QtQuick
import Dorvanex.Ui

// What screens call for messages, dialogs, the date picker and bottom sheets.
// The root sets host (the parent of every dialog and sheet), messageBar and
// observer (the navigator observer: told of every dialog, sheet and menu while
// it is open; may be null), and syncScreen.
QtObject {
    id: ui

    property Item host: null
    property Item messageBar: null
    property QtObject observer: null
    // The sync screen that the sync shortcuts open (SyncButton,
    // ReconcileBanner); the app hands it in at start.
    property url syncScreen

    readonly property Component confirmDialogComponent: Component { ConfirmDialog {} }
    readonly property Component datePickerComponent: Component { DatePickerDialog {} }
    readonly property Component dateRangePickerComponent: Component { DateRangePickerDialog {} }
    readonly property Component bottomSheetComponent: Component { BottomSheet {} }

    // What the C++ side posts (runAndReport, the delete actions) shows here too.
    readonly property Connections messageFeed: Connections {
        target: AppContext.messages
        function onShown(text) { ui.showMessage(text) }
        function onCleared() { ui.clearMessageNow() }
    }

    function showMessage(text) {
        if (messageBar)
            messageBar.show(text)
    }

    function clearMessageNow() {
        if (messageBar)
            messageBar.clearNow()
    }

    function routePushed(popup) {
        if (observer)
            observer.pushed(popup, true)
    }

    function routePopped(popup) {
        if (observer)
            observer.popped(popup)
    }

    // Asks a yes/no question; callback(true) only through the confirm button,
    // callback(false) for "Hủy" and for any other way of closing.
    function confirmAction(text, title, callback, confirmLabel = "Xóa", destructive = true) {
        return openPopup(confirmDialogComponent, {
            text: text,
            title: title,
            callback: callback,
            confirmLabel: confirmLabel,
            destructive: destructive,
        })
    }

    // The calendar day (local midnight) of a date.
    function calendarDay(d) {
        return new Date(d.getFullYear(), d.getMonth(), d.getDate())
    }

    // Lets the user choose a day in first..last; callback(date) at local
    // midnight, or callback(null) when cancelled.
    function pickDate(first, initial, last, callback) {
        const day = calendarDay
        return openPopup(datePickerComponent, {
            firstDate: day(first),
            selectedDate: day(initial),
            lastDate: day(last),
            callback: callback,
        })
    }

    // Lets the user choose a range of days in first..last, starting from
    // initialStart..initialEnd; callback({ start, end }) at local midnight,
    // or callback(null) when cancelled.
    function pickDateRange(first, initialStart, initialEnd, last, callback, helpText, confirmText) {
        const day = calendarDay
        return openPopup(dateRangePickerComponent, {
            firstDate: day(first),
            startDate: day(initialStart),
            endDate: day(initialEnd),
            lastDate: day(last),
            callback: callback,
            helpText: helpText || "Chọn khoảng ngày",
            confirmText: confirmText || "OK",
        })
    }

    // Shows component (made with properties) in a bottom sheet;
    // callback(result) with what the content passed to sheet.closeWith(result),
    // or callback(undefined) when dismissed.
    function openSheet(component, properties, callback) {
        return openPopup(bottomSheetComponent, {
            content: component,
            contentProperties: properties || {},
            callback: callback,
        })
    }

    function openPopup(component, properties) {
        if (!host)
            throw new Error("Ui.host is not set")
        properties.parent = host
        const popup = component.createObject(host, properties)
        if (!popup)
            throw new Error("Ui: cannot make the popup: " + component.errorString())
        popup.open()
        return popup
    }
}
