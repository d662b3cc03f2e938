#pragma once
// How dates, amounts and numbers are written on screen (Vietnamese
// conventions), the accent-insensitive folding used by every search box, and
// the text shown for a failed operation.
#include "base/log.h"

#include <QDate>
#include <QList>
#include <QString>

#include <exception>

namespace dx::base {

// "yyyy-MM-dd", the key used for days in the database and in file names.
QString dateKey(const QDate& date);
// Decimal text left-padded with "0" to two characters.
QString twoDigits(int value);
// "dd/MM/yyyy"; the year is not padded.
QString shortDate(const QDate& date);
// "Thứ Hai" … "Chủ nhật"; empty for an invalid date.
QString weekdayName(const QDate& date);

// A whole amount of đồng: "1.500.000đ". Fractions are rounded half away
// from zero.
QString moneyText(double amount);
QString moneyText(qint64 amount);
// Up to six decimals, none when whole: "1.234,5".
QString numberText(double value);
// Compact amount for tight places: "350k", "12 tr"; anything that would lose
// precision that way is written in full with moneyText.
QString shortMoney(double amount);

// Lower case, trimmed, Vietnamese accents and "đ" reduced to base letters,
// so that "Nhà Kho", "NHA KHO" and decomposed input all compare equal.
QString foldForSearch(const QString& text);

// A site status as stored ("ACTIVE") and its Vietnamese name ("Đang thi công").
struct SiteStatus {
    QString value;
    QString name;
};
// The three site statuses in the order the site form offers them.
const QList<SiteStatus>& siteStatuses();
// The Vietnamese name of a site status ("ACTIVE", "PREPARING", "COMPLETED"); empty for any other text.
QString siteStatusName(const QString& status);
// Whether the folded candidate contains the folded query.
bool searchMatches(const QString& candidate, const QString& query);

// The text to show the user for a failure: the message of a FormatError or
// StateError, the generic text for anything else. This is where a failure of
// the program becomes the generic text, so it records the cause first (under
// category, naming the place of the call; see log.h): call it once per
// failure, where the failure is caught. The generic text alone, unrecorded,
// is genericErrorText.
QString errorText(std::exception_ptr error, const QLoggingCategory& category = lcBase(),
                  std::source_location at = std::source_location::current());
QString errorText(const std::exception& error, const QLoggingCategory& category = lcBase(),
                  std::source_location at = std::source_location::current());
// "Không thể hoàn tất. …", what the user sees for a failure of the program.
const QString& genericErrorText();

} // namespace dx::base
