import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.MoneyItems

// The advances and bonuses of the Current site, newest first, pushed as a
// full page. Items are searched by worker and note, added with the bottom
// button, and edited or deleted from their cards.
Page {
    id: screen
    objectName: "money-items-screen"

    readonly property var site: AppContext.sites.current
    readonly property bool hasSite: AppContext.sites.currentId !== null && AppContext.sites.currentId !== undefined

    background: Rectangle { color: Theme.page }

    MoneyItemsModel {
        id: money
        siteId: AppContext.sites.currentId
    }

    function goBack() {
        if (StackView.view)
            StackView.view.pop()
    }

    // item: a map as the list gives it, or null for a new item.
    function openForm(item) {
        Ui.openSheet(formComponent, { site: screen.site, workers: money.workerOptions, item: item || {} },
                     function(result) {
                         if (result === true && screen)
                             Ui.showMessage("Đã lưu khoản tiền.")
                     })
    }

    function deleteItem(item, dateText) {
        Ui.confirmAction("Xóa " + Format.moneyText(item.amount) + " ngày " + dateText + " và tính lại thực lĩnh.",
                         "Xóa khoản tiền?",
                         function(confirmed) {
                             if (confirmed && screen)
                                 MoneyItemActions.deleteItem(item.projectId, item.id, screen)
                         })
    }

    Component {
        id: formComponent
        MoneyItemForm {}
    }

    focus: true
    Keys.onEscapePressed: screen.goBack()
    Keys.onBackPressed: screen.goBack()

    header: ToolBar {
        objectName: "money-items-app-bar"
        Material.elevation: 0
        Material.background: Theme.page
        implicitHeight: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 6
            spacing: 4
            ToolButton {
                objectName: "money-items-back"
                contentItem: Icon { name: "arrow_back"; size: 24; color: Theme.ink }
                ToolTip.visible: hovered
                ToolTip.text: "Quay lại"
                Accessible.name: "Quay lại"
                onClicked: screen.goBack()
            }
            Text {
                objectName: "money-items-title"
                Layout.fillWidth: true
                text: "Tạm ứng & phụ cấp"
                font.pixelSize: Theme.fontSizeTitle
                font.bold: true
                color: Theme.ink
                elide: Text.ElideRight
            }
        }
    }

    LoadingView {
        anchors.fill: parent
        visible: !screen.hasSite
    }

    ListView {
        id: list
        objectName: "money-items-list"
        visible: screen.hasSite
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 760)
        leftMargin: 16
        rightMargin: 16
        topMargin: 8
        bottomMargin: 16
        clip: true
        spacing: 10
        model: money
        // No card is ever current: the view gives its current card the
        // keyboard whenever the list changes, which would take it from the
        // search while the user types.
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {}
        // Dragging the list takes the keyboard away from the search.
        onMovementStarted: list.forceActiveFocus()
        HeaderAnchor { view: list }

        header: ColumnLayout {
            width: list.width - list.leftMargin - list.rightMargin
            spacing: 14

            SiteSwitcher {
                Layout.fillWidth: true
                Layout.bottomMargin: 2
                label: "Công trình"
            }

            ErrorView {
                objectName: "money-items-error"
                visible: money.status === LoadStatus.Failed
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                errorText: money.errorText
                onRetry: money.retry()
            }

            LoadingView {
                visible: money.status === LoadStatus.Loading
                Layout.fillWidth: true
                Layout.preferredHeight: 260
            }

            // Made anew for every site, so its search starts empty there.
            Repeater {
                model: [money.siteId]
                delegate: SearchField {
                    objectName: "money-items-search"
                    visible: money.status === LoadStatus.Ready && money.workerCount > 0
                    Layout.fillWidth: true
                    hint: "Tìm nhân công hoặc lý do"
                    initialText: money.query
                    onEdited: function(text) { money.query = text }
                }
            }

            SectionHeader {
                objectName: "money-items-heading"
                visible: money.status === LoadStatus.Ready && money.workerCount > 0
                title: "Lịch sử (" + money.count + ")"
            }

            EmptyView {
                objectName: "money-items-empty"
                visible: money.status === LoadStatus.Ready && (money.workerCount === 0 || money.count === 0)
                Layout.fillWidth: true
                Layout.preferredHeight: 240
                icon: money.workerCount === 0 ? "person_add" : "account_balance_wallet"
                title: money.workerCount === 0 ? "Chưa có nhân công"
                     : money.query.length > 0 ? "Không có kết quả" : "Chưa có khoản tiền"
                text: money.workerCount === 0 ? "Thêm nhân công trước khi ghi tạm ứng hoặc phụ cấp."
                                              : "Tạm ứng được trừ, thưởng và phụ cấp được cộng vào thực lĩnh."
            }

            // Room between the header block and the first card.
            Item { implicitHeight: 0 }
        }

        delegate: MoneyItemCard {
            required property var model
            width: list.width - list.leftMargin - list.rightMargin
            workerName: model.workerName
            dateText: model.dateText
            typeLabel: model.typeLabel
            note: model.note || ""
            amountText: model.amountText
            advance: model.isAdvance
            itemId: model.itemId
            onEditRequested: screen.openForm(model.item)
            onDeleteRequested: screen.deleteItem(model.item, model.dateText)
        }
    }

    footer: BottomActionBar {
        visible: screen.hasSite
        Item {
            implicitHeight: addButton.implicitHeight
            PrimaryButton {
                id: addButton
                objectName: "add-money-item"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 728)
                text: "Thêm khoản tiền"
                icon: "add"
                enabled: money.workerCount > 0
                onClicked: screen.openForm(null)
            }
        }
    }
}
