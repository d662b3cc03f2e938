#pragma once
// The state of the money item form (add or edit an advance or a bonus) and
// its save; and the delete of an item from the money items screen. Live on
// the UI thread, the form model as long as its sheet.
#include "ui/form_save.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace dx::money_items {

class MoneyItemFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 siteId MEMBER siteId_ NOTIFY inputsChanged)
    // The item being edited (a map as the money items list gives it), or empty for a new one.
    Q_PROPERTY(QVariantMap item READ item WRITE setItem NOTIFY inputsChanged)
    // The site's workers as the drop-down lists them: { id, fullName, label }.
    Q_PROPERTY(QVariantList workers MEMBER workers_ NOTIFY inputsChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY inputsChanged)
    Q_PROPERTY(QString initialType READ initialType NOTIFY inputsChanged)
    // The item's worker; for a new item the only worker of the list, else null.
    Q_PROPERTY(QVariant initialWorkerId READ initialWorkerId NOTIFY inputsChanged)
    Q_PROPERTY(QString initialAmount READ initialAmount NOTIFY inputsChanged)
    Q_PROPERTY(QString initialNote READ initialNote NOTIFY inputsChanged)
    // The form's day at local midnight; a new item starts today.
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY dateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString workerError READ workerError NOTIFY stateChanged)
    Q_PROPERTY(QString amountError READ amountError NOTIFY stateChanged)
public:
    explicit MoneyItemFormModel(QObject* parent = nullptr);

    QVariantMap item() const { return item_; }
    void setItem(const QVariantMap& item);
    bool editing() const { return item_.contains(QStringLiteral("id")); }
    QString initialType() const;
    QVariant initialWorkerId() const;
    QString initialAmount() const;
    QString initialNote() const { return item_.value(QStringLiteral("note")).toString(); }
    QDateTime date() const { return date_.startOfDay(); }
    void setDate(const QDateTime& date);
    QString dateText() const;
    bool busy() const { return save_.busy(); }
    QString errorText() const { return save_.errorText(); }
    QString workerError() const { return workerError_; }
    QString amountError() const { return amountError_; }

    // Checks the fields; when they pass, saves once at a time and emits
    // saved, or shows the failure's text in the form with everything kept.
    Q_INVOKABLE void save(const QString& type, const QVariant& workerId, const QString& amountText,
                          const QString& note);

signals:
    void inputsChanged();
    void dateChanged();
    void stateChanged();
    void saved();

private:
    qint64 siteId_ = 0;
    QVariantMap item_;
    QVariantList workers_;
    QDate date_;
    ui::FormSave save_;
    QString workerError_, amountError_;
};

class MoneyItemActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Deletes the item of the site and reports in the Message bar; nothing
    // is shown once `screen` has gone.
    Q_INVOKABLE void deleteItem(qint64 siteId, qint64 itemId, QObject* screen);
};

} // namespace dx::money_items
