#pragma once
// SphereSampler: view directions spread over the sphere. The first six are the axis directions
// (+x, +y, +z, -x, -y, -z); further ones are edge midpoints of the octahedron's faces subdivided level
// by level (a min-heap of triangles ordered by level; the first edge of the top triangle without a
// midpoint gets the next one; a triangle whose three midpoints exist leaves the heap for its four
// children). Plain value; nothing throws.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/geom/Vector.h"

namespace zel {

class SphereSampler {
public:
    SphereSampler();
    // The next direction (unit length).
    FVector Next();
    // The directions handed out so far, by number.
    const std::vector<FVector>& Directions() const { return dirs_; }

private:
    struct Tri {
        int level;
        int a, b, c;
        uint64_t order; // entry order, so that equal levels leave first in, first out
    };
    struct TriLater {
        bool operator()(const Tri& x, const Tri& y) const {
            return x.level != y.level ? x.level > y.level : x.order > y.order;
        }
    };
    int Midpoint(int a, int b, bool& made);
    void Push(int level, int a, int b, int c);

    std::vector<FVector> dirs_;
    int handed_ = 0;
    std::vector<Tri> heap_;
    std::map<std::pair<int, int>, int> mids_;
    uint64_t pushes_ = 0;
};

} // namespace zel
