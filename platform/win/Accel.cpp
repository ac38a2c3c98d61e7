/*
 * Keeps each accelerator table as a heap record whose address is the handle, registered in a live
 * set behind one mutex. Copying and destroying look the handle up under that lock before touching
 * the record, and hold it to the end, so a table cannot be freed in the middle of a copy.
 */
#include "platform/win/Accel.h"

#include <mutex>
#include <set>
#include <vector>

struct HACCEL__ {
    std::vector<ACCEL> entries;
};

namespace {

// Live tables, so that a dead handle answers as an invalid one instead of being read.
struct AccelTables {
    std::mutex lock;
    std::set<HACCEL__*> live;
};

AccelTables& Tables() {
    static AccelTables tables;
    return tables;
}

} // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (!entries || count < 1) return nullptr;
    auto* table = new HACCEL__{std::vector<ACCEL>(entries, entries + count)};
    AccelTables& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    t.live.insert(table);
    return table;
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count) {
    AccelTables& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.live.count(table)) return 0;
    int n = int(table->entries.size());
    if (!entries) return n;
    // A short buffer gets the first entries: 5 entries with count 3 copy 3, and a negative count
    // copies none.
    if (count < n) n = count < 0 ? 0 : count;
    for (int i = 0; i < n; ++i)
        entries[i] = table->entries[size_t(i)];
    return n;
}

bool DestroyAcceleratorTable(HACCEL table) {
    AccelTables& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.live.erase(table)) return false;
    delete table;
    return true;
}
