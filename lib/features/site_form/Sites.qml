pragma Singleton
import QtQuick
import Dorvanex.Ui
import Dorvanex.SiteForm

// The site flows that several screens start: open the site form, delete a
// site after asking, and make sure a site exists before an action.
QtObject {
    // Made on first use: the form belongs to this module too, and an inline
    // component here would make the module depend on itself.
    property Component siteFormComponent: null

    // Opens the form (site: a map to edit, or null to create); a saved site
    // becomes the selected one. done(savedId or null) follows.
    function openSiteForm(site, done) {
        if (!siteFormComponent)
            siteFormComponent = Qt.createComponent(Qt.resolvedUrl("SiteForm.qml"))
        Ui.openSheet(siteFormComponent, { site: site || {} }, function(result) {
            if (result && result.id !== undefined) {
                AppContext.sites.select(result.id)
                Ui.showMessage(result.created ? "Đã tạo và chọn công trình." : "Đã cập nhật công trình.")
            }
            if (done)
                done(result && result.id !== undefined ? result.id : null)
        })
    }

    function deleteSite(site, screen) {
        Ui.confirmAction("Toàn bộ nhân công, lịch chấm và khoản tiền của “" + site.name
                         + "” sẽ bị xóa. Hãy chuyển sang “Đã hoàn thành” nếu muốn giữ lịch sử.",
                         "Xóa công trình?",
                         function(confirmed) {
                             if (confirmed)
                                 SiteActions.deleteSite(site.id, screen)
                         },
                         "Xóa công trình", true)
    }

    // Runs action at once when there is a Current site; otherwise after the
    // user has created one (and not at all when the form was closed).
    function requireSite(action) {
        if (AppContext.sites.currentId !== null && AppContext.sites.currentId !== undefined) {
            action()
            return
        }
        // A stale selection (a site deleted elsewhere) is not a site: only a
        // Current site after the form lets the action go on.
        openSiteForm(null, function(savedId) {
            if (AppContext.sites.currentId !== null && AppContext.sites.currentId !== undefined)
                action()
        })
    }
}
