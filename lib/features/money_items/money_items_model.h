#pragma once
// The money items screen's list: the Current site's advances and bonuses,
// newest first, filtered by the folded search over the worker's name and the
// note, with the site's workers that the item form chooses from. Lives on
// the UI thread.
#include "ui/app_context.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace dx::money_items {

class MoneyItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // Setting another site empties the search before siteIdChanged.
    Q_PROPERTY(QVariant siteId READ siteId WRITE setSiteId NOTIFY siteIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY listChanged)
    // The workers' failure, or else the items'.
    Q_PROPERTY(QString errorText READ errorText NOTIFY listChanged)
    // Workers of the site, active or not, once delivered (0 before).
    Q_PROPERTY(int workerCount READ workerCount NOTIFY listChanged)
    // The form's drop-down entries, in the workers list's order: { id, fullName, label }.
    Q_PROPERTY(QVariantList workerOptions READ workerOptions NOTIFY listChanged)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        WorkerNameRole,
        DateTextRole,
        TypeLabelRole,
        IsAdvanceRole,
        AmountRole,
        AmountTextRole,
        NoteRole,
        ItemRole
    };

    explicit MoneyItemsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant siteId() const { return siteId_ ? QVariant(*siteId_) : QVariant(); }
    void setSiteId(const QVariant& id);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    db::LoadStatus status() const;
    QString errorText() const;
    int workerCount() const { return int(workers().size()); }
    QVariantList workerOptions() const;
    int count() const { return int(shown_.size()); }
    // Discards both lists and reads them again.
    Q_INVOKABLE void retry();

signals:
    void siteIdChanged();
    void queryChanged();
    void listChanged();

private:
    const std::vector<db::WorkerRecord>& workers() const;
    const std::vector<db::MoneyItem>& items() const;
    QString workerName(qint64 workerId) const;
    void refilter();

    std::optional<qint64> siteId_;
    QString query_;
    std::shared_ptr<ui::AppContext::SiteWorkers> workers_;
    std::shared_ptr<ui::AppContext::SiteMoneyItems> items_;
    QList<QMetaObject::Connection> connections_;
    QHash<qint64, QString> names_;
    std::vector<db::MoneyItem> shown_;
};

// A money item as QML passes it to the form and the delete: the record's
// JSON field names.
QVariantMap moneyItemToMap(const db::MoneyItem& item);

} // namespace dx::money_items
