#pragma once
// Checked allocation of the core library.
//
// Arrays and buffers come from these three calls. They never answer null: running out of memory
// throws std::bad_alloc, so callers use the results without a test. free_chk accepts null.

#include <cstddef>

namespace zel {

// A block of at least `size` bytes (a zero size still gives a unique, freeable block).
void* malloc_chk(std::size_t size);

// Grows or shrinks `block` (null acts as malloc_chk), keeping its contents up to the smaller size.
void* realloc_chk(void* block, std::size_t size);

// Frees a block from malloc_chk or realloc_chk; null is ignored.
void free_chk(void* block);

} // namespace zel
