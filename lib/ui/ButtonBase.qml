import QtQuick
import QtQuick.Templates as T

// What the theme's filled, outlined and text buttons share: a rounded box,
// a bold label and state overlays in the content colour.
T.Button {
    id: control

    property color fillColor: "transparent"
    property color contentColor: Theme.blueDark
    property color sideColor: "transparent"
    property real sideWidth: 0
    property real cornerRadius: 14
    property real minimumWidth: 44
    property real minimumHeight: 40

    // Disabled look: the main text colour at 12 % (box) and 38 % (content).
    property color disabledFillColor: fillColor.a === 0 ? fillColor : Theme.disabledFill
    readonly property color shownContentColor: enabled ? contentColor : Theme.disabledContent

    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(minimumHeight, implicitContentHeight + topPadding + bottomPadding)

    leftPadding: 24
    rightPadding: 24
    topPadding: 8
    bottomPadding: 8

    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody
    font.weight: Font.Bold
    // Material's own button font is upper-case; the theme's labels are not.
    font.capitalization: Font.MixedCase

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.shownContentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        implicitWidth: control.minimumWidth
        implicitHeight: control.minimumHeight
        radius: control.cornerRadius
        color: control.enabled ? control.fillColor : control.disabledFillColor
        border.width: control.sideWidth
        border.color: control.enabled ? control.sideColor : Theme.disabledSide

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: !control.enabled ? 0
                   : control.down || control.visualFocus ? 0.10
                   : control.hovered ? 0.08 : 0
        }
    }
}
