import QtQuick
import QtTest
import Dorvanex.Ui

Item {
    id: root
    width: 480
    height: 640
    visible: true

    Component {
        id: emptyComponent
        EmptyView {
            anchors.fill: parent
            property int actions: 0
            onAction: actions++
        }
    }

    Component {
        id: errorComponent
        ErrorView {
            anchors.fill: parent
            property int retries: 0
            onRetry: retries++
        }
    }

    TestCase {
        name: "EmptyView"
        when: windowShown

        function test_showsIconTitleAndTextCentred() {
            const view = createTemporaryObject(emptyComponent, root, {
                icon: "groups", title: "Chưa có nhân công", text: "Thêm người đầu tiên."
            })
            const icon = findChild(view, "emptyIcon")
            compare(icon.name, "groups")
            compare(icon.size, 32)
            compare(icon.color.toString(), "#0069ca")
            compare(icon.parent.color.toString(), "#e7f3ff")
            compare(findChild(view, "emptyTitle").text, "Chưa có nhân công")
            compare(findChild(view, "emptyText").text, "Thêm người đầu tiên.")
            compare(findChild(view, "emptyTitle").horizontalAlignment, Text.AlignHCenter)
            compare(findChild(view, "emptyAction").visible, false)
            const centre = icon.mapToItem(root, icon.width / 2, 0).x
            fuzzyCompare(centre, root.width / 2, 1)
        }

        function test_buttonRunsTheAction() {
            const view = createTemporaryObject(emptyComponent, root, {
                icon: "domain_add", title: "Chưa có công trình", text: "", buttonLabel: "Tạo công trình"
            })
            const button = findChild(view, "emptyAction")
            compare(button.visible, true)
            compare(button.text, "Tạo công trình")
            mouseClick(button)
            compare(view.actions, 1)
        }

        function test_errorViewWordingAndRetry() {
            const view = createTemporaryObject(errorComponent, root, { errorText: "Đã có lỗi xảy ra." })
            compare(findChild(view, "emptyIcon").name, "error_outline")
            compare(findChild(view, "emptyTitle").text, "Không đọc được dữ liệu")
            compare(findChild(view, "emptyText").text, "Đã có lỗi xảy ra.")
            const button = findChild(view, "emptyAction")
            compare(button.text, "Thử lại")
            mouseClick(button)
            compare(view.retries, 1)
        }
    }
}
