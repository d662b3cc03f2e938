#pragma once
// The parts store of paged transfers: the table dx_incoming of the machine
// that receives, bound to the Link record's pair. It holds the parts of at
// most one transfer, so an interrupted transfer resumes after its stored
// parts and the start of another transfer drops them.
//
// Threads: the object lives with its session (the UI thread on the computer);
// its SQL runs on the Database object's worker. The Connection functions are
// the same SQL for a caller already on the worker.
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace dx::db {
class Connection;
class Database;
} // namespace dx::db

namespace dx::sync {

// The contents of the stored parts of the transfer, in index order, after
// the parts of every other transfer are deleted. A gap in the indexes is the
// sync data error.
std::vector<QString> loadParts(db::Connection& c, const QString& pair, const QString& transfer);
// Stores one part. Fails with the sync data error when the link of the pair
// is gone or disabled (no row changes).
void storePart(db::Connection& c, const QString& pair, qint64 index, const QString& transfer, const QString& content);

class PartsStore {
public:
    PartsStore(db::Database& database, QString pair);

    const QString& pair() const { return pair_; }

    QCoro::Task<std::vector<QString>> load(QString transfer);
    QCoro::Task<void> store(qint64 index, QString transfer, QString content);

private:
    QPointer<db::Database> database_;
    QString pair_;
};

} // namespace dx::sync
