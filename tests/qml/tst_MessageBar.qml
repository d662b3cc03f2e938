import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 480
    height: 640
    visible: true

    MessageBar { id: bar }

    SignalSpy {
        id: lifetimeEnds
        target: testCase.lifetime
        signalName: "triggered"
    }

    TestCase {
        id: testCase
        name: "MessageBar"
        when: windowShown

        readonly property Item barBox: findChild(bar, "messageBar")
        readonly property Item barText: findChild(bar, "messageText")
        // What moves the bar in time: its two animations and the lifetime of a shown message.
        readonly property QtObject enterAnimation: findChild(bar, "messageEnter")
        readonly property QtObject exitAnimation: findChild(bar, "messageExit")
        readonly property QtObject lifetime: findChild(bar, "messageLifetime")

        function initTestCase() {
            verify(enterAnimation && exitAnimation && lifetime)
        }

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

        // The message on screen stays, untouched, until its lifetime runs out.
        function verifyStaysUntilItsLifetimeEnds(text) {
            let moves = 0
            let atTheEnd = null
            const moved = () => ++moves
            const look = () => { atTheEnd = { text: bar.text, opacity: barBox.opacity, moves: moves } }
            lifetimeEnds.clear()
            barBox.opacityChanged.connect(moved)
            lifetime.triggered.connect(look)
            try {
                lifetimeEnds.wait(5000)
            } finally {
                barBox.opacityChanged.disconnect(moved)
                lifetime.triggered.disconnect(look)
            }
            compare(atTheEnd, { text: text, opacity: 1, moves: 0 })
        }

        // Nothing is left that could change the bar later: no animation, no
        // lifetime, no message waiting for its turn.
        function verifyNothingScheduled() {
            verify(!enterAnimation.running, "the enter animation runs")
            verify(!exitAnimation.running, "the exit animation runs")
            verify(!lifetime.running, "a lifetime runs")
            verify(!bar.hasPending, "a message waits")
        }

        // What the bar showed, in order, and what was on screen each time a
        // lifetime started, while run() goes.
        function follow(run) {
            const seen = []
            const starts = []
            const watch = () => { if (bar.text !== "" && seen[seen.length - 1] !== bar.text) seen.push(bar.text) }
            const started = () => { if (lifetime.running) starts.push(bar.text + " @ " + barBox.opacity) }
            bar.textChanged.connect(watch)
            lifetime.runningChanged.connect(started)
            try {
                run(starts)
            } finally {
                bar.textChanged.disconnect(watch)
                lifetime.runningChanged.disconnect(started)
            }
            return seen
        }

        function test_newMessageReplacesTheShownOneForTheFullTime() {
            const seen = follow(starts => {
                Ui.showMessage("Tin thứ nhất")
                tryVerify(() => barBox.opacity > 0, 2000, "the first message comes in")
                Ui.showMessage("Tin thứ hai")
                tryCompare(bar, "text", "Tin thứ hai", 2000)
                // Fully in (the enter animation has ended, not only come close
                // to 1): its own 2.2 s start now, whatever the first message had left.
                tryCompare(lifetime, "running", true)
                compare(barBox.opacity, 1)
                compare(lifetime.interval, 2200)
                compare(starts[starts.length - 1], "Tin thứ hai @ 1")
                verifyStaysUntilItsLifetimeEnds("Tin thứ hai")
                tryCompare(barBox, "visible", false, 1500)
            })
            compare(seen[seen.length - 1], "Tin thứ hai")
            verify(seen.indexOf("Tin thứ nhất") <= 0, "the first message never comes back: " + seen)
        }

        function test_twoQuickMessagesWhileOneIsFullyShown() {
            const seen = follow(starts => {
                Ui.showMessage("Cũ")
                tryCompare(barBox, "opacity", 1)
                Ui.showMessage("Mới 1")
                Ui.showMessage("Mới 2")
                tryCompare(bar, "text", "Mới 2", 2000)
                tryCompare(lifetime, "running", true)
                compare(barBox.opacity, 1)
                compare(lifetime.interval, 2200)
                compare(starts[starts.length - 1], "Mới 2 @ 1")
                verifyStaysUntilItsLifetimeEnds("Mới 2")
            })
            // The one in between never shows.
            compare(seen, ["Cũ", "Mới 2"])
        }

        function test_clearNowRemovesAtOnce() {
            Ui.showMessage("Sẽ bị xóa")
            tryCompare(lifetime, "running", true)
            Ui.clearMessageNow()
            compare(barBox.visible, false)
            compare(bar.text, "")
            // Nothing comes back afterwards.
            verifyNothingScheduled()
        }

        function test_clearNowDropsAPendingMessage() {
            Ui.showMessage("Một")
            tryCompare(barBox, "opacity", 1)
            Ui.showMessage("Hai")
            verify(exitAnimation.running && bar.hasPending, "the second message waits for the first to go")
            Ui.clearMessageNow()
            compare(barBox.visible, false)
            compare(bar.text, "")
            verifyNothingScheduled()
        }

        function test_withoutAHostNothingHappens() {
            Ui.messageBar = null
            Ui.showMessage("Không ai thấy")
            Ui.clearMessageNow()
            compare(barBox.visible, false)
            compare(bar.text, "")
            verifyNothingScheduled()
        }
    }
}
