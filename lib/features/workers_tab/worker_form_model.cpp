#include "features/workers_tab/worker_form_model.h"

#include "base/amount_parser.h"
#include "base/formatting.h"
#include "domain/workers/worker_rules.h"
#include "ui/app_context.h"

#include <cmath>

namespace dx::workers_tab {

WorkerFormModel::WorkerFormModel(QObject* parent) : QObject(parent) {}

void WorkerFormModel::setWorker(const QVariantMap& worker) {
    worker_ = worker;
    emit workerChanged();
}

QString WorkerFormModel::initialRate() const {
    if (!editing())
        return {};
    return QString::number(qint64(std::round(worker_.value(QStringLiteral("dailyRate")).toDouble())));
}

void WorkerFormModel::save(const QString& name, const QString& role, const QString& rate, const QString& phone,
                           bool active) {
    if (save_.busy())
        return;
    const auto amount = base::parseAmount(rate);
    nameError_ = name.trimmed().isEmpty() ? QStringLiteral("Nhập họ tên") : QString();
    rateError_ = amount ? QString() : QStringLiteral("Nhập số tiền nguyên, VD: 450.000");
    phoneError_ = workers::phoneAccepted(phone) ? QString() : QStringLiteral("Số điện thoại cần từ 8 đến 15 chữ số");
    emit stateChanged();
    if (!nameError_.isEmpty() || !rateError_.isEmpty() || !phoneError_.isEmpty())
        return;
    const std::optional<qint64> id =
        editing() ? std::optional<qint64>(worker_.value(QStringLiteral("id")).toLongLong()) : std::nullopt;
    // A new worker is always saved active.
    const workers::WorkerFormInput input{name, role, phone, double(*amount), editing() ? active : true};
    save_.run(
        this, [this] { emit stateChanged(); },
        workers::saveWorker(ui::AppContext::instance()->database(), siteId_, input, id),
        [this, created = !id.has_value()](qint64) { emit saved(created); });
}

void WorkerActions::deleteWorker(qint64 workerId, qint64 siteId, QObject* screen) {
    auto* context = ui::AppContext::instance();
    ui::runAndAnnounce(screen, context->messages(), workers::deleteWorker(context->database(), workerId, siteId),
                       QStringLiteral("Đã xóa nhân công."));
}

} // namespace dx::workers_tab
