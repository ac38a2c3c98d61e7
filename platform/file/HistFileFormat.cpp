/*
 * Turns bad data into ErrorX; a zero count passes without asking the stream, and one above INT_MAX
 * fails before its size is computed.
 */
#include "platform/file/HistFileFormat.h"

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"

#include <climits>
#include <string>

namespace zel::histfile {

void Bad(const char* what) {
    throw ErrorX(std::string("Bad history file: ") + what);
}

int ReadCount(BitStream& s, uint64_t bitsEach, const char* what) {
    uint32_t n = s.Get32();
    if (n > uint32_t(INT_MAX) || (n && !s.Underflow(size_t(uint64_t(n) * bitsEach)))) Bad(what);
    return int(n);
}

} // namespace zel::histfile
