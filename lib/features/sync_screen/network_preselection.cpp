#include "features/sync_screen/network_preselection.h"

#include <QRegularExpression>

namespace dx::sync_screen {

bool looksVirtual(const QString& adapterName) {
    static const QRegularExpression pattern(QStringLiteral("virtual|vethernet|vmware|vbox|vpn"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(adapterName).hasMatch();
}

std::optional<qsizetype> preselectedNetwork(const QList<sync::NetworkChoice>& networks, const QString& currentAddress) {
    if (!currentAddress.isEmpty()) {
        for (qsizetype i = 0; i < networks.size(); ++i)
            if (networks[i].address == currentAddress)
                return i;
    }
    for (qsizetype i = 0; i < networks.size(); ++i)
        if (!looksVirtual(networks[i].adapter))
            return i;
    if (!networks.isEmpty())
        return 0;
    return std::nullopt;
}

} // namespace dx::sync_screen
