#pragma once
// The state of the site form (create or edit) and its save; the sheet's
// QML binds to it. Lives on the UI thread, as long as the sheet.
#include "ui/form_save.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace dx::site_form {

class SiteFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The site being edited (a map as the sites list gives it), or empty to create one.
    Q_PROPERTY(QVariantMap site READ site WRITE setSite NOTIFY siteChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY siteChanged)
    Q_PROPERTY(QString initialName READ initialName NOTIFY siteChanged)
    Q_PROPERTY(QString initialAddress READ initialAddress NOTIFY siteChanged)
    Q_PROPERTY(QString initialStatus READ initialStatus NOTIFY siteChanged)
    // The statuses to choose from: maps of value ("ACTIVE") and label ("Đang thi công").
    Q_PROPERTY(QVariantList statuses READ statuses CONSTANT)
    Q_PROPERTY(QStringList initialWeights READ initialWeights NOTIFY siteChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY stateChanged)
    Q_PROPERTY(QStringList weightErrors READ weightErrors NOTIFY stateChanged)
public:
    explicit SiteFormModel(QObject* parent = nullptr);

    QVariantMap site() const { return site_; }
    void setSite(const QVariantMap& site);
    bool editing() const { return site_.contains(QStringLiteral("id")); }
    QString initialName() const;
    QString initialAddress() const;
    QString initialStatus() const;
    static QVariantList statuses();
    QStringList initialWeights() const;
    bool busy() const { return save_.busy(); }
    QString errorText() const { return save_.errorText(); }
    QString nameError() const { return nameError_; }
    QStringList weightErrors() const { return weightErrors_; }

    // Checks the fields; when they pass, saves (once at a time) and emits
    // saved, or shows the failure's text in the form with everything kept.
    Q_INVOKABLE void save(const QString& name, const QString& address, const QString& status,
                          const QStringList& weights);

signals:
    void siteChanged();
    void stateChanged();
    void saved(qint64 siteId, bool created);

private:
    QVariantMap site_;
    ui::FormSave save_;
    QString nameError_;
    QStringList weightErrors_{QString(), QString(), QString(), QString()};
};

// Site actions that screens start after their own confirmation.
class SiteActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Deletes the site (its workers, marks and money items go with it),
    // clears the selection when it was this site and reports in the Message bar.
    // `screen` is the calling screen: nothing is shown once it has gone.
    Q_INVOKABLE void deleteSite(qint64 siteId, QObject* screen);

private:
    QCoro::Task<> deleteTask(qint64 siteId, QPointer<QObject> screen);
};

} // namespace dx::site_form
