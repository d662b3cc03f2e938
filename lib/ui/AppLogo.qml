import QtQuick

// The Dorvanex mark, scaled to a square of the given size.
Item {
    property real size: 64

    implicitWidth: size
    implicitHeight: size

    Image {
        objectName: "logoImage"
        anchors.fill: parent
        source: "qrc:/assets/images/Logo258-Final-1.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
