#pragma once
// The text form of an `FVector`: the three components in the core's shortest float printing,
// separated by one blank ("1 0 0.5"), and the stream input that reads such a text back (three
// numbers, blanks between them). Input that is not three numbers sets the stream's failure state and
// leaves the vector as it was.

#include <istream>

#include "platform/core/CString.h"
#include "platform/core/geom/Vector.h"

namespace zel {

inline cstring& operator<<(cstring& out, const FVector& v) {
    return out << v.x << ' ' << v.y << ' ' << v.z;
}

inline std::istream& operator>>(std::istream& in, FVector& v) {
    FVector read;
    if (in >> read.x >> read.y >> read.z) v = read;
    return in;
}

} // namespace zel
