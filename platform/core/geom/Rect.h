#pragma once
// `TRect<T>`: an axis-aligned rectangle {left, top, right, bottom} of window or image coordinates.
// Empty when right <= left or bottom <= top; right and bottom lie outside (half-open).

namespace zel {

template <class T>
struct TRect {
    T left = T(), top = T(), right = T(), bottom = T();

    constexpr TRect() = default;
    constexpr TRect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    T Width() const { return right - left; }
    T Height() const { return bottom - top; }
    bool EmptyQ() const { return !(left < right) || !(top < bottom); }
    bool InsideQ(T x, T y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool operator==(const TRect& b) const {
        return left == b.left && top == b.top && right == b.right && bottom == b.bottom;
    }
    bool operator!=(const TRect& b) const { return !(*this == b); }
    // The common part of both (may come out empty).
    TRect Intersect(const TRect& b) const {
        return {left > b.left ? left : b.left, top > b.top ? top : b.top, right < b.right ? right : b.right,
                bottom < b.bottom ? bottom : b.bottom};
    }
};

} // namespace zel
