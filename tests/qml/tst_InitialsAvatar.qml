import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 200
    height: 200
    visible: true

    Component { id: avatarComponent; InitialsAvatar {} }

    TestCase {
        name: "InitialsAvatar"
        when: windowShown

        function test_initials_data() {
            return [
                { tag: "one word", name: "Hùng", initials: "H" },
                { tag: "three words", name: "nguyễn văn an", initials: "NA" },
                { tag: "surrounding spaces", name: "  Nguyễn Văn An  ", initials: "NA" },
                { tag: "decomposed Ê", name: "\u0065\u0302m Trần", initials: "\u0045\u0302T" },
                { tag: "đ", name: "đỗ đạt", initials: "ĐĐ" },
            ]
        }

        function test_initials(data) {
            const avatar = createTemporaryObject(avatarComponent, root, { workerId: 1, fullName: data.name })
            compare(findChild(avatar, "initials").text, data.initials)
            compare(Initials.of(data.name), data.initials)
        }

        function test_colourPairs_data() {
            return [
                { tag: "0", id: 0, background: "#e7f3ff", text: "#0069ca" },
                { tag: "1", id: 1, background: "#e4f9ef", text: "#08784a" },
                { tag: "2", id: 2, background: "#fff1dc", text: "#aa5000" },
                { tag: "3", id: 3, background: "#f0ecff", text: "#674ab8" },
                { tag: "4", id: 4, background: "#e7f3ff", text: "#0069ca" },
                { tag: "8", id: 8, background: "#e7f3ff", text: "#0069ca" },
                { tag: "large", id: 4294967303, background: "#f0ecff", text: "#674ab8" },
            ]
        }

        function test_colourPairs(data) {
            const avatar = createTemporaryObject(avatarComponent, root, { workerId: data.id, fullName: "Lan" })
            compare(avatar.color.toString(), data.background)
            compare(findChild(avatar, "initials").color.toString(), data.text)
        }

        function test_idsFourAndEightShareThePair() {
            const four = createTemporaryObject(avatarComponent, root, { workerId: 4, fullName: "A" })
            const eight = createTemporaryObject(avatarComponent, root, { workerId: 8, fullName: "B" })
            compare(four.color, eight.color)
            compare(findChild(four, "initials").color, findChild(eight, "initials").color)
        }

        function test_shape() {
            const avatar = createTemporaryObject(avatarComponent, root, { workerId: 2, fullName: "Mai Lan" })
            compare(avatar.width, 42)
            compare(avatar.radius, 21)
            const text = findChild(avatar, "initials")
            compare(text.font.pixelSize, 14)
            compare(text.font.weight, Font.Bold)
        }
    }
}
