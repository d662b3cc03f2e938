#pragma once
// How a money item reads on the money items screen, which items a search
// shows, how a worker reads in the item form's drop-down, and what the form
// checks before it saves.
#include "db/records.h"

#include <QString>

#include <optional>

namespace dx::money {

bool isAdvance(const db::MoneyItem& item);
// "Tạm ứng" for "ADVANCE", "Thưởng / Phụ cấp" otherwise.
QString typeLabel(const QString& type);
// The amount with its effect on net pay: "−500.000đ" (U+2212) for an
// advance, "+500.000đ" otherwise.
QString signedAmountText(const db::MoneyItem& item);
// Whether the item shows for a query already folded with foldForSearch: the
// worker's name, a space and the note, folded, contain it. Every item shows
// for an empty query.
bool itemMatches(const db::MoneyItem& item, const QString& workerName, const QString& foldedQuery);
// "An • 0901234567": the phone, or the role when there is none, and
// " (đã nghỉ)" for a worker who has left.
QString workerOptionLabel(const db::WorkerRecord& worker);

struct MoneyFormErrors {
    QString worker;
    QString amount;
    bool ok() const { return worker.isEmpty() && amount.isEmpty(); }
};
// The form's checks, made when its save button is pressed: a worker must be
// chosen and the amount read by the amount parser must be above 0.
MoneyFormErrors checkMoneyForm(std::optional<qint64> workerId, const QString& amountText);

} // namespace dx::money
