import QtQuick

// Fills the free space with a centred progress ring while data loads.
Item {
    implicitWidth: ring.implicitWidth
    implicitHeight: ring.implicitHeight

    ProgressRing {
        id: ring
        objectName: "loadingRing"
        anchors.centerIn: parent
        size: 28
        strokeWidth: 3
    }
}
