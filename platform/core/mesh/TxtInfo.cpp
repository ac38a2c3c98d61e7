/*
 * Implements the counted texture object: its lifetime, its table of aggregates, its cloning and
 * its parameter set. Aggregate ids and temporary flag bits are shared by all textures: ids come
 * from an atomic counter that only grows, flag bits from one 32-bit word behind a mutex. An id may
 * lie beyond the length of a given texture's table, and GetAgg then answers null.
 */
#include "platform/core/mesh/TxtInfo.h"

#include "platform/core/ErrorX.h"

#include <atomic>
#include <cassert>
#include <mutex>
#include <utility>

namespace zel {

int32_t TxtInfoParams::IntParam(int k) const {
    assert(k >= 0 && k < 5);
    const int32_t* ints[5] = {&param1, &param2, &param3, &param4, &quality};
    return *ints[k];
}

void TxtInfoParams::Swap(TxtInfoParams& o) noexcept {
    std::swap(param1, o.param1);
    std::swap(param2, o.param2);
    std::swap(param3, o.param3);
    std::swap(param4, o.param4);
    std::swap(quality, o.quality);
    std::swap(flag1, o.flag1);
    std::swap(flag2, o.flag2);
    defaultFormat.swap(o.defaultFormat);
}

bool operator==(const TxtInfoParams& a, const TxtInfoParams& b) {
    return a.param1 == b.param1 && a.param2 == b.param2 && a.param3 == b.param3 && a.param4 == b.param4 &&
           a.quality == b.quality && a.flag1 == b.flag1 && a.flag2 == b.flag2 &&
           a.defaultFormat == b.defaultFormat;
}

namespace {
std::mutex gTxtFlagLock;
uint32_t gTxtFlags = 0;
std::atomic<int> gNextTxtAggId{0};
} // namespace

// The new count is kept in n because refs_ is gone once the object has deleted itself.
int TxtInfo::Release() {
    int n = --refs_;
    if (n == 0) delete this;
    return n;
}

void TxtInfo::AddMemUsage(double& a, double& b, double& c) const {
    a += double(sizeof(TxtInfo)) + double(image.Bytes());
    for (TxtInfoAgg* g : aggs_)
        if (g) g->AddMemUsage(a, b, c);
}

int TxtInfo::RegisterAgg() {
    return gNextTxtAggId.fetch_add(1);
}

TxtInfoAgg* TxtInfo::GetAgg(int id) const {
    return id >= 0 && id < aggs_.Count() ? aggs_[id] : nullptr;
}

void TxtInfo::SetAgg(int id, TxtInfoAgg* a) {
    if (id < 0) return;
    // Past this test the id lies inside the table or there is an aggregate to store.
    if (!a && id >= aggs_.Count()) return;
    aggs_.SetAt(id, a);
}

TxtInfo* TxtInfo::Clone(TxtInfoCloneFlags cloneFlags) const {
    TxtInfo* t = new TxtInfo;
    t->name = name;
    t->fromResources = fromResources;
    t->params = params;
    t->selected = selected;
    t->sceneId = sceneId;
    t->image = image;
    t->ownsImage = ownsImage;
    // The clone starts with empty size records of its own; the source's records are not carried
    // over.
    if (sizeWatch_) t->sizeWatch_ = std::make_unique<SnapSizeRecords>();
    // By index, re-read each time: a Copy may add aggregates to the clone, never to the source.
    for (int i = 0; i < aggs_.Count(); i++)
        if (TxtInfoAgg* a = aggs_[i]) a->Copy(const_cast<TxtInfo&>(*this), *t, cloneFlags);
    return t;
}

// Takes the lowest free bit: with gTxtFlags at 0x5, i = 1 yields 0x2 and the word becomes 0x7.
uint32_t TxtInfo::StaticAllocFlag() {
    std::lock_guard<std::mutex> lock(gTxtFlagLock);
    for (int i = 0; i < 32; i++) {
        uint32_t m = 1u << i;
        if (!(gTxtFlags & m)) {
            gTxtFlags |= m;
            return m;
        }
    }
    throw ErrorX("Out of texture flags");
}

void TxtInfo::StaticFreeFlag(uint32_t mask) {
    std::lock_guard<std::mutex> lock(gTxtFlagLock);
    gTxtFlags &= ~mask;
}

} // namespace zel
