#include "features/sync_screen/sync_actions.h"

#include "features/sync_screen/network_preselection.h"
#include "ui/log.h"

#include "sync/private_networks.h"

#include <QClipboard>
#include <QGuiApplication>

namespace dx::sync_screen {

namespace {

QVariantList networksForQml(const QList<sync::NetworkChoice>& networks) {
    QVariantList list;
    for (const auto& entry : networks)
        list.append(
            QVariantMap{{QStringLiteral("address"), entry.address}, {QStringLiteral("adapter"), entry.adapter}});
    return list;
}

QList<sync::NetworkChoice> networksFromQml(const QVariantList& list) {
    QList<sync::NetworkChoice> networks;
    for (const auto& value : list) {
        const QVariantMap entry = value.toMap();
        networks.append(
            {entry.value(QStringLiteral("adapter")).toString(), entry.value(QStringLiteral("address")).toString()});
    }
    return networks;
}

void callBack(QJSValue callback, const QJSValueList& arguments) {
    if (!callback.isCallable())
        return;
    const QJSValue result = callback.call(arguments);
    if (result.isError())
        qCWarning(ui::lcUi, "sync screen callback failed: %s", qUtf8Printable(result.toString()));
}

} // namespace

SyncActions::SyncActions(QObject* parent) : QObject(parent), context_(ui::AppContext::instance()) {}

sync::SyncController* SyncActions::controller() const { return context_->syncController(); }

ui::MessageHub* SyncActions::messages() const { return context_->messages(); }

void SyncActions::setEnabled(bool value) { ui::runAndReport(this, messages(), controller()->setEnabled(value)); }

void SyncActions::syncNow() {
    auto* sync = controller();
    sync->attemptSync();
    messages()->show(sync->phoneConnected()
                         ? QStringLiteral("Đã yêu cầu đồng bộ.")
                         : QStringLiteral("Đang chờ máy đã ghép kết nối. Dữ liệu vẫn lưu trên máy này."));
}

void SyncActions::changeAddress(const QString& address, const QString& adapter) {
    ui::runAndReport(this, messages(), controller()->changeAddress(address, adapter));
}

void SyncActions::readNetworks(const QJSValue& onRead, const QJSValue& onFailed) {
    [](QPointer<SyncActions> self, platform::NetworkInterfaces& interfaces, QJSValue onRead,
       QJSValue onFailed) -> QCoro::Task<> {
        try {
            auto reading = sync::readPrivateNetworks(interfaces);
            const QList<sync::NetworkChoice> networks = co_await reading;
            if (!self)
                co_return;
            QJSEngine* engine = qjsEngine(self);
            if (engine)
                callBack(onRead, {engine->toScriptValue(networksForQml(networks))});
        } catch (...) {
            if (self)
                callBack(onFailed, {QJSValue(base::errorText(std::current_exception(), ui::lcUi()))});
        }
    }(this, context_->networkInterfaces(), onRead, onFailed);
}

int SyncActions::preselectedNetwork(const QVariantList& networks, const QString& currentAddress) const {
    const auto index = sync_screen::preselectedNetwork(networksFromQml(networks), currentAddress);
    return index ? int(*index) : -1;
}

void SyncActions::copyPairingCode(const QString& payload) {
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(payload);
    messages()->show(QStringLiteral("Đã sao chép mã ghép đôi. Chỉ dán trên điện thoại của bạn."));
}

void SyncActions::makePairingCode(const QString& address, const QString& adapter, const QVariantList& siteIds,
                                  bool includeNew) {
    QSet<qint64> shared;
    for (const auto& id : siteIds)
        shared.insert(id.toLongLong());
    ui::runAndReport(this, messages(), controller()->makePairingCode({adapter, address}, shared, includeNew));
}

void SyncActions::cancelPairing() { controller()->cancelPairing(); }

void SyncActions::answerConfirmation(bool matches) { controller()->answerConfirmation(matches); }

void SyncActions::unpair() { ui::runAndReport(this, messages(), controller()->unpair()); }

void SyncActions::chooseResolution(const QString& id, const QString& choice) {
    ui::runAndReport(this, messages(), controller()->chooseResolution(id, choice));
}

} // namespace dx::sync_screen
