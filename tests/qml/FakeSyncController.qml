import QtQuick

// Stands in for the sync controller where a case sets a state that the
// real one reaches only with a phone on the network (connected, confirming,
// showing a code). Same property names as the controller.
QtObject {
    property bool started: true
    property bool paired: false
    property bool busy: false
    property bool enabled: false
    property bool phoneConnected: false
    property bool outstandingWork: false
    property bool inSync: false
    property string message: ""
    property string statusText: "Đồng bộ hai chiều"
    property var lastSuccess: null
    property int sharedSites: 0
    property int pendingChanges: 0
    property bool includeNew: false
    property var conflicts: []
    property var choices: ({})
    property string computerAddress: ""
    property string confirmationCode: ""
    property int phoneSiteCount: 0
    property string pairingPayload: ""
    property string pairingAddress: ""
}
