#pragma once
// The formatting helpers as QML sees them, so every screen writes dates and
// amounts the same way as the C++ side.
#include "app/formatting.h"

#include <QObject>
#include <QQmlEngine>

namespace dx::app {

class FormatQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString dateKey(QDate date) const { return format::dateKey(date); }
    Q_INVOKABLE QString shortDate(QDate date) const { return format::shortDate(date); }
    Q_INVOKABLE QString weekdayName(QDate date) const { return format::weekdayName(date); }
    Q_INVOKABLE QString twoDigits(int value) const { return format::twoDigits(value); }
    Q_INVOKABLE QString moneyText(double amount) const { return format::moneyText(amount); }
    Q_INVOKABLE QString numberText(double value) const { return format::numberText(value); }
    Q_INVOKABLE QString shortMoney(double amount) const { return format::shortMoney(amount); }
    Q_INVOKABLE QString foldForSearch(const QString& text) const { return format::foldForSearch(text); }
    Q_INVOKABLE bool searchMatches(const QString& candidate, const QString& query) const {
        return format::searchMatches(candidate, query);
    }
};

} // namespace dx::app
