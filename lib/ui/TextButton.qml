import QtQuick

// The theme's text button: a bold dark blue label without a box.
ButtonBase {
    contentColor: Theme.blueDark
    cornerRadius: height / 2
    leftPadding: 12
    rightPadding: 12
}
