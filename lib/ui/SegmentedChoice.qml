import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A row of segments with exactly one selected: the one whose value equals
// `value`. Choosing a segment emits chosen(value); the owner sets `value`.
// Each option is { value, label, key }, key naming the segment.
RowLayout {
    id: choice

    property var options: []
    property var value

    signal chosen(var value)

    spacing: 0

    Repeater {
        model: choice.options
        delegate: Button {
            id: segment
            required property var modelData
            readonly property bool selected: choice.value === modelData.value
            objectName: modelData.key || ""
            // Equal shares of the width, whatever the labels' lengths.
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            flat: true
            checkable: false
            text: modelData.label
            font.bold: selected
            font.capitalization: Font.MixedCase
            Material.foreground: selected ? Theme.blueDark : Theme.muted
            Accessible.role: Accessible.RadioButton
            Accessible.checked: selected
            onClicked: choice.chosen(modelData.value)
            background: Rectangle {
                color: segment.selected ? Theme.blueLight : Theme.surface
                border.width: 1
                border.color: segment.selected ? Theme.outlineSide : Theme.border
                radius: 14
            }
        }
    }
}
