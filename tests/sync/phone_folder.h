#pragma once
// For the tests run inside the computer's network namespace: the phone's data
// folder as phone_task reads it (its database file "dorvanex.db" and the
// file-backed secure store holding its Link record), one run of the task in
// the phone's namespace, and the shared rows of a file to compare machines.
#include "db/sqlite.h"
#include "db/sync_schema.h"
#include "file_secure_store.h"
#include "netns_phone.h"
#include "sync/link_record.h"
#include "sync/sync_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace dx::test {

class PhoneFolder {
public:
    bool isValid() const { return folder_.isValid(); }
    QString path() const { return folder_.path(); }
    QString databasePath() const { return QDir(folder_.path()).filePath(QStringLiteral("dorvanex.db")); }
    // The phone's Link record in its secure store; the phone keeps no identity.
    void storeLink(sync::LinkRecord link) const {
        link.identity.reset();
        FileSecureStore store(QDir(folder_.path()).filePath(QStringLiteral("secure-store.json")));
        await(store.write(sync::kLinkStorageKey, QString::fromStdString(sync::serialise(sync::linkToJson(link)))));
    }
    // One run of the task over the folder; how it ended ("session ended", ...).
    // settled: waited for (at most 5 s) once the program has ended, so that the
    // computer's side sees the phone's end.
    QString runTask(const std::function<bool()>& settled = {}) const {
        Phone phone({folder_.path()}, "DX_PHONE_TASK");
        EXPECT_TRUE(phone.finish(60000)) << phone.output().toStdString();
        EXPECT_TRUE(phone.output().contains(QStringLiteral("answer true"))) << phone.output().toStdString();
        const QString outcome = phone.line(QStringLiteral("outcome "), 1000);
        if (settled)
            waitUntil(settled, 5000);
        return outcome.mid(8);
    }

private:
    QTemporaryDir folder_;
};

// The rows of the shared sites of a file, in uid order, as one text
// (readable in failures). Local ids, and so the order of reading, differ
// between machines.
inline std::string sharedRows(const QString& path) {
    auto c = db::Connection::open(path);
    std::map<std::string, sync::Json> rows;
    for (const auto& site : c->query("SELECT uid FROM dx_scope ORDER BY uid"))
        for (const auto& k : db::kKinds)
            sync::siteRows(*c, k.letter, site.at(0).toString())
                .forEach([&](const std::string& uid, const sync::Json& row) { rows[uid] = row; });
    sync::RowMap all;
    for (const auto& [uid, row] : rows)
        all.set(uid, row);
    return sync::serialise(all.toJson());
}

} // namespace dx::test
