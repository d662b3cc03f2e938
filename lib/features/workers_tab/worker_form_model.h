#pragma once
// The state of the worker form (add or edit) and its save. Lives on the UI
// thread, as long as the sheet.
#include "ui/form_save.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace dx::workers_tab {

class WorkerFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 siteId MEMBER siteId_ NOTIFY workerChanged)
    // The worker being edited (a map as the workers list gives it), or empty to add one.
    Q_PROPERTY(QVariantMap worker READ worker WRITE setWorker NOTIFY workerChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY workerChanged)
    Q_PROPERTY(QString initialName READ initialName NOTIFY workerChanged)
    Q_PROPERTY(QString initialRole READ initialRole NOTIFY workerChanged)
    Q_PROPERTY(QString initialRate READ initialRate NOTIFY workerChanged)
    Q_PROPERTY(QString initialPhone READ initialPhone NOTIFY workerChanged)
    Q_PROPERTY(bool initialActive READ initialActive NOTIFY workerChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY stateChanged)
    Q_PROPERTY(QString rateError READ rateError NOTIFY stateChanged)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY stateChanged)
public:
    explicit WorkerFormModel(QObject* parent = nullptr);

    QVariantMap worker() const { return worker_; }
    void setWorker(const QVariantMap& worker);
    bool editing() const { return worker_.contains(QStringLiteral("id")); }
    QString initialName() const { return worker_.value(QStringLiteral("fullName")).toString(); }
    QString initialRole() const { return worker_.value(QStringLiteral("role")).toString(); }
    QString initialRate() const;
    QString initialPhone() const { return worker_.value(QStringLiteral("phone")).toString(); }
    bool initialActive() const { return !editing() || worker_.value(QStringLiteral("isActive")).toBool(); }
    bool busy() const { return save_.busy(); }
    QString errorText() const { return save_.errorText(); }
    QString nameError() const { return nameError_; }
    QString rateError() const { return rateError_; }
    QString phoneError() const { return phoneError_; }

    // Checks the fields; when they pass, saves once at a time and emits saved,
    // or shows the failure's text in the form with everything kept.
    Q_INVOKABLE void save(const QString& name, const QString& role, const QString& rate, const QString& phone,
                          bool active);

signals:
    void workerChanged();
    void stateChanged();
    void saved(bool created);

private:
    qint64 siteId_ = 0;
    QVariantMap worker_;
    ui::FormSave save_;
    QString nameError_, rateError_, phoneError_;
};

class WorkerActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Deletes the worker with their marks and money items and reports in the
    // Message bar; nothing is shown once `screen` has gone.
    Q_INVOKABLE void deleteWorker(qint64 workerId, qint64 siteId, QObject* screen);
};

} // namespace dx::workers_tab
