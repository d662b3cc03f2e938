import QtQuick
import QtQuick.Window
import Dorvanex.Ui

// The root of the screen tree. The shell and its screens mount here.
Window {
    id: root
    objectName: "root"
    title: "Dorvanex"
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: "#FFFFFF"
}
