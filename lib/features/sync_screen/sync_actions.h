#pragma once
// What the sync screen and its pairing view ask of the sync controller: each
// action runs the controller's operation through the action runner (a
// failure shows its text in the Message bar), and the private-network list
// is read for the screen. Lives on the UI thread as a child of its screen;
// an action still running when the screen has gone finishes without
// showing anything.
#include "ui/app_context.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace dx::sync_screen {

class SyncActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SyncActions(QObject* parent = nullptr);

    // Pauses (false) or resumes (true) automatic sync.
    Q_INVOKABLE void setEnabled(bool value);
    // Nudges the phone or starts the link, and says which of the two it did.
    Q_INVOKABLE void syncNow();
    // Moves the link to another private address of this machine.
    Q_INVOKABLE void changeAddress(const QString& address, const QString& adapter);
    // Reads the private networks: onRead([{address, adapter}, …]) or
    // onFailed(text) with the failure's text; neither once the screen has gone.
    Q_INVOKABLE void readNetworks(const QJSValue& onRead, const QJSValue& onFailed);
    // The index of the entry of networks to offer first: the one at
    // currentAddress, else the first that is not a virtual adapter, else the
    // first; -1 for an empty list.
    Q_INVOKABLE int preselectedNetwork(const QVariantList& networks, const QString& currentAddress) const;
    // Puts the pairing payload on the clipboard and says so.
    Q_INVOKABLE void copyPairingCode(const QString& payload);

    // Starts a pairing attempt on the network (address and adapter) that
    // shares the given sites, and those created later when includeNew.
    Q_INVOKABLE void makePairingCode(const QString& address, const QString& adapter, const QVariantList& siteIds,
                                     bool includeNew);
    // Ends the pairing attempt; nothing once paired.
    Q_INVOKABLE void cancelPairing();
    // The user's answer whether the codes on both machines match.
    Q_INVOKABLE void answerConfirmation(bool matches);
    // Ends the pairing on this machine.
    Q_INVOKABLE void unpair();
    // Keeps choice ("phone", "pc" or "both") for the conflict item id.
    Q_INVOKABLE void chooseResolution(const QString& id, const QString& choice);

private:
    sync::SyncController* controller() const;
    ui::MessageHub* messages() const;

    ui::AppContext* context_;
};

} // namespace dx::sync_screen
