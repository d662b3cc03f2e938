import QtQuick
import QtTest
import Dorvanex.Ui
import Dorvanex.TestSupport

// The Current site rule and the remembered selection, over the real database.
TestCase {
    name: "SitesState"

    function seed(rows) {
        TestSupport.clearSites()
        tryCompare(AppContext.sites, "count", 0)
        for (const r of rows)
            TestSupport.exec("INSERT INTO projects (id, name, status) VALUES (" + r.id + ", 'S" + r.id + "', '" + r.status + "')")
        tryCompare(AppContext.sites, "count", rows.length)
    }

    function test_current_site_rule_data() {
        const mixed = [ { id: 1, status: "ACTIVE" }, { id: 2, status: "COMPLETED" },
                        { id: 3, status: "PREPARING" }, { id: 4, status: "ACTIVE" } ]
        return [
            { tag: "no sites", rows: [], selected: 3, current: null },
            { tag: "selected exists", rows: mixed, selected: 2, current: 2 },
            { tag: "selected deleted: newest active", rows: mixed, selected: 99, current: 4 },
            { tag: "only completed", rows: [ { id: 2, status: "COMPLETED" }, { id: 5, status: "COMPLETED" } ], selected: null, current: 5 },
        ]
    }

    function test_current_site_rule(data) {
        seed(data.rows)
        AppContext.sites.select(data.selected)
        compare(AppContext.sites.currentId === undefined ? null : AppContext.sites.currentId, data.current)
    }

    function test_select_writes_and_removes_projectId() {
        seed([ { id: 7, status: "ACTIVE" }, { id: 8, status: "ACTIVE" } ])
        AppContext.sites.select(7)
        compare(TestSupport.preference("projectId"), 7)
        compare(AppContext.sites.current.name, "S7")
        AppContext.sites.select(null)
        compare(TestSupport.preference("projectId"), undefined)
        compare(AppContext.sites.currentId, 8)
    }
}
