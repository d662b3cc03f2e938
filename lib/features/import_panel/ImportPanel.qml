import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.ImportPanel

// The spreadsheet import of the workers tab: choose an .xlsx file, see its
// valid rows and problems, and add the rows to the site shown above.
ColumnLayout {
    id: panel
    objectName: "import-panel"

    // The site the rows go to: { id, name }.
    property var site: ({})

    spacing: 12

    ImportPanelModel {
        id: importer
        siteId: panel.site.id
        siteName: panel.site.name || ""
        onConfirmationRequested: function(title, text, confirmLabel) {
            Ui.confirmAction(text, title, function(confirmed) { importer.answerConfirmation(confirmed) },
                             confirmLabel, false)
        }
    }

    // What the panel holds, for the tab and the tests.
    readonly property alias model: importer

    Card {
        Layout.fillWidth: true
        implicitHeight: fileRow.implicitHeight + 28

        RowLayout {
            id: fileRow
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12
            IconTile {
                icon: "table_view"
                foregroundColor: Theme.successText
                backgroundColor: Theme.successSurface
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                DxText {
                    objectName: "import-file-name"
                    Layout.fillWidth: true
                    text: importer.fileName.length > 0 ? importer.fileName : "Danh sách Excel (.xlsx)"
                    textStyle: Theme.heading14
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.WrapAnywhere
                }
                DxText {
                    Layout.fillWidth: true
                    text: "Họ tên, vị trí, mức lương và số điện thoại"
                    textStyle: Theme.body13
                }
            }
        }
    }

    PrimaryButton {
        objectName: "import-choose"
        Layout.fillWidth: true
        text: importer.fileName.length > 0 ? "Chọn tệp khác" : "Chọn tệp Excel"
        icon: "folder_open"
        busy: importer.busy
        onClicked: importer.chooseFile()
    }

    TextButton {
        id: templateButton
        objectName: "import-template"
        Layout.alignment: Qt.AlignHCenter
        text: "Tải file Excel mẫu"
        enabled: !importer.busy
        contentItem: IconLabel { control: templateButton; iconName: "download" }
        onClicked: importer.saveTemplate()
    }

    DxText {
        objectName: "import-error"
        Layout.fillWidth: true
        visible: importer.errorText.length > 0
        text: importer.errorText
        color: Theme.danger
    }

    Rectangle {
        visible: importer.hasResult
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.border
    }

    Flow {
        visible: importer.hasResult
        Layout.fillWidth: true
        spacing: 8
        StatusBadge {
            objectName: "import-valid"
            text: "Hợp lệ: " + importer.validCount + " nhân công"
            backgroundColor: Theme.successSurface
            textColor: Theme.successText
        }
        StatusBadge {
            objectName: "import-problem-count"
            visible: importer.problems.length > 0
            text: importer.problems.length + " lỗi"
            backgroundColor: Theme.dangerSurface
            textColor: Theme.danger
        }
    }

    DxText {
        objectName: "import-fix-hint"
        visible: importer.hasResult && importer.problems.length > 0
        Layout.fillWidth: true
        text: "Sửa các dòng dưới đây rồi chọn lại tệp."
        textStyle: Theme.heading14
        color: Theme.danger
    }

    ListView {
        id: problemList
        objectName: "import-problems"
        visible: importer.hasResult && importer.problems.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 150)
        clip: true
        spacing: 4
        boundsBehavior: Flickable.StopAtBounds
        model: importer.problems
        ScrollBar.vertical: ScrollBar { policy: problemList.contentHeight > 150 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        delegate: DxText {
            required property string modelData
            width: problemList.width - 12
            text: modelData
            textStyle: Theme.body14
            color: Theme.danger
        }
    }

    Card {
        objectName: "import-preview"
        visible: importer.validCount > 0
        Layout.fillWidth: true
        implicitHeight: previewColumn.implicitHeight + 28

        ColumnLayout {
            id: previewColumn
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10

            SectionHeader {
                Layout.fillWidth: true
                title: "Xem trước"
                DxText {
                    objectName: "import-page"
                    text: (importer.page + 1) + "/" + importer.pageCount
                    textStyle: Theme.body13
                }
            }

            Flickable {
                id: table
                objectName: "import-table"
                Layout.fillWidth: true
                implicitHeight: tableColumn.implicitHeight
                contentWidth: Math.max(width, tableColumn.implicitWidth)
                contentHeight: tableColumn.implicitHeight
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

                readonly property var widths: [200, 150, 130, 150]

                Column {
                    id: tableColumn
                    width: table.contentWidth
                    TableRow {
                        cells: ["Họ tên", "Vị trí", "Mức lương", "Số điện thoại"]
                        heading: true
                    }
                    Repeater {
                        objectName: "import-preview-rows"
                        model: importer.previewRows
                        delegate: TableRow {
                            required property var modelData
                            required property int index
                            objectName: "import-preview-row-" + index
                            cells: [modelData.name, modelData.role, modelData.rate, modelData.phone]
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                TextButton {
                    objectName: "import-previous"
                    text: "Trang trước"
                    enabled: importer.page > 0
                    onClicked: importer.previousPage()
                }
                DxText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Kéo ngang để xem đủ cột"
                    textStyle: Theme.body13
                }
                TextButton {
                    objectName: "import-next"
                    text: "Trang sau"
                    enabled: importer.page + 1 < importer.pageCount
                    onClicked: importer.nextPage()
                }
            }

            DxText {
                objectName: "import-target"
                Layout.fillWidth: true
                text: "Thêm vào " + importer.siteName
                textStyle: Theme.body14
            }

            PrimaryButton {
                objectName: "import-save"
                Layout.fillWidth: true
                text: "Xác nhận & lưu vào dự án"
                icon: "group_add"
                busy: importer.busy
                enabled: importer.canSave
                onClicked: importer.addRows()
            }
        }
    }

    // A white box with the theme's border.
    component Card: Rectangle {
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    // One line of the preview table; the heading line is bold on light blue.
    component TableRow: Rectangle {
        id: tableRow
        property var cells: []
        property bool heading: false
        width: tableColumn.width
        implicitHeight: 40
        color: heading ? Theme.blueLight : "transparent"
        radius: heading ? 8 : 0
        Row {
            anchors.fill: parent
            anchors.leftMargin: 10
            Repeater {
                model: tableRow.cells
                delegate: Text {
                    required property string modelData
                    required property int index
                    width: table.widths[index]
                    height: tableRow.height
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: index === 2 ? Text.AlignRight : Text.AlignLeft
                    rightPadding: index === 2 ? 18 : 8
                    text: modelData
                    elide: Text.ElideRight
                    color: Theme.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeBody
                    font.weight: tableRow.heading ? Font.Bold : Font.Normal
                    textFormat: Text.PlainText
                }
            }
        }
        Rectangle {
            visible: !tableRow.heading
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
    }
}
