/*
 * Supplies the component arithmetic, products and comparisons on which the geometry code is built.
 * Between two floating-point vectors * is the dot product and ^ the cross product, while * with a
 * number scales. The functions Dot and Cross forward to these operators. No operation checks its
 * input, so overflow and division by zero show up in the float results as infinities or NaN.
 */
#pragma once
// Small value vectors of the core library: `FVector` (3 floats), `FPoint` (2 floats), `DPoint`
// (2 doubles), `IPoint` (2 ints) and `IVector` (3 ints, also used for per-face corner index triples).
//
// Plain aggregates with value semantics; all operations are inline and allocate nothing. Arithmetic
// is done in the element type (float stays float), so results are reproducible to the last bit.

#include <cmath>

namespace zel {

struct FVector {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr FVector() = default;
    constexpr FVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    // An index other than 0 or 1 selects z, so no index reaches outside the object.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    FVector operator+(const FVector& b) const { return {x + b.x, y + b.y, z + b.z}; }
    FVector operator-(const FVector& b) const { return {x - b.x, y - b.y, z - b.z}; }
    FVector operator-() const { return {-x, -y, -z}; }
    FVector operator*(float s) const { return {x * s, y * s, z * s}; }
    // Divides the components themselves instead of multiplying by 1 / s, which would round twice.
    FVector operator/(float s) const { return {x / s, y / s, z / s}; }
    FVector& operator+=(const FVector& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    FVector& operator-=(const FVector& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    FVector& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Compares exactly, without a tolerance: 0 equals -0, and a vector holding a NaN is unequal
    // even to itself.
    bool operator==(const FVector& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const FVector& b) const { return !(*this == b); }

    // Dot product.
    float operator*(const FVector& b) const { return x * b.x + y * b.y + z * b.z; }
    // Cross product.
    FVector operator^(const FVector& b) const {
        // Order matters: (1, 0, 0) ^ (0, 1, 0) is (0, 0, 1), and swapping the operands negates it.
        // In C++ ^ binds more loosely than + and ==, so a cross product inside a larger expression
        // needs parentheses.
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    // Enough for comparing lengths, without the square root. The squares overflow to infinity once
    // a component passes about 1.8e19, and Length then is infinite too.
    float Length2() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(Length2()); }
};

inline FVector operator*(float s, const FVector& v) {
    return v * s;
}
inline float Dot(const FVector& a, const FVector& b) {
    return a * b;
}
inline FVector Cross(const FVector& a, const FVector& b) {
    return a ^ b;
}

struct FPoint {
    float x = 0.0f, y = 0.0f;
    constexpr FPoint() = default;
    constexpr FPoint(float ax, float ay) : x(ax), y(ay) {}
    FPoint operator+(const FPoint& b) const { return {x + b.x, y + b.y}; }
    FPoint operator-(const FPoint& b) const { return {x - b.x, y - b.y}; }
    FPoint operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const FPoint& b) const { return x == b.x && y == b.y; }
    bool operator!=(const FPoint& b) const { return !(*this == b); }
    float operator*(const FPoint& b) const { return x * b.x + y * b.y; }
    // 2-D cross product (z of the 3-D cross product).
    float operator^(const FPoint& b) const { return x * b.y - y * b.x; }
};

// Has the extra precision that SegXing needs: float points are widened to this type before their
// differences and products are taken.
struct DPoint {
    double x = 0.0, y = 0.0;
    constexpr DPoint() = default;
    constexpr DPoint(double ax, double ay) : x(ax), y(ay) {}
    DPoint operator+(const DPoint& b) const { return {x + b.x, y + b.y}; }
    DPoint operator-(const DPoint& b) const { return {x - b.x, y - b.y}; }
    DPoint operator*(double s) const { return {x * s, y * s}; }
    bool operator==(const DPoint& b) const { return x == b.x && y == b.y; }
    double operator*(const DPoint& b) const { return x * b.x + y * b.y; }
    // Zero for parallel vectors; otherwise the sign tells the turn from this vector to b, as (1,
    // 0) ^ (0, 1) is 1 and the reverse is -1.
    double operator^(const DPoint& b) const { return x * b.y - y * b.x; }
};

// Sums and differences must fit in an int, since signed overflow is undefined.
struct IPoint {
    int x = 0, y = 0;
    constexpr IPoint() = default;
    constexpr IPoint(int ax, int ay) : x(ax), y(ay) {}
    IPoint operator+(const IPoint& b) const { return {x + b.x, y + b.y}; }
    IPoint operator-(const IPoint& b) const { return {x - b.x, y - b.y}; }
    bool operator==(const IPoint& b) const { return x == b.x && y == b.y; }
    bool operator!=(const IPoint& b) const { return !(*this == b); }
};

// Equality goes by position, so the triples (0, 1, 2) and (1, 2, 0) differ although they run
// through the same corners in the same cyclic order.
struct IVector {
    int x = 0, y = 0, z = 0;
    constexpr IVector() = default;
    constexpr IVector(int ax, int ay, int az) : x(ax), y(ay), z(az) {}
    int& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    int operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    bool operator==(const IVector& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const IVector& b) const { return !(*this == b); }
};

} // namespace zel
