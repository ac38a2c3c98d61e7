/*
 * Wraps the C heap, asking for 1 byte when given 0 so that null means failure.
 */
#include "platform/core/Memory.h"

#include <cstdlib>
#include <new>

namespace zel {

void* malloc_chk(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void* realloc_chk(void* block, std::size_t size) {
    void* grown = std::realloc(block, size ? size : 1);
    // On failure `block` stays valid and owned by the caller.
    if (!grown) throw std::bad_alloc();
    return grown;
}

void free_chk(void* block) {
    std::free(block);
}

} // namespace zel
