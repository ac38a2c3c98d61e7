/*
 * Keeps one locked table of history kinds, with at most one entry per tag, and converts vertices
 * for the functions a kind supplies. Writing turns a vertex into its place through its id, and
 * reading turns the place back into a pointer; both check the number before indexing with it.
 */
#include "platform/file/HXMHistoryKinds.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/file/HistFileFormat.h"

#include <algorithm>
#include <mutex>

namespace zel {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<HXMHistoryKind> kinds;
};

// Built on first use, so that a library registering at load finds it whatever the load order.
Registry& Kinds() {
    static Registry r;
    return r;
}

} // namespace

uint32_t HXMHistoryWriteData::VertPlace(const DuVert* v) const {
    // A negative entry marks an id without a place: with places {0, -1, 1}, id 2 gives 1 and id 1
    // throws.
    if (!v || v->id < 0 || size_t(v->id) >= vertPlace_.size() || vertPlace_[size_t(v->id)] < 0)
        throw ErrorX("Cannot write history file: history data on a vertex outside the object");
    return uint32_t(vertPlace_[size_t(v->id)]);
}

int HXMHistoryReadData::Count(uint64_t bitsEach, const char* what) {
    return histfile::ReadCount(stream_, bitsEach, what);
}

DuVert* HXMHistoryReadData::Vert(uint32_t place, const char* what) const {
    // The comparison is unsigned, so a huge place word is refused instead of turning into a
    // negative offset.
    if (place >= uint32_t(numVerts_)) Bad(what);
    return verts_ + place;
}

void HXMHistoryReadData::Bad(const char* what) {
    histfile::Bad(what);
}

void RegisterHXMHistoryKind(const HXMHistoryKind& kind) {
    if (!kind.tag || kind.tag == kHXMHistoryType || !kind.make || !kind.write || !kind.read) return;
    Registry& r = Kinds();
    std::lock_guard<std::mutex> hold(r.lock);
    auto same = std::find_if(r.kinds.begin(), r.kinds.end(),
                             [&](const HXMHistoryKind& k) { return k.tag == kind.tag; });
    if (same != r.kinds.end())
        *same = kind;
    else
        r.kinds.push_back(kind);
}

void UnregisterHXMHistoryKind(uint32_t tag) {
    Registry& r = Kinds();
    std::lock_guard<std::mutex> hold(r.lock);
    std::erase_if(r.kinds, [&](const HXMHistoryKind& k) { return k.tag == tag; });
}

// Returns a copy, because a pointer into the vector could dangle once the lock is released and
// another thread registers or removes a kind.
std::optional<HXMHistoryKind> FindHXMHistoryKind(uint32_t tag) {
    Registry& r = Kinds();
    std::lock_guard<std::mutex> hold(r.lock);
    for (const HXMHistoryKind& k : r.kinds)
        if (k.tag == tag) return k;
    return std::nullopt;
}

} // namespace zel
