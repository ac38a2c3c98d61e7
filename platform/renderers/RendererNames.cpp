/*
 * Translates between renderer ids and names through one table, and holds the system renderer id,
 * which is the default until set.
 */
#include "platform/renderers/RendererNames.h"

#include <cstring>

namespace zel {
namespace {

struct RendererEntry {
    RendererID id;
    const char* name;
};

constexpr RendererEntry kRenderers[] = {
    {kSoftRendererID, "SOFT"},
    {kRecordingRendererID, "RECD"},
};

RendererID& SystemRenderer() {
    static RendererID id = kDefaultRendererID;
    return id;
}

} // namespace

void setsysvrid(RendererID id) {
    SystemRenderer() = id;
}

RendererID getsysvrid() {
    return SystemRenderer();
}

void RendererIDToName(RendererID id, char* name) {
    // An unknown id leaves the name empty, which wopen tests for.
    name[0] = '\0';
    for (const RendererEntry& e : kRenderers) {
        if (e.id == id) {
            // Copies a fixed count, so table names need that full length and the caller's buffer
            // room for the terminator.
            std::memcpy(name, e.name, kRendererNameLength + 1);
            return;
        }
    }
}

RendererID RendererNameToID(const char* name) {
    if (name == nullptr) return kDefaultRendererID;
    for (const RendererEntry& e : kRenderers) {
        if (std::strcmp(e.name, name) == 0) return e.id;
    }
    return kDefaultRendererID;
}

} // namespace zel
