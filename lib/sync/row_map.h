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

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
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
        const Row* row = liveRow(uid);
        return row ? row->get() : nullptr;
    }
    // The shared row of a uid, or an empty pointer when absent.
    Row row(const std::string& uid) const {
        const Row* row = liveRow(uid);
        return row ? *row : Row();
    }
    bool contains(const std::string& uid) const { return liveRow(uid) != nullptr; }
    // Sets a uid's value; a new uid goes last, a known one keeps its place.
    void set(const std::string& uid, Json value) { setRow(uid, std::make_shared<const Json>(std::move(value))); }
    // The same with a row of another map (never an empty pointer), shared.
    void setRow(const std::string& uid, Row row) {
        if (2 * (entries_.size() + 1) > slots_.size())
            rebuildIndex(2 * (entries_.size() + 1));
        const size_t slot = slotOf(uid);
        if (slots_[slot] != 0) {
            Row& known = entries_[slots_[slot] - 1].second;
            if (known) {
                known = std::move(row);
                return;
            }
            // Erased before: set again, it goes last like a new uid.
        }
        entries_.emplace_back(uid, std::move(row));
        slots_[slot] = uint32_t(entries_.size());
        ++live_;
    }
    // Sets every uid of another map to its value there, in that map's order.
    void setAll(const RowMap& other) {
        other.forEachRow([&](const std::string& uid, const Row& row) { setRow(uid, row); });
    }
    void erase(const std::string& uid) {
        if (slots_.empty())
            return;
        const uint32_t at = slots_[slotOf(uid)];
        if (at != 0 && entries_[at - 1].second) {
            entries_[at - 1].second.reset();
            --live_;
        }
    }
    // Room for n uids in all, so that filling the map does not grow it step by step.
    void reserve(size_t n) {
        entries_.reserve(n);
        if (2 * n > slots_.size())
            rebuildIndex(2 * n);
    }
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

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
    // The slot of a uid: the one that holds its entry, or the free one where
    // it would go. The index is never full (at most half of it is used).
    size_t slotOf(std::string_view uid) const {
        const size_t mask = slots_.size() - 1;
        size_t slot = std::hash<std::string_view>{}(uid) & mask;
        while (slots_[slot] != 0 && entries_[slots_[slot] - 1].first != uid)
            slot = (slot + 1) & mask;
        return slot;
    }
    const Row* liveRow(std::string_view uid) const {
        if (slots_.empty())
            return nullptr;
        const uint32_t at = slots_[slotOf(uid)];
        return at != 0 && entries_[at - 1].second ? &entries_[at - 1].second : nullptr;
    }
    // An index of at least n slots (a power of two) over the live entries.
    void rebuildIndex(size_t n) {
        size_t size = 16;
        while (size < n)
            size *= 2;
        slots_.assign(size, 0);
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].second)
                slots_[slotOf(entries_[i].first)] = uint32_t(i + 1);
    }

    // The entries in the order their uids were first set; an erased entry
    // keeps its place with an empty row.
    std::vector<std::pair<std::string, Row>> entries_;
    // Open addressing over entries_: each slot holds a position + 1, or 0
    // when free. A uid is kept once (in its entry), and the index copies with
    // the map as plain numbers.
    std::vector<uint32_t> slots_;
    size_t live_ = 0;
};

// The uids of the maps, each once, in the order met (whether an earlier map
// has a uid is asked of its own index: no set of copies).
std::vector<std::string> uidsOf(std::initializer_list<const RowMap*> maps);

// The change set that turns a into b: every uid of a that b lacks, with null,
// then every uid of b whose value differs from a's, with b's value.
RowMap rowDifference(const RowMap& a, const RowMap& b);

} // namespace dx::sync
