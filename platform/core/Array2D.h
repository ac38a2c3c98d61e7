#pragma once
// Array2D<T>: a width x height matrix of T in rows (item (x, y) at data[y * width + x]), which owns
// its data or views someone else's. SetSize gives it new, value-initialised data of its own (the old
// data is freed when it was owned); View points it at foreign data without taking it.
// Copying is not allowed (moves are). Indices are checked by assert only.

#include <cassert>
#include <cstddef>
#include <utility>

namespace zel {

template <class T>
class Array2D {
public:
    Array2D() = default;
    Array2D(int width, int height) { SetSize(width, height); }
    Array2D(const Array2D&) = delete;
    Array2D& operator=(const Array2D&) = delete;
    Array2D(Array2D&& o) noexcept { *this = std::move(o); }
    Array2D& operator=(Array2D&& o) noexcept {
        if (this != &o) {
            Free();
            std::swap(data_, o.data_);
            std::swap(width_, o.width_);
            std::swap(height_, o.height_);
            std::swap(owns_, o.owns_);
        }
        return *this;
    }
    ~Array2D() { Free(); }

    void SetSize(int width, int height) {
        assert(width >= 0 && height >= 0);
        Free();
        if (width > 0 && height > 0) data_ = new T[std::size_t(width) * std::size_t(height)]();
        width_ = width;
        height_ = height;
        owns_ = data_ != nullptr;
    }
    void View(T* data, int width, int height) {
        Free();
        data_ = data;
        width_ = width;
        height_ = height;
        owns_ = false;
    }
    void Free() {
        if (owns_) delete[] data_;
        data_ = nullptr;
        width_ = height_ = 0;
        owns_ = false;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool OwnsQ() const { return owns_; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& At(int x, int y) {
        assert(x >= 0 && x < width_ && y >= 0 && y < height_);
        return data_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }
    const T& At(int x, int y) const {
        assert(x >= 0 && x < width_ && y >= 0 && y < height_);
        return data_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }

private:
    T* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool owns_ = false;
};

} // namespace zel
