import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 400
    height: 200
    visible: true

    Component {
        id: buttonComponent
        PrimaryButton {
            width: 360
            text: "Lưu"
            icon: "save"
            property int presses: 0
            onClicked: presses++
        }
    }

    TestCase {
        name: "PrimaryButton"
        when: windowShown

        function test_pressRunsTheAction() {
            const button = createTemporaryObject(buttonComponent, root)
            compare(findChild(button, "primaryLabel").text, "Lưu")
            compare(findChild(button, "primaryIcon").visible, true)
            compare(findChild(button, "primaryIcon").size, 21)
            compare(findChild(button, "primaryBusyRing").visible, false)
            mouseClick(button)
            compare(button.presses, 1)
        }

        function test_busyShowsTheRingAndIgnoresPresses() {
            const button = createTemporaryObject(buttonComponent, root, { busy: true })
            const ring = findChild(button, "primaryBusyRing")
            compare(ring.visible, true)
            compare(ring.width, 20)
            compare(ring.strokeWidth, 2)
            compare(findChild(button, "primaryIcon").visible, false)
            mouseClick(button)
            mouseClick(findChild(button, "primaryButtonControl"))
            compare(button.presses, 0)
            button.busy = false
            mouseClick(button)
            compare(button.presses, 1)
        }

        function test_disabledWithoutAnAction() {
            const button = createTemporaryObject(buttonComponent, root, { enabled: false })
            mouseClick(button)
            compare(button.presses, 0)
        }

        function test_fullWidthFilledButton() {
            const button = createTemporaryObject(buttonComponent, root)
            const control = findChild(button, "primaryButtonControl")
            compare(control.width, 360)
            verify(control.height >= 50)
            const label = findChild(button, "primaryLabel")
            // The label is centred in the width that the icon (21) and the gap (9) leave.
            compare(label.x, 21 + 9)
            compare(label.x + label.width, label.parent.width)
            compare(label.horizontalAlignment, Text.AlignHCenter)
        }
    }
}
