#pragma once
// Saving and deleting a worker: the checks every write of a worker passes
// (the form and the spreadsheet import alike), and the writes.
#include "db/database.h"
#include "db/records.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace dx::workers {

// An optional phone: empty, or 8 to 15 digits with an optional leading "+",
// once spaces, brackets, points and hyphens are left out.
bool phoneAccepted(const QString& text);

struct WorkerFormInput {
    QString name;
    QString role;
    QString phone;
    double dailyRate = 0;
    bool active = true;
};

// The values of one workers row, or base::FormatError "Thông tin nhân công không hợp lệ.".
db::WorkerValues workerRowRule(const WorkerFormInput& input, qint64 siteId);

// Inserts (no id) or updates the worker of the site; answers its id. An
// update that finds no row of this site fails with "Bản ghi không còn tồn
// tại trong dự án này.".
QFuture<qint64> saveWorker(db::Database& db, qint64 siteId, WorkerFormInput input, std::optional<qint64> workerId);

// Deletes the worker and, through the cascades, their marks and money items.
QFuture<void> deleteWorker(db::Database& db, qint64 workerId, qint64 siteId);

} // namespace dx::workers
