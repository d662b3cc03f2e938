import QtQuick
import QtQuick.Shapes

// An indeterminate progress ring of a given size and stroke width.
Item {
    id: ring

    property real size: 28
    property real strokeWidth: 3
    property color color: Theme.accent
    property bool running: visible

    property real sweep: 30

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - ring.strokeWidth) / 2
                radiusY: (ring.height - ring.strokeWidth) / 2
                startAngle: -90
                sweepAngle: ring.sweep
            }
        }
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1400
        loops: Animation.Infinite
        running: ring.running
    }

    SequentialAnimation on sweep {
        loops: Animation.Infinite
        running: ring.running
        NumberAnimation { from: 30; to: 270; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 270; to: 30; duration: 700; easing.type: Easing.InOutQuad }
    }
}
