#pragma once
// The formatting helpers as QML sees them, so every screen writes dates and
// amounts the same way as the C++ side.
#include "base/formatting.h"

#include <QObject>
#include <QQmlEngine>

namespace dx::ui {

class FormatQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString dateKey(QDate date) const { return base::dateKey(date); }
    Q_INVOKABLE QString shortDate(QDate date) const { return base::shortDate(date); }
    Q_INVOKABLE QString weekdayName(QDate date) const { return base::weekdayName(date); }
    Q_INVOKABLE QString twoDigits(int value) const { return base::twoDigits(value); }
    Q_INVOKABLE QString moneyText(double amount) const { return base::moneyText(amount); }
    Q_INVOKABLE QString numberText(double value) const { return base::numberText(value); }
    Q_INVOKABLE QString shortMoney(double amount) const { return base::shortMoney(amount); }
    Q_INVOKABLE QString foldForSearch(const QString& text) const { return base::foldForSearch(text); }
    Q_INVOKABLE bool searchMatches(const QString& candidate, const QString& query) const {
        return base::searchMatches(candidate, query);
    }
};

} // namespace dx::ui
