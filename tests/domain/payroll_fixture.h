/*
 * Runs inserts and queries through the database's asynchronous interface and waits for each one,
 * so a test can read as a plain sequence of steps. PayrollDb opens a temporary file, creates one
 * site and keeps its id in siteId, which the other methods fall back on. The add methods return
 * row ids that a test passes on to mark and money.
 */
#pragma once
// A temporary database with one site, and short ways to add workers, marks
// and money items to it.
#include "base/errors.h"
#include "db/database.h"
#include "db/records.h"
#include "test_support.h"

#include <QVariantList>

#include <gtest/gtest.h>

namespace dx::test {

// Runs f and checks that it fails with a user-facing error of this message.
template <class F>
void expectFailure(F f, const char* message) {
    try {
        // An exception of another type is not caught here; it leaves the function and GoogleTest
        // fails the test with it.
        f();
        ADD_FAILURE() << "no failure, expected " << message;
    } catch (const base::UserFacingError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(message));
    }
}

class PayrollDb {
public:
    PayrollDb() { siteId = addSite("Nhà kho"); }

    db::Database& database() { return db_; }

    qint64 addSite(const QString& name) {
        return await(db_.run([name](db::Connection& c) {
            // The insert and the id lookup share one callback, and so one connection, which ties
            // the returned id to this row.
            c.execute("INSERT INTO projects (name) VALUES (?)", {name});
            return c.lastInsertRowId();
        }));
    }
    qint64 addWorker(const QString& name, double rate, bool active = true, qint64 site = 0) {
        const qint64 s = site ? site : siteId;
        return await(db_.run([=](db::Connection& c) {
            c.execute("INSERT INTO workers (project_id, full_name, daily_rate, is_active) VALUES (?, ?, ?, ?)",
                      {s, name, rate, active ? 1 : 0});
            return c.lastInsertRowId();
        }));
    }
    // shifts: "MAE" letters for the shifts set, e.g. "MA" or "" for none.
    void mark(qint64 worker, const QString& date, const QString& shifts, const QVariant& note = {}, qint64 site = 0) {
        // 0 stands for the fixture's own site. An empty shifts string still inserts a row, with
        // three zeros.
        const qint64 s = site ? site : siteId;
        await(db_.execute("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening, "
                          "note) VALUES (?, ?, ?, ?, ?, ?, ?)",
                          {s, worker, date, shifts.contains('M') ? 1 : 0, shifts.contains('A') ? 1 : 0,
                           shifts.contains('E') ? 1 : 0, note}));
    }
    void money(qint64 worker, const QString& date, const char* type, double amount) {
        await(db_.execute("INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (?, ?, ?, ?, ?)",
                          {siteId, worker, date, QString::fromLatin1(type), amount}));
    }
    db::SiteRecord site(qint64 id = 0) {
        const qint64 s = id ? id : siteId;
        return await(db_.run([s](db::Connection& c) {
            return db::SiteRecord::fromRow(c.query("SELECT * FROM projects WHERE id = ?", {s}).at(0));
        }));
    }

    qint64 siteId = 0;

private:
    // Declared before db_, because db_ opens this path; destruction runs the other way round, so
    // the database goes before its file.
    TempDatabase file_;
    db::Database db_{file_.path()};
};

} // namespace dx::test
