/*
 * Runs preselectedNetwork over a table of adapter lists and compares the index it offers. The
 * cases fix an order of precedence: the entry holding the current address wins, even a virtual
 * one, then the first adapter whose name doesn't look virtual, then entry 0. Upper or lower case
 * in adapter names makes no difference.
 */
#include "features/sync_screen/network_preselection.h"

#include <gtest/gtest.h>

using dx::sync::NetworkChoice;
using dx::sync_screen::preselectedNetwork;

namespace {

struct Case {
    const char* name;
    QList<NetworkChoice> networks;
    QString current;
    std::optional<qsizetype> expected;
};

class Preselection : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(Preselection, OffersTheExpectedEntry) {
    const Case& c = GetParam();
    EXPECT_EQ(preselectedNetwork(c.networks, c.current), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Networks, Preselection,
    ::testing::Values(
        Case{"empty", {}, {}, std::nullopt}, Case{"empty with a current address", {}, "192.168.1.2", std::nullopt},
        Case{"virtual adapters skipped",
             {{"vEthernet (WSL)", "172.20.0.1"},
              {"VirtualBox Host-Only Network", "192.168.56.1"},
              {"VMware Network Adapter VMnet8", "192.168.153.1"},
              {"Cisco AnyConnect VPN", "10.5.0.2"},
              {"Wi-Fi", "192.168.1.20"}},
             {},
             4},
        Case{"any mix of cases",
             {{"VETHERNET", "172.20.0.1"}, {"vbox0", "192.168.56.1"}, {"Ethernet", "10.0.0.3"}},
             {},
             2},
        Case{"alone", {{"vEthernet (Default Switch)", "172.20.0.1"}}, {}, 0},
        Case{"only virtual: the first", {{"Virtual Adapter", "10.1.0.1"}, {"myVPN", "10.2.0.1"}}, {}, 0},
        Case{"the current address wins", {{"Wi-Fi", "192.168.1.20"}, {"vEthernet", "172.20.0.1"}}, "172.20.0.1", 1},
        Case{"a current address no longer listed", {{"vpn", "10.8.0.2"}, {"Wi-Fi", "192.168.1.20"}}, "10.0.0.9", 1}),
    [](const auto& info) {
        std::string name;
        // GoogleTest needs unique names without spaces or punctuation, so "only virtual: the
        // first" becomes only_virtual__the_first.
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });
