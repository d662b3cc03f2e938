#pragma once
// Portable copies of the data and restoring from them.
//
// A portable copy is an SQLite file with only the four core tables, made from
// the live definitions, at user_version 1. A copy brought back is validated on
// its own read-only connection in a background worker before anything is
// replaced; the replacement itself is one transaction on the Database object's
// connection, after a copy of the current data has been kept for undo.
#include "db/database.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace dx::db {

// What a validated copy holds.
struct CopyCounts {
    qint64 sites = 0;
    qint64 workers = 0;
    qint64 attendanceRows = 0;
    qint64 moneyItems = 0;
    bool operator==(const CopyCounts&) const = default;
};

// Writes a portable copy of the live data to target, which must not exist.
QFuture<void> makePortableCopy(Database& db, const QString& target);
// Checks a copy brought back (size, version, structure, integrity, ranges,
// notes) and counts its rows. The checks run in a background worker.
QFuture<CopyCounts> validateCopy(Database& db, const QString& file);
// Replaces the four core tables' rows by the copy's, in one transaction, and
// announces the four tables.
QFuture<void> loadWorkingCopy(Database& db, const QString& workingCopy);

// The kept copies lie beside the database file.
QString preRestoreFile(const Database& db);
QString prePairingFile(const Database& db);

// Fails with the pairing message when this machine is paired. A live file
// that cannot be read holds no pairing that could be kept: no failure.
QFuture<void> requireUnpaired(Database& db);

// Where the data that a restore replaced now lie.
struct Replaced {
    // The pre-restore copy, the undo file when it kept its own name, or the
    // damaged file under the name it was moved to.
    QString oldData;
    // The live file could not be read: it was moved aside and a new file
    // holding the copy took its place.
    bool damagedFileSetAside = false;
};

// The replacing steps of a restore: validates the working copy again, keeps
// the live data in an undo file, loads the copy and gives the undo file the
// pre-restore name. When the live file cannot be read, the copy is checked
// against the tables of a new file instead, a new file with the copy's rows
// is made beside it, and the damaged file (with its side files) is moved
// aside as "dorvanex-hong-<date and time>.db" before the new file takes its
// name; a failure at any step leaves the damaged file where it was.
QFuture<Replaced> replaceWithCopy(Database& db, const QString& workingCopy);

// Tests make a step of replacing a damaged file fail: the hook is called
// before every step ("build", "move <from>", "put in place") and what it
// throws is that step's failure. Empty in the program.
void setDamagedFileStepHook(std::function<void(const QString& step)> hook);

// "Dorvanex-yyyy-MM-ddTHH-mm-ss.db" for that local time.
QString datedCopyName(const QDateTime& localTime);
// Writes a portable copy named for now into folder; answers its path.
QFuture<QString> makeDatedCopy(Database& db, const QString& folder);
// Keeps the data as they are before a pairing, as "truoc-ghep-doi.db".
QFuture<QString> makePrePairingCopy(Database& db);

// Checkpoints, compacts and checkpoints again; refuses while another
// connection keeps the log busy.
QFuture<void> compactDatabase(Database& db);

} // namespace dx::db
