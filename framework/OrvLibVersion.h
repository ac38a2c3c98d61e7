#pragma once

namespace zel {

// The library's version as "major.minor.patch"; a static text, never null.
const char* OrvLibVersion();

} // namespace zel
