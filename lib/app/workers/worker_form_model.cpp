/*
 * Backs a form that adds or changes a worker: save checks the inputs and fills the error texts,
 * then saveTask writes to the database and reports through signals. busy_ spans the write, so a
 * second save in the meantime is ignored. WorkerActions deletes without a form and reports through
 * the context's message hub.
 */
#include "app/workers/worker_form_model.h"

#include "app/amount_parser.h"
#include "app/formatting.h"
#include "app/ui/app_context.h"
#include "app/workers/worker_rules.h"

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace dx::workers {

WorkerFormModel::WorkerFormModel(QObject* parent) : QObject(parent) {}

void WorkerFormModel::setWorker(const QVariantMap& worker) {
    worker_ = worker;
    emit workerChanged();
}

QString WorkerFormModel::initialRate() const {
    if (!editing())
        return {};
    // Goes through qint64 because QString::number on a double switches to exponents: 1500000.0
    // would read 1.5e+06 instead of 1500000.
    return QString::number(qint64(std::round(worker_.value(QStringLiteral("dailyRate")).toDouble())));
}

void WorkerFormModel::save(const QString& name, const QString& role, const QString& rate, const QString& phone,
                           bool active) {
    if (busy_)
        return;
    const auto amount = parseAmount(rate);
    // All three checks run before the return, so one attempt shows every problem and clears the
    // errors since corrected. An empty rateError_ means amount holds a value, which the
    // dereference below relies on.
    nameError_ = name.trimmed().isEmpty() ? QStringLiteral("Nhập họ tên") : QString();
    rateError_ = amount ? QString() : QStringLiteral("Nhập số tiền nguyên, VD: 450.000");
    phoneError_ = phoneAccepted(phone) ? QString() : QStringLiteral("Số điện thoại cần từ 8 đến 15 chữ số");
    emit stateChanged();
    if (!nameError_.isEmpty() || !rateError_.isEmpty() || !phoneError_.isEmpty())
        return;
    // A new worker is always saved active.
    saveTask(name, role, phone, double(*amount), editing() ? active : true);
}

QCoro::Task<> WorkerFormModel::saveTask(QString name, QString role, QString phone, double rate, bool active) {
    // The form can be destroyed during the await, so self is tested before members are touched
    // again. Inputs come by value because the caller's references may end before the coroutine
    // does.
    QPointer<WorkerFormModel> self(this);
    busy_ = true;
    errorText_.clear();
    emit stateChanged();
    const std::optional<qint64> id =
        editing() ? std::optional<qint64>(worker_.value(QStringLiteral("id")).toLongLong()) : std::nullopt;
    auto* context = app::AppContext::instance();
    try {
        // The future is made before the await: g++ 12 destroys temporaries of a
        // co_await expression twice.
        auto saving = saveWorker(context->database(), siteId_, WorkerFormInput{name, role, phone, rate, active}, id);
        co_await saving;
        if (!self)
            co_return;
        busy_ = false;
        emit stateChanged();
        // True for a new worker, judged by the id fixed before the await.
        emit saved(!id.has_value());
    } catch (...) {
        if (!self)
            co_return;
        errorText_ = format::errorText(std::current_exception());
        busy_ = false;
        emit stateChanged();
    }
}

void WorkerActions::deleteWorker(qint64 workerId, qint64 siteId, QObject* screen) {
    deleteTask(workerId, siteId, screen);
}

QCoro::Task<> WorkerActions::deleteTask(qint64 workerId, qint64 siteId, QPointer<QObject> screen) {
    auto* context = app::AppContext::instance();
    QPointer<ui::MessageHub> messages(context->messages());
    try {
        auto deleting = workers::deleteWorker(context->database(), workerId, siteId);
        co_await deleting;
        // The deletion does not depend on the screen; a screen that has gone only means no message
        // is shown.
        if (screen && messages)
            messages->show(QStringLiteral("Đã xóa nhân công."));
    } catch (...) {
        if (screen && messages)
            messages->show(format::errorText(std::current_exception()));
    }
}

} // namespace dx::workers
