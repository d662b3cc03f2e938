import QtQuick
import Dorvanex.App
import Dorvanex.Home
import Dorvanex.SiteForm
import Dorvanex.WorkersTab
import Dorvanex.ImportPanel
import Dorvanex.AttendanceDay
import Dorvanex.MoneyItems
import Dorvanex.Payslips
import Dorvanex.BackupSheet
import Dorvanex.SyncScreen

// Records what the sync screens ask for ("name:arg|arg"); the network list
// and its preselection come from the real actions over the test's list.
QtObject {
    id: fake
    property var calls: []
    property SyncActions real: SyncActions {}

    function record(text) { calls = calls.concat([text]) }
    function take() { const taken = calls; calls = []; return taken }

    function readNetworks(onRead, onFailed) { real.readNetworks(onRead, onFailed) }
    function preselectedNetwork(networks, current) { return real.preselectedNetwork(networks, current) }
    function setEnabled(value) { record("setEnabled:" + value) }
    function syncNow() { record("syncNow") }
    function changeAddress(address, adapter) { record("changeAddress:" + address + "|" + adapter) }
    function copyPairingCode(payload) { record("copyPairingCode:" + payload) }
    function makePairingCode(address, adapter, siteIds, includeNew) {
        record("makePairingCode:" + address + "|" + adapter + "|" + siteIds.slice().sort().join(",") + "|" + includeNew)
    }
    function cancelPairing() { record("cancelPairing") }
    function answerConfirmation(value) { record("answerConfirmation:" + value) }
    function unpair() { record("unpair") }
    function chooseResolution(id, choice) { record("chooseResolution:" + id + "|" + choice) }
}
