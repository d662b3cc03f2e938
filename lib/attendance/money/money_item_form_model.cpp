/*
 * Backs a form that adds or changes a money item. setItem loads an existing item, the initial
 * getters supply the starting inputs, and the chosen day is kept here in date_ rather than passed
 * to save. save validates and hands over to saveTask, which writes through the money items store
 * and signals the outcome; busy_ blocks a second save until then.
 */
#include "money_item_form_model.h"

#include "app/amount_parser.h"
#include "app/formatting.h"
#include "app/ui/app_context.h"
#include "money_rules.h"

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace dx::money {

// A new item starts on the context's current day, so the application context must be set before a
// form is constructed.
MoneyItemFormModel::MoneyItemFormModel(QObject* parent)
    : QObject(parent), date_(app::AppContext::instance()->today()->date()) {}

void MoneyItemFormModel::setItem(const QVariantMap& item) {
    item_ = item;
    if (editing()) {
        const QDate stored = QDate::fromString(item_.value(QStringLiteral("date")).toString(), Qt::ISODate);
        // A missing or unreadable stored date leaves date_ as it was, and dateChanged is sent only
        // for a real change.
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
    // With a single worker there is nothing to choose, so that one is preselected; otherwise the
    // choice starts empty.
    if (workers_.size() == 1)
        return workers_.front().toMap().value(QStringLiteral("id"));
    return {};
}

QString MoneyItemFormModel::initialAmount() const {
    if (!editing())
        return {};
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

QString MoneyItemFormModel::dateText() const { return format::shortDate(date_); }

void MoneyItemFormModel::save(const QString& type, const QVariant& workerId, const QString& amountText,
                              const QString& note) {
    if (busy_)
        return;
    // No choice must reach the check as nullopt, because toLongLong would turn it into worker id
    // 0.
    const bool chosen = workerId.isValid() && !workerId.isNull();
    const auto errors = checkMoneyForm(chosen ? std::optional<qint64>(workerId.toLongLong()) : std::nullopt, amountText);
    workerError_ = errors.worker;
    amountError_ = errors.amount;
    emit stateChanged();
    if (!errors.ok())
        return;
    // The dereference relies on checkMoneyForm having reported an error for any amount text that
    // parseAmount rejects.
    saveTask(type, workerId.toLongLong(), double(*parseAmount(amountText)), note);
}

QCoro::Task<> MoneyItemFormModel::saveTask(QString type, qint64 workerId, double amount, QString note) {
    QPointer<MoneyItemFormModel> self(this);
    busy_ = true;
    errorText_.clear();
    emit stateChanged();
    // Whether this is an insert or an update is settled before the await, together with the date
    // copied into the input below.
    const std::optional<qint64> id =
        editing() ? std::optional<qint64>(item_.value(QStringLiteral("id")).toLongLong()) : std::nullopt;
    auto* context = app::AppContext::instance();
    try {
        // The future is made before the await: g++ 12 destroys temporaries of a
        // co_await expression twice.
        auto saving = context->moneyItems().save(siteId_, db::MoneyItemInput{workerId, date_, type, amount, note}, id);
        co_await saving;
        // The form may have been destroyed while the store was writing; from here on members are
        // touched only if it still exists.
        if (!self)
            co_return;
        busy_ = false;
        emit stateChanged();
        emit saved();
    } catch (...) {
        if (!self)
            co_return;
        errorText_ = format::errorText(std::current_exception());
        busy_ = false;
        emit stateChanged();
    }
}

void MoneyItemActions::deleteItem(qint64 siteId, qint64 itemId, QObject* screen) { deleteTask(siteId, itemId, screen); }

QCoro::Task<> MoneyItemActions::deleteTask(qint64 siteId, qint64 itemId, QPointer<QObject> screen) {
    auto* context = app::AppContext::instance();
    // Both the hub and the screen may go during the await, so each is held by a guarded pointer
    // and tested before the outcome is shown.
    QPointer<ui::MessageHub> messages(context->messages());
    try {
        auto deleting = context->moneyItems().remove(siteId, itemId);
        co_await deleting;
        if (screen && messages)
            messages->show(QStringLiteral("Đã xóa khoản tiền."));
    } catch (...) {
        if (screen && messages)
            messages->show(format::errorText(std::current_exception()));
    }
}

} // namespace dx::money
