import QtQuick
import QtQuick.Layouts

// A section's title taking the free width, then an optional trailing element
// (declared as the child).
Item {
    id: header

    property string title
    default property alias trailing: trailingSlot.data

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Layout.fillWidth: true

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8

        Text {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: header.title
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeSection
            font.weight: Font.Medium
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        Row {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
