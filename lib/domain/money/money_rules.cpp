/*
 * Holds the display texts, the search test and the save checks for money items as functions
 * without state, so each result depends on the arguments alone.
 */
#include "domain/money/money_rules.h"

#include "base/amount_parser.h"
#include "base/formatting.h"

namespace dx::money {

bool isAdvance(const db::MoneyItem& item) { return item.type == QLatin1String("ADVANCE"); }

QString typeLabel(const QString& type) {
    return type == QLatin1String("ADVANCE") ? QStringLiteral("Tạm ứng") : QStringLiteral("Thưởng / Phụ cấp");
}

QString signedAmountText(const db::MoneyItem& item) {
    return (isAdvance(item) ? QStringLiteral("\u2212") : QStringLiteral("+")) + base::moneyText(item.amount);
}

bool itemMatches(const db::MoneyItem& item, const QString& workerName, const QString& foldedQuery) {
    if (foldedQuery.isEmpty())
        return true;
    // The space keeps the end of the name and the start of the note apart, so a query without a
    // space can't match across the two.
    return base::foldForSearch(workerName + QLatin1Char(' ') + item.note.value_or(QString())).contains(foldedQuery);
}

QString workerOptionLabel(const db::WorkerRecord& worker) {
    QString label = worker.fullName + QStringLiteral(" • ") +
                    (worker.phone && !worker.phone->isEmpty() ? *worker.phone : worker.role);
    if (!worker.isActive)
        label += QStringLiteral(" (đã nghỉ)");
    return label;
}

MoneyFormErrors checkMoneyForm(std::optional<qint64> workerId, const QString& amountText) {
    MoneyFormErrors errors;
    if (!workerId)
        errors.worker = QStringLiteral("Chọn nhân công");
    // Text the parser gives no value for counts as 0, so it fails with the same message as zero or
    // a negative amount.
    if (base::parseAmount(amountText).value_or(0) <= 0)
        errors.amount = QStringLiteral("Nhập số tiền nguyên lớn hơn 0");
    return errors;
}

} // namespace dx::money
