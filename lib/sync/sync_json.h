#pragma once
// The JSON of the LAN sync: one value type, one serialisation and one digest,
// shared by the computer and the phone so that both name the same data with
// the same 64 hexadecimal digits.
//
// ordered_json keeps object members in insertion (or received) order and keeps
// integers and reals apart ("1" stays an integer, "1.0" a real), so a value
// decoded and serialised again gives the sender's text back.
#include "base/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <string>

namespace dx::sync {

using Json = nlohmann::ordered_json;

// The one text for broken or unexpected sync data.
inline const QString kSyncDataErrorText = QStringLiteral("Dữ liệu đồng bộ không khớp. Hai máy vẫn giữ dữ liệu riêng.");

// A format error with the sync data text.
base::FormatError syncDataError();

// Compact JSON text (no insignificant whitespace), members in order, non-ASCII
// characters written as UTF-8. The serialisation that digests are taken of.
std::string serialise(const Json& value);

// Parses a JSON text that must be strict UTF-8. Fails with the sync data error
// on malformed UTF-8, malformed JSON, or nesting deeper than kMaxJsonDepth.
Json parseJson(QByteArrayView utf8);

// Deeper nesting is refused before parsing: serialising, comparing and
// destroying values recurse once per level.
inline constexpr int kMaxJsonDepth = 512;

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isStrictUtf8(QByteArrayView bytes);

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
QString sha256Hex(QByteArrayView bytes);

// SHA-256 of the value's serialisation, as 64 lowercase hexadecimal digits.
QString jsonDigest(const Json& value);

// Sets each member of `from` (an object) on `object` (an object): a name it
// has takes the new value in its place, a new name goes last; as many
// `object[name] = value` would, in time proportional to the two sizes (the
// ordered object finds a name by walking its members).
void assignMembers(Json& object, const Json& from);

// Adds a member that the object does not have yet, after the others. Unlike
// object[key] it does not search the members already there, so building an
// object of n distinct members takes n steps, not n² comparisons.
inline void appendMember(Json& object, std::string key, Json value) {
    object.get_ref<Json::object_t&>().emplace_back(std::move(key), std::move(value));
}

// The member of an object, or a null when it has none; a reference, not a
// copy (object.contains(name) ? object[name] : Json() copies the member).
inline const Json& memberOrNull(const Json& object, const char* name) {
    static const Json null;
    auto it = object.find(name);
    return it == object.end() ? null : *it;
}

// Json text from a QString and back (UTF-8 throughout).
inline Json jsonText(const QString& text) { return Json(text.toStdString()); }
inline QString toQString(const Json& text) { return QString::fromStdString(text.get<std::string>()); }

} // namespace dx::sync
