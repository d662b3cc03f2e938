pragma Singleton
import QtQuick
import Dorvanex.Ui

// The daily reminder to mark attendance lives on the companion Android
// phone; the desktop only says so and schedules nothing.
QtObject {
    readonly property string note: "Nhắc chấm công hằng ngày hiện dùng trên Android."

    // The dashboard's "Nhắc chấm công" shortcut.
    function showNote() {
        Ui.showMessage(note)
    }

    // The shell calls this whenever a list with sites arrives; there is no
    // reminder to reschedule on the desktop.
    function refresh() {
    }
}
