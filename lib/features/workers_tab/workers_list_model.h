#pragma once
// The workers tab's list: the Current site's workers, filtered by the
// folded search text over name, role and phone. Lives on the UI thread.
#include "ui/app_context.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace dx::workers_tab {

QVariantMap workerToMap(const db::WorkerRecord& w);

class WorkersListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant siteId READ siteId WRITE setSiteId NOTIFY siteIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY listChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY listChanged)
    Q_PROPERTY(bool delivered READ delivered NOTIFY listChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY listChanged)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, FullNameRole, RoleRole, PhoneRole, DailyRateRole, IsActiveRole, WorkerRole };

    explicit WorkersListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant siteId() const { return siteId_ ? QVariant(*siteId_) : QVariant(); }
    // A new site empties the search.
    void setSiteId(const QVariant& id);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    db::LoadStatus status() const;
    QString errorText() const { return workers_ ? workers_->errorText() : QString(); }
    bool delivered() const { return workers_ && workers_->value(); }
    int totalCount() const { return int(all().size()); }
    int activeCount() const;
    int count() const { return int(shown_.size()); }
    Q_INVOKABLE void retry();

signals:
    void siteIdChanged();
    void queryChanged();
    void listChanged();

private:
    const std::vector<db::WorkerRecord>& all() const;
    void refilter();

    std::optional<qint64> siteId_;
    QString query_;
    std::shared_ptr<ui::AppContext::SiteWorkers> workers_;
    QMetaObject::Connection connection_;
    std::vector<db::WorkerRecord> shown_;
};

} // namespace dx::workers_tab
