/*
 * Holds the values a money item form starts with and turns what the user entered into a save. The
 * presence of "id" in the item map decides between editing and adding, for the initial values as
 * well as for the save. Type, worker, amount and note come back as arguments of save(), while the
 * day is kept here in date_.
 */
#include "features/money_items/money_item_form_model.h"

#include "base/amount_parser.h"
#include "base/formatting.h"
#include "domain/money/money_rules.h"
#include "ui/app_context.h"

#include <cmath>

namespace dx::money_items {

MoneyItemFormModel::MoneyItemFormModel(QObject* parent)
    : QObject(parent), date_(ui::AppContext::instance()->today()->date()) {}

void MoneyItemFormModel::setItem(const QVariantMap& item) {
    item_ = item;
    if (editing()) {
        const QDate stored = QDate::fromString(item_.value(QStringLiteral("date")).toString(), Qt::ISODate);
        // A stored date that cannot be parsed leaves the form's present day in place.
        if (stored.isValid() && stored != date_) {
            date_ = stored;
            emit dateChanged();
        }
    }
    emit inputsChanged();
}

QString MoneyItemFormModel::initialType() const {
    return editing() ? item_.value(QStringLiteral("type")).toString() : QStringLiteral("ADVANCE");
}

QVariant MoneyItemFormModel::initialWorkerId() const {
    if (editing())
        return item_.value(QStringLiteral("workerId"));
    // With exactly one worker there is nothing to choose; with none or several the field starts
    // empty.
    if (workers_.size() == 1)
        return workers_.front().toMap().value(QStringLiteral("id"));
    return {};
}

QString MoneyItemFormModel::initialAmount() const {
    if (!editing())
        return {};
    // Going through qint64 gives plain digits: 1500000.0 becomes "1500000", where QString::number
    // on the double would give "1.5e+06".
    return QString::number(qint64(std::round(item_.value(QStringLiteral("amount")).toDouble())));
}

void MoneyItemFormModel::setDate(const QDateTime& date) {
    // The day is taken in local time: 17:00 UTC on 4 March is already 5 March at UTC+7.
    const QDate day = date.toLocalTime().date();
    if (!day.isValid() || day == date_)
        return;
    date_ = day;
    emit dateChanged();
}

QString MoneyItemFormModel::dateText() const { return base::shortDate(date_); }

void MoneyItemFormModel::save(const QString& type, const QVariant& workerId, const QString& amountText,
                              const QString& note) {
    if (save_.busy())
        return;
    // toLongLong() turns a null value into 0, so a missing worker has to be told apart before the
    // conversion.
    const bool chosen = workerId.isValid() && !workerId.isNull();
    const auto errors =
        money::checkMoneyForm(chosen ? std::optional<qint64>(workerId.toLongLong()) : std::nullopt, amountText);
    workerError_ = errors.worker;
    amountError_ = errors.amount;
    // Emitted on success too, so that messages from an earlier attempt disappear.
    emit stateChanged();
    if (!errors.ok())
        return;
    const std::optional<qint64> id =
        editing() ? std::optional<qint64>(item_.value(QStringLiteral("id")).toLongLong()) : std::nullopt;
    // Dereferencing the parsed amount relies on the check above: checkMoneyForm() must refuse any
    // text that parseAmount() cannot read.
    const db::MoneyItemInput input{workerId.toLongLong(), date_, type, double(*base::parseAmount(amountText)), note};
    save_.run(
        this, [this] { emit stateChanged(); }, ui::AppContext::instance()->moneyItems().save(siteId_, input, id),
        [this](qint64) { emit saved(); });
}

void MoneyItemActions::deleteItem(qint64 siteId, qint64 itemId, QObject* screen) {
    auto* context = ui::AppContext::instance();
    ui::runAndAnnounce(screen, context->messages(), context->moneyItems().remove(siteId, itemId),
                       QStringLiteral("Đã xóa khoản tiền."));
}

} // namespace dx::money_items
