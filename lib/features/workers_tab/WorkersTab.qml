import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.WorkersTab

// The workers tab: the Current site's crew, searched by name, role and
// phone; workers are added and edited in the worker form. In import mode
// the spreadsheet import takes the place of the add button.
Item {
    id: tab
    objectName: "workers-tab"

    property bool importMode: false
    // The import panel shown in import mode, handed in by the shell; it gets
    // the site as its site.
    property Component importPanel: null
    readonly property var site: AppContext.sites.current

    WorkersListModel {
        id: workers
        siteId: AppContext.sites.currentId
    }

    function openWorkerForm(worker) {
        const site = tab.site
        Ui.openSheet(workerFormComponent, { site: site, worker: worker || {} }, function(result) {
            if (result && tab)
                Ui.showMessage(result.created ? "Đã thêm nhân công." : "Đã cập nhật nhân công.")
        })
    }

    function deleteWorker(worker) {
        Ui.confirmAction("Toàn bộ công, tạm ứng và thưởng của người này sẽ bị xóa. Để giữ lịch sử, hãy sửa và tắt “Đang làm việc”.",
                         "Xóa " + worker.fullName + "?",
                         function(confirmed) {
                             if (confirmed)
                                 WorkerActions.deleteWorker(worker.id, worker.projectId, tab)
                         })
    }

    Component {
        id: workerFormComponent
        WorkerForm {}
    }

    ListView {
        id: list
        objectName: "workers-list"
        anchors.fill: parent
        anchors.margins: 16
        visible: tab.site.id !== undefined
        clip: true
        spacing: 10
        model: workers.status === LoadStatus.Ready ? workers : null
        // No card is ever current: the view gives its current card the
        // keyboard whenever the list changes, which would take it from the
        // search while the user types. (A new model makes the view choose
        // the first card again, so the choice is undone at once.)
        currentIndex: -1
        onCurrentIndexChanged: if (currentIndex !== -1) currentIndex = -1
        HeaderAnchor { view: list }

        header: ColumnLayout {
            width: list.width
            spacing: 14

            SiteSwitcher {
                Layout.fillWidth: true
                label: tab.importMode ? "Thêm vào dự án" : "Công trình"
            }

            RowLayout {
                objectName: "workers-mode"
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: [ { label: "Nhập từ Excel", importing: true }, { label: "Thêm thủ công", importing: false } ]
                    delegate: Button {
                        id: segment
                        required property var modelData
                        required property int index
                        objectName: modelData.importing ? "mode-import" : "mode-manual"
                        readonly property bool selected: tab.importMode === modelData.importing
                        Layout.fillWidth: true
                        flat: true
                        checkable: false
                        text: modelData.label
                        font.bold: selected
                        font.capitalization: Font.MixedCase
                        Material.foreground: selected ? Theme.blueDark : Theme.muted
                        Accessible.role: Accessible.RadioButton
                        Accessible.checked: selected
                        onClicked: tab.importMode = modelData.importing
                        background: Rectangle {
                            color: segment.selected ? Theme.blueLight : Theme.surface
                            border.width: 1
                            border.color: segment.selected ? Theme.outlineSide : Theme.border
                            radius: 14
                        }
                    }
                }
            }

            // Inert until the site's workers have arrived (they decide the duplicate question).
            Loader {
                visible: tab.importMode
                enabled: workers.delivered
                Layout.fillWidth: true
                sourceComponent: tab.importPanel
                onLoaded: item.site = Qt.binding(function() { return tab.site })
            }

            PrimaryButton {
                objectName: "add-worker"
                visible: !tab.importMode
                Layout.fillWidth: true
                text: "Thêm nhân công"
                icon: "person_add"
                onClicked: tab.openWorkerForm(null)
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                DxText {
                    objectName: "workers-heading"
                    text: "Nhân công (" + workers.totalCount + ")"
                    textStyle: Theme.heading16
                    Layout.fillWidth: true
                }
                StatusBadge {
                    objectName: "workers-active"
                    text: workers.activeCount + " đang làm"
                    backgroundColor: Theme.successSurface
                    textColor: Theme.successText
                }
            }

            // Made anew for every site, so the search starts afresh there.
            Repeater {
                model: [ AppContext.sites.currentId ]
                delegate: SearchField {
                    objectName: "workers-search"
                    Layout.fillWidth: true
                    visible: workers.totalCount > 0 || workers.query.length > 0
                    hint: "Tìm tên, vị trí hoặc số điện thoại"
                    initialText: workers.query
                    onEdited: function(text) { workers.query = text }
                }
            }

            Loader {
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 260 : 0
                active: workers.status !== LoadStatus.Ready || workers.count === 0
                sourceComponent: workers.status === LoadStatus.Failed ? failedView
                               : workers.status === LoadStatus.Loading ? loadingView
                               : emptyView
            }
        }

        delegate: WorkerCard {
            required property var model
            width: list.width
            worker: model.worker
            onEditRequested: tab.openWorkerForm(model.worker)
            onDeleteRequested: tab.deleteWorker(model.worker)
        }
    }

    Component {
        id: failedView
        ErrorView {
            errorText: workers.errorText
            onRetry: workers.retry()
        }
    }
    Component { id: loadingView; LoadingView {} }
    Component {
        id: emptyView
        EmptyView {
            objectName: "workers-empty"
            icon: "groups"
            title: workers.totalCount === 0 ? "Chưa có nhân công" : "Không tìm thấy nhân công"
            text: workers.totalCount === 0 ? "Nhập danh sách Excel hoặc thêm từng người vào " + (tab.site.name || "") + "."
                                           : "Thử tìm theo tên khác."
        }
    }
}
