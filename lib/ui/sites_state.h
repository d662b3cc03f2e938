#pragma once
// The sites that every screen works on: the watched list of all sites, the
// user's selection (remembered under "projectId") and the Current site
// derived from both. Lives on the UI thread.
#include "db/stores.h"
#include "platform/preferences.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <memory>
#include <optional>

namespace dx::ui {

// The selected site when it exists, else the first site that is not
// "COMPLETED", else the first site, else none.
std::optional<db::SiteRecord> currentSiteRule(const std::vector<db::SiteRecord>& sites, std::optional<qint64> selected);

QVariantMap siteToMap(const db::SiteRecord& site);

class SitesState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through AppContext.sites")
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY statusChanged)
    Q_PROPERTY(QVariant selectedId READ selectedIdValue NOTIFY selectionChanged)
    Q_PROPERTY(QVariant currentId READ currentIdValue NOTIFY currentChanged)
    Q_PROPERTY(QVariantMap current READ currentMap NOTIFY currentChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        LocationRole,
        StatusRole,
        MorningWeightRole,
        AfternoonWeightRole,
        EveningWeightRole,
        EveningMultiplierRole,
        CreatedAtRole
    };

    SitesState(db::Database& database, platform::PreferencesStore* preferences, std::optional<qint64> initialSiteId,
               QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    db::LoadStatus status() const;
    QString errorText() const;
    int count() const { return int(sites_.size()); }
    const std::vector<db::SiteRecord>& sites() const { return sites_; }
    std::optional<qint64> selectedId() const { return selected_; }
    const std::optional<db::SiteRecord>& current() const { return current_; }

    // Sets the selection and remembers it under "projectId" (removed for none).
    // A failed write is ignored: the selection holds for this run.
    Q_INVOKABLE void select(const QVariant& siteId);
    void select(std::optional<qint64> siteId);
    // Runs the sites query again (after a failure).
    Q_INVOKABLE void retry();
    Q_INVOKABLE QVariantMap siteAt(int row) const;

signals:
    void statusChanged();
    void selectionChanged();
    void currentChanged();
    // Every time the query delivers a list (also an unchanged one).
    void listDelivered();

private:
    void onDelivered();
    void recompute();
    QVariant selectedIdValue() const { return selected_ ? QVariant(*selected_) : QVariant(); }
    QVariant currentIdValue() const { return current_ ? QVariant(current_->id) : QVariant(); }
    QVariantMap currentMap() const { return current_ ? siteToMap(*current_) : QVariantMap(); }

    platform::PreferencesStore* preferences_;
    std::unique_ptr<db::Watched<std::vector<db::SiteRecord>>> watched_;
    std::vector<db::SiteRecord> sites_;
    std::optional<qint64> selected_;
    std::optional<db::SiteRecord> current_;
};

} // namespace dx::ui
