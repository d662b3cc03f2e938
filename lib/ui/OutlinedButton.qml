import QtQuick

// The theme's outlined button: white, dark blue content, light blue side.
ButtonBase {
    fillColor: Theme.surface
    contentColor: Theme.blueDark
    sideColor: Theme.outlineSide
    sideWidth: 1
    disabledFillColor: fillColor
    minimumHeight: 48
}
