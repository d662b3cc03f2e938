#pragma once
// A row map: uid -> Change row (a JSON object), or null for a deleted record
// in a change set. Keeps the order in which uids were first set (as a JSON
// object does) and finds a uid in constant time, so maps of ten thousand
// rows compare and merge without quadratic scans.
//
// A row is never changed once it is in a map: maps that hold the same row
// share it, so copying a map, or passing rows from one map to another with
// forEachRow and setRow, copies no JSON.
#include "sync/sync_json.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dx::sync {

class RowMap {
public:
    // A row as maps share it; never null inside a map (a deleted record is a Json null).
    using Row = std::shared_ptr<const Json>;

    RowMap() = default;
    // A JSON object; anything else is the sync data error.
    static RowMap fromJson(const Json& object);
    Json toJson() const;

    // The value of a uid, or nullptr when absent (a present null is a Json null).
    const Json* find(const std::string& uid) const {
        auto it = index_.find(uid);
        return it == index_.end() ? nullptr : entries_[it->second].second.get();
    }
    // The shared row of a uid, or an empty pointer when absent.
    Row row(const std::string& uid) const {
        auto it = index_.find(uid);
        return it == index_.end() ? Row() : entries_[it->second].second;
    }
    bool contains(const std::string& uid) const { return index_.count(uid) != 0; }
    // Sets a uid's value; a new uid goes last, a known one keeps its place.
    void set(const std::string& uid, Json value) { setRow(uid, std::make_shared<const Json>(std::move(value))); }
    // The same with a row of another map (never an empty pointer), shared.
    void setRow(const std::string& uid, Row row) {
        auto [it, fresh] = index_.try_emplace(uid, entries_.size());
        if (!fresh) {
            entries_[it->second].second = std::move(row);
            return;
        }
        entries_.emplace_back(uid, std::move(row));
    }
    // Sets every uid of another map to its value there, in that map's order.
    void setAll(const RowMap& other) {
        other.forEachRow([&](const std::string& uid, const Row& row) { setRow(uid, row); });
    }
    void erase(const std::string& uid) {
        auto it = index_.find(uid);
        if (it == index_.end())
            return;
        entries_[it->second].second.reset();
        index_.erase(it);
    }
    // Room for n uids in all, so that filling the map does not grow it step by step.
    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }
    size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    // Visits the live entries in order.
    template <class F>
    void forEach(F&& f) const {
        for (const auto& [uid, row] : entries_)
            if (row)
                f(uid, *row);
    }
    // The same, with the shared rows (to set them in another map).
    template <class F>
    void forEachRow(F&& f) const {
        for (const auto& [uid, row] : entries_)
            if (row)
                f(uid, row);
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        out.reserve(size());
        forEach([&](const std::string& k, const Json&) { out.push_back(k); });
        return out;
    }
    bool operator==(const RowMap& other) const;

private:
    // Erased entries keep their place with an empty row.
    std::vector<std::pair<std::string, Row>> entries_;
    std::unordered_map<std::string, size_t> index_;
};

// The uids of the maps, each once, in the order met (whether an earlier map
// has a uid is asked of its own index: no set of copies).
std::vector<std::string> uidsOf(std::initializer_list<const RowMap*> maps);

// The change set that turns a into b: every uid of a that b lacks, with null,
// then every uid of b whose value differs from a's, with b's value.
RowMap rowDifference(const RowMap& a, const RowMap& b);

} // namespace dx::sync
