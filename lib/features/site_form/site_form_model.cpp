/*
 * Backs the site form and the deletion of a site. The initial values come from the map given to
 * setSite, or from defaults for a new site; save checks the texts, publishes the field errors and
 * hands valid input to save_, which reports the stored id through saved. Deletion is a separate
 * coroutine that is tied to its screen by a QPointer.
 */
#include "features/site_form/site_form_model.h"

#include "base/formatting.h"
#include "domain/sites/site_rules.h"
#include "ui/app_context.h"
#include "ui/log.h"

#include <qcoro/qcorofuture.h>

namespace dx::site_form {

SiteFormModel::SiteFormModel(QObject* parent) : QObject(parent) {}

void SiteFormModel::setSite(const QVariantMap& site) {
    site_ = site;
    emit siteChanged();
}

QString SiteFormModel::initialName() const { return site_.value(QStringLiteral("name")).toString(); }
QString SiteFormModel::initialAddress() const { return site_.value(QStringLiteral("location")).toString(); }

QVariantList SiteFormModel::statuses() {
    QVariantList list;
    for (const auto& status : base::siteStatuses())
        list.append(QVariantMap{{QStringLiteral("value"), status.value}, {QStringLiteral("label"), status.name}});
    return list;
}

QString SiteFormModel::initialStatus() const {
    return editing() ? site_.value(QStringLiteral("status")).toString() : QStringLiteral("ACTIVE");
}

// The order (morning, afternoon, evening, multiplier) is the one in which save reads the weights
// and fills weightErrors_, so keys, defaults and the form's fields must stay aligned.
QStringList SiteFormModel::initialWeights() const {
    static const char* const keys[] = {"morningWeight", "afternoonWeight", "eveningWeight", "eveningMultiplier"};
    static const double defaults[] = {0.5, 0.5, 0.5, 1.5};
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << base::numberText(editing() ? site_.value(QLatin1String(keys[i])).toDouble() : defaults[i]);
    return out;
}

void SiteFormModel::save(const QString& name, const QString& address, const QString& status,
                         const QStringList& weights) {
    if (save_.busy())
        return;
    nameError_ = name.trimmed().isEmpty() ? QStringLiteral("Nhập tên công trình") : QString();
    std::array<double, 4> numbers{};
    bool ok = nameError_.isEmpty();
    for (int i = 0; i < 4; ++i) {
        // value() gives an empty text for a missing entry, so a list shorter than four does not
        // read past its end.
        const auto w = sites::weightFromText(weights.value(i));
        weightErrors_[i] = w ? QString() : QStringLiteral("Từ 0 đến 100, tối đa 3 số lẻ");
        ok = ok && w.has_value();
        // The 0 for a refused weight is never stored, because ok is then false and save returns
        // before using the numbers.
        numbers[std::size_t(i)] = w.value_or(0);
    }
    // Emitted before the return, so new errors appear and those from an earlier attempt disappear.
    // The loop does not stop at the first bad weight, so all errors show together.
    emit stateChanged();
    if (!ok)
        return;
    // An empty id means a new site; it also decides the created flag sent with saved.
    const std::optional<qint64> id =
        editing() ? std::optional<qint64>(site_.value(QStringLiteral("id")).toLongLong()) : std::nullopt;
    save_.run(
        this, [this] { emit stateChanged(); },
        sites::saveSite(ui::AppContext::instance()->database(), sites::SiteFormInput{name, address, status, numbers},
                        id),
        [this, created = !id.has_value()](qint64 savedId) { emit saved(savedId, created); });
}

void SiteActions::deleteSite(qint64 siteId, QObject* screen) { deleteTask(siteId, screen); }

// Works from its parameters and local pointers alone. The deletion runs to its end even if the
// screen closes meanwhile; the message is then left out.
QCoro::Task<> SiteActions::deleteTask(qint64 siteId, QPointer<QObject> screen) {
    auto* context = ui::AppContext::instance();
    QPointer<ui::MessageHub> messages(context->messages());
    try {
        auto deleting = sites::deleteSite(context->database(), siteId);
        co_await deleting;
        if (!screen || !messages)
            co_return;
        auto* state = context->sitesState();
        // A deleted site must not stay selected; another selection is left as it is.
        if (state->selectedId() == siteId)
            state->select(std::optional<qint64>());
        messages->show(QStringLiteral("Đã xóa công trình."));
    } catch (...) {
        if (screen && messages)
            messages->show(base::errorText(std::current_exception(), ui::lcUi()));
    }
}

} // namespace dx::site_form
