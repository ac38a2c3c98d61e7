#pragma once

namespace zel {

// The library's version as "major.minor.patch"; a static text, never null.
char const* OrvLibVersion();

} // namespace zel
