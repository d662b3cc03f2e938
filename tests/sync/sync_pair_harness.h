#pragma once
// The phone and the computer played against each other over two real
// database files, with no network: each step runs in one transaction of its
// file, as the guarded transaction of a session would run it.
#include "sync/phone_steps.h"
#include "sync/sync_exchange.h"
#include "sync_data_fixtures.h"

#include <functional>
#include <set>

namespace dx::test {

struct SessionLog {
    int exchanges = 0;
    bool endedIdle = false;
    std::set<std::string> held; // every site held by a reply of the session
};

class SyncPair {
public:
    SyncPair(const QString& computerPath, const QString& phonePath) : computer(computerPath), phone(phonePath) {}

    // Runs every step of a session (tests wrap it to make steps fail).
    std::function<void(PairedFile& file, const std::function<void()>& step)> around =
        [](PairedFile&, const std::function<void()>& step) { step(); };

    // One exchange step on the computer.
    sync::Json computerExchange(const sync::Json& request) {
        sync::Json reply;
        around(computer, [&] {
            reply = computer.c->transaction([&] {
                const auto st = sync::readStatus(*computer.c);
                return sync::exchange(*computer.c, request, st, context);
            });
        });
        return reply;
    }
    sync::Json phoneRequest(const std::optional<QString>& focus, const std::set<QString>& held) {
        sync::Json request;
        around(phone, [&] {
            request = phone.c->transaction(
                [&] { return sync::buildRequest(*phone.c, sync::readStatus(*phone.c), focus, held); });
        });
        return request;
    }
    std::optional<qint64> phoneApply(const sync::Json& reply) {
        std::optional<qint64> applied;
        around(phone, [&] {
            applied = phone.c->transaction(
                [&] { return sync::applyReply(*phone.c, sync::readStatus(*phone.c), reply, context); });
        });
        return applied;
    }
    void computerAck(qint64 revision, const sync::Json& chunkIndex) {
        around(computer, [&] {
            computer.c->transaction(
                [&] { sync::acknowledge(*computer.c, revision, chunkIndex, sync::readStatus(*computer.c), context); });
        });
    }

    // A background session: exchanges until no reply asks for more.
    SessionLog session(int maxSteps = 200) {
        SessionLog log;
        std::set<QString> held;
        std::optional<QString> focus;
        for (int step = 0; step < maxSteps; ++step) {
            const sync::Json request = phoneRequest(focus, held);
            ++log.exchanges;
            sync::Json reply = computerExchange(request);
            // Through the pages of a paged transfer and back.
            const auto pages = sync::splitBody(reply);
            sync::Json rebuilt = pages.front();
            for (size_t i = 1; i < pages.size(); ++i)
                sync::mergePage(rebuilt, pages[i]);
            reply = rebuilt;
            if (reply.contains("focus")) {
                focus = sync::toQString(reply["focus"]);
                continue;
            }
            focus.reset();
            const auto applied = phoneApply(reply);
            const bool more = reply.value("more", false) && (applied || !reply.contains("agreed"));
            held.clear();
            for (const auto& s : reply.value("held", sync::Json::array())) {
                held.insert(sync::toQString(s));
                log.held.insert(s.get<std::string>());
            }
            if (applied)
                computerAck(*applied, reply["chunkIndex"]);
            if (!more) {
                log.endedIdle = reply.value("idle", false);
                return log;
            }
        }
        throw std::runtime_error("the session did not end");
    }

    // Every row of every shared site, by uid, as the Sync store reads it.
    static sync::RowMap sharedRows(PairedFile& f) {
        sync::RowMap all;
        for (const auto& site : f.c->query("SELECT uid FROM dx_scope ORDER BY uid"))
            for (const auto& k : db::kKinds)
                sync::siteRows(*f.c, k.letter, site.at(0).toString())
                    .forEach([&](const std::string& uid, const sync::Json& row) { all.set(uid, row); });
        return all;
    }

    PairedFile computer;
    PairedFile phone;
    sync::StepContext context{QStringLiteral("pair-1")};
};

// Every row of every table of a file, as text: two equal dumps are the same data.
inline QString dumpFile(db::Connection& c) {
    QString out;
    for (const auto& t : c.query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
        const QString table = t.at(0).toString();
        out += "#" + table + "\n";
        for (const auto& row : c.query("SELECT * FROM " + table + " ORDER BY 1")) {
            QStringList values;
            for (const auto& v : row.values())
                values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out += values.join('|') + '\n';
        }
    }
    return out;
}

} // namespace dx::test
