import QtQuick

// A sheet of paper with a down arrow, drawn on a 24 by 24 grid scaled to the
// item's width.
Canvas {
    id: canvas

    property color color: Theme.blueDark

    implicitWidth: 24
    implicitHeight: 24

    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.save()
        const k = width / 24
        ctx.scale(k, k)
        ctx.strokeStyle = canvas.color
        ctx.lineWidth = 1.85
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.beginPath()
        // Sheet outline
        ctx.moveTo(14, 2)
        ctx.lineTo(20, 8)
        ctx.lineTo(20, 20)
        ctx.quadraticCurveTo(20, 22, 18, 22)
        ctx.lineTo(6, 22)
        ctx.quadraticCurveTo(4, 22, 4, 20)
        ctx.lineTo(4, 4)
        ctx.quadraticCurveTo(4, 2, 6, 2)
        ctx.closePath()
        // Folded corner
        ctx.moveTo(14, 2)
        ctx.lineTo(14, 8)
        ctx.lineTo(20, 8)
        // Arrow shaft
        ctx.moveTo(12, 10)
        ctx.lineTo(12, 18)
        // Arrow head
        ctx.moveTo(8.5, 14.5)
        ctx.lineTo(12, 18)
        ctx.lineTo(15.5, 14.5)
        ctx.stroke()
        ctx.restore()
    }
}
