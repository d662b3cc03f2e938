#pragma once
// Which private network the pairing view offers first.
#include "sync/link_record.h"

#include <QList>
#include <QString>

#include <optional>

namespace dx::sync_screen {

// Whether an adapter name looks like a virtual, container or VPN adapter
// (rarely the network the phone is on).
bool looksVirtual(const QString& adapterName);

// The entry whose address equals currentAddress; else the first entry on an
// adapter that does not look virtual; else the first entry; none for an
// empty list.
std::optional<qsizetype> preselectedNetwork(const QList<sync::NetworkChoice>& networks, const QString& currentAddress);

} // namespace dx::sync_screen
