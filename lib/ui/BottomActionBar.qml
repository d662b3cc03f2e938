import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A white bar at the bottom of a screen with a rule along its top edge; its
// one child (declared inside it) is stretched to the full width. The bar
// spans the whole page; on a page wider than its column the child keeps to
// the column (contentMaximumWidth, the column's width), centred.
Control {
    id: bar

    default property Item content
    property real contentMaximumWidth: Infinity

    readonly property real columnInset: Math.max(0, (width - contentMaximumWidth) / 2)

    contentItem: content
    Layout.fillWidth: true

    leftPadding: 16 + columnInset
    rightPadding: 16 + columnInset
    topPadding: 12
    // Desktop windows have no system inset at the bottom; the padding alone
    // keeps the child off the edge.
    bottomPadding: 12

    background: Rectangle {
        color: Theme.surface

        Rectangle {
            objectName: "barRule"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.border
        }
    }
}
