import QtQuick

// The theme's filled button; set fillColor for another colour (e.g. danger).
ButtonBase {
    fillColor: Theme.accent
    contentColor: Theme.surface
    minimumHeight: 50
    font.pixelSize: Theme.fontSizeLarge
}
