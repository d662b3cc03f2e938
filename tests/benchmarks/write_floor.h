#pragma once
// The floor of writing attendance rows: one prepared statement, bound with
// plain integers and borrowed text, stepped once per row inside one
// transaction of a Database object, with the change-capture triggers doing
// their full work (the file is paired and its sites shared). What any write
// path of the program can at best approach.
#include "db/database.h"
#include "test_support.h"

#include <QDate>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace dx::test {

struct FloorMark {
    qint64 site;
    qint64 worker;
    QByteArray day;
    int morning, afternoon, evening;
};

// Writes the marks in one transaction; answers the wall time in milliseconds
// (the hop to the database thread and back included).
inline double writeFloorMs(db::Database& database, const std::vector<FloorMark>& marks) {
    QElapsedTimer clock;
    clock.start();
    test::await(database.transaction([&marks](db::Connection& c) {
        sqlite3_stmt* stmt = nullptr;
        const char* sql = "INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening) "
                          "VALUES (?, ?, ?, ?, ?, ?)";
        if (sqlite3_prepare_v2(c.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(c.handle()));
        for (const FloorMark& m : marks) {
            sqlite3_bind_int64(stmt, 1, m.site);
            sqlite3_bind_int64(stmt, 2, m.worker);
            sqlite3_bind_text(stmt, 3, m.day.constData(), int(m.day.size()), SQLITE_STATIC);
            sqlite3_bind_int(stmt, 4, m.morning);
            sqlite3_bind_int(stmt, 5, m.afternoon);
            sqlite3_bind_int(stmt, 6, m.evening);
            const int rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE) {
                sqlite3_finalize(stmt);
                throw std::runtime_error(sqlite3_errmsg(c.handle()));
            }
        }
        sqlite3_finalize(stmt);
    }),
                600000);
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace dx::test
