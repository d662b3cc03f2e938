#pragma once
// A row map: uid -> Change row (a JSON object), or null for a deleted record
// in a change set. Keeps the order in which uids were first set (as a JSON
// object does) and finds a uid in constant time, so maps of ten thousand
// rows compare and merge without quadratic scans.
#include "sync/sync_json.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace dx::sync {

class RowMap {
public:
    RowMap() = default;
    // A JSON object; anything else is the sync data error.
    static RowMap fromJson(const Json& object);
    Json toJson() const;

    // The value of a uid, or nullptr when absent (a present null is a Json null).
    const Json* find(const std::string& uid) const {
        auto it = index_.find(uid);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(const std::string& uid) const { return index_.count(uid) != 0; }
    // Sets a uid's value; a new uid goes last, a known one keeps its place.
    void set(const std::string& uid, Json value) {
        auto it = index_.find(uid);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(uid, entries_.size());
        entries_.emplace_back(uid, std::move(value));
        alive_.push_back(true);
    }
    void erase(const std::string& uid) {
        auto it = index_.find(uid);
        if (it == index_.end())
            return;
        alive_[it->second] = false;
        entries_[it->second].second = Json();
        index_.erase(it);
    }
    size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    // Visits the live entries in order.
    template <class F>
    void forEach(F&& f) const {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (alive_[i])
                f(entries_[i].first, entries_[i].second);
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        out.reserve(size());
        forEach([&](const std::string& k, const Json&) { out.push_back(k); });
        return out;
    }
    bool operator==(const RowMap& other) const;

private:
    std::vector<std::pair<std::string, Json>> entries_;
    std::vector<bool> alive_;
    std::unordered_map<std::string, size_t> index_;
};

// The change set that turns a into b: every uid of a that b lacks, with null,
// then every uid of b whose value differs from a's, with b's value.
RowMap rowDifference(const RowMap& a, const RowMap& b);

} // namespace dx::sync
