/*
 * Checks a worker's fields, builds the database values from them, and saves or deletes the worker.
 * saveWorker() goes through workerRowRule() inside its transaction, so a bad input fails the
 * returned future before anything is written. Updates and deletes match the worker id and the site
 * id together, so a worker of another site is never touched.
 */
#include "domain/workers/worker_rules.h"

#include "base/amount_parser.h"
#include "base/errors.h"
#include "db/write_rules.h"

namespace dx::workers {

bool phoneAccepted(const QString& text) {
    if (text.trimmed().isEmpty())
        return true;
    // Without the separators (ASCII white space, parentheses, dots and
    // dashes) the text must be 8 to 15 digits, after one "+" at most.
    // Checked in one pass: the import checks ten thousand phones at a time.
    int digits = 0;
    // Separators leave this set, so "(+84) 912 345 678" passes with 11 digits, while a "+" after a
    // digit or a second "+" is refused.
    bool first = true;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u' ' || (c >= 0x09 && c <= 0x0D) || c == u'(' || c == u')' || c == u'.' || c == u'-')
            continue;
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (!(c == u'+' && first))
            return false;
        first = false;
    }
    return digits >= 8 && digits <= 15;
}

db::WorkerValues workerRowRule(const WorkerFormInput& input, qint64 siteId) {
    const QString name = input.name.trimmed();
    const QString role = input.role.trimmed();
    // Name and role are measured after trimming, the phone as typed, so outer spaces count towards
    // its 24 characters.
    const bool ok = !name.isEmpty() && name.size() <= 100 && base::isWholeAmount(input.dailyRate) &&
                    phoneAccepted(input.phone) && role.size() <= 80 && input.phone.size() <= 24;
    if (!ok)
        throw base::FormatError(QStringLiteral("Thông tin nhân công không hợp lệ."));
    const QString phone = input.phone.trimmed();
    db::WorkerValues v;
    // A blank role becomes the default one, and a blank phone is stored as null instead of empty
    // text.
    v.projectId(siteId)
        .fullName(name)
        .role(role.isEmpty() ? QStringLiteral("Công nhân") : role)
        .phone(phone.isEmpty() ? QVariant() : QVariant(phone))
        .dailyRate(input.dailyRate)
        .isActive(input.active);
    return v;
}

QFuture<qint64> saveWorker(db::Database& db, qint64 siteId, WorkerFormInput input, std::optional<qint64> workerId) {
    return db.transaction([siteId, input = std::move(input), workerId](db::Connection& c) {
        const auto values = workerRowRule(input, siteId);
        if (!workerId)
            return db::insertValues(c, values);
        // No match, because the worker is gone or belongs to another site, is an error here, not a
        // silent success.
        db::requireExactlyOneRow(
            db::updateValues(c, values, QStringLiteral("id = ? AND project_id = ?"), {*workerId, siteId}));
        return *workerId;
    });
}

QFuture<void> deleteWorker(db::Database& db, qint64 workerId, qint64 siteId) {
    return db.run([workerId, siteId](db::Connection& c) {
        db::requireExactlyOneRow(db::deleteRows(c, QStringLiteral("workers"),
                                                QStringLiteral("id = ? AND project_id = ?"), {workerId, siteId}));
    });
}

} // namespace dx::workers
