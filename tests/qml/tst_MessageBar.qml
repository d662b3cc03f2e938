import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 480
    height: 640
    visible: true

    MessageBar { id: bar }

    TestCase {
        name: "MessageBar"
        when: windowShown

        readonly property Item barBox: findChild(bar, "messageBar")
        readonly property Item barText: findChild(bar, "messageText")

        function init() {
            Ui.messageBar = bar
            Ui.clearMessageNow()
        }

        function test_showsTextAtTheBottomThenGoes() {
            Ui.showMessage("Đã lưu công trình")
            tryCompare(barBox, "opacity", 1)
            compare(bar.text, "Đã lưu công trình")
            compare(barText.color.toString(), "#ffffff")
            compare(barText.font.pixelSize, 14)
            compare(barBox.color.toString(), "#1a1143")
            compare(barBox.y + barBox.height + barBox.anchors.bottomMargin, root.height)
            tryCompare(barBox, "visible", false, 3500)
            compare(bar.text, "")
        }

        function test_newMessageReplacesTheShownOneForTheFullTime() {
            const seen = []
            const watch = () => { if (bar.text !== "" && seen[seen.length - 1] !== bar.text) seen.push(bar.text) }
            bar.textChanged.connect(watch)
            Ui.showMessage("Tin thứ nhất")
            wait(50)
            Ui.showMessage("Tin thứ hai")
            tryCompare(bar, "text", "Tin thứ hai", 2000)
            tryCompare(barBox, "opacity", 1)
            // Fully in: it stays for 2.2 s, long past the first message's time.
            wait(2000)
            compare(bar.text, "Tin thứ hai")
            compare(barBox.opacity, 1)
            tryCompare(barBox, "visible", false, 1500)
            bar.textChanged.disconnect(watch)
            compare(seen[seen.length - 1], "Tin thứ hai")
            verify(seen.indexOf("Tin thứ nhất") <= 0, "the first message never comes back: " + seen)
        }

        function test_twoQuickMessagesWhileOneIsFullyShown() {
            Ui.showMessage("Cũ")
            tryCompare(barBox, "opacity", 1)
            Ui.showMessage("Mới 1")
            Ui.showMessage("Mới 2")
            tryCompare(bar, "text", "Mới 2", 2000)
            tryCompare(barBox, "opacity", 1)
            wait(2000)
            compare(bar.text, "Mới 2")
        }

        function test_clearNowRemovesAtOnce() {
            Ui.showMessage("Sẽ bị xóa")
            tryCompare(barBox, "opacity", 1)
            Ui.clearMessageNow()
            compare(barBox.visible, false)
            compare(bar.text, "")
            // Nothing comes back afterwards.
            wait(400)
            compare(barBox.visible, false)
        }

        function test_clearNowDropsAPendingMessage() {
            Ui.showMessage("Một")
            tryCompare(barBox, "opacity", 1)
            Ui.showMessage("Hai")
            Ui.clearMessageNow()
            wait(500)
            compare(barBox.visible, false)
            compare(bar.text, "")
        }

        function test_withoutAHostNothingHappens() {
            Ui.messageBar = null
            Ui.showMessage("Không ai thấy")
            Ui.clearMessageNow()
            wait(50)
            compare(barBox.visible, false)
        }
    }
}
