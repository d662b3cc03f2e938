import QtQuick

// What a screen shows when its data could not be read; errorText is the
// already formatted failure text.
EmptyView {
    id: view

    property string errorText

    signal retry()

    icon: "error_outline"
    title: "Không đọc được dữ liệu"
    text: errorText
    buttonLabel: "Thử lại"
    onAction: view.retry()
}
