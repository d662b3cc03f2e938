import QtQuick
import QtQuick.Layouts

// The theme's text button with a leading icon (iconName, a Material icon).
TextButton {
    id: control

    property string iconName

    contentItem: RowLayout {
        spacing: 6
        Icon {
            objectName: "buttonIcon"
            name: control.iconName
            size: 20
            color: control.shownContentColor
        }
        Text {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.shownContentColor
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
