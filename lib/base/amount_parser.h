#pragma once
// Reading an amount of đồng that the user typed: "1.500.000đ", "1,500,000",
// "1 500 000 VND", "450000".
#include <QString>

#include <optional>

namespace dx::base {

// The largest amount the program accepts anywhere (twelve digits).
constexpr qint64 kMaxWholeAmount = 999'999'999'999;

// Finite, not negative, no fractional part and at most kMaxWholeAmount.
bool isWholeAmount(double value);

// The amount written in `text`, or none when it is not a whole amount written
// as plain digits or as digits grouped by three with one separator (".", ","
// or a space) used throughout, optionally followed by "đ", "₫" or "VND".
std::optional<qint64> parseAmount(const QString& text);

} // namespace dx::base
