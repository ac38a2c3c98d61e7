#pragma once
// QFlags<E, I>: a typed set of bits over the integer type I, tagged by the enumeration E so that
// masks of different kinds (object channels, view channels, part masks) do not mix by accident.
// Made from an E value, from an I value, or widened from a narrower QFlags of the same E (the new
// high bits are zero).

#include <type_traits>

namespace zel {

template <class E, class I>
class QFlags {
public:
    using int_type = I;

    constexpr QFlags() = default;
    constexpr QFlags(I bits) : bits_(bits) {}
    constexpr QFlags(E bit) : bits_(I(bit)) {}
    template <class J, class = std::enable_if_t<(sizeof(J) < sizeof(I))>>
    constexpr QFlags(QFlags<E, J> narrow) : bits_(I(narrow.GetBits())) {}

    constexpr I GetBits() const { return bits_; }
    constexpr I Value() const { return bits_; }
    constexpr explicit operator bool() const { return bits_ != 0; }
    // Whether any bit of `m` is set here.
    constexpr bool AnyQ(QFlags m) const { return (bits_ & m.bits_) != 0; }
    constexpr bool AnyQ() const { return bits_ != 0; }
    // Whether every bit of `m` is set here.
    constexpr bool AllQ(QFlags m) const { return (bits_ & m.bits_) == m.bits_; }
    constexpr bool NoneQ() const { return bits_ == 0; }

    constexpr QFlags& Set(QFlags m) {
        bits_ |= m.bits_;
        return *this;
    }
    constexpr QFlags& Clear(QFlags m) {
        bits_ &= I(~m.bits_);
        return *this;
    }
    constexpr QFlags& Put(QFlags m, bool on) { return on ? Set(m) : Clear(m); }

    friend constexpr QFlags operator|(QFlags a, QFlags b) { return QFlags(I(a.bits_ | b.bits_)); }
    friend constexpr QFlags operator&(QFlags a, QFlags b) { return QFlags(I(a.bits_ & b.bits_)); }
    friend constexpr QFlags operator^(QFlags a, QFlags b) { return QFlags(I(a.bits_ ^ b.bits_)); }
    constexpr QFlags operator~() const { return QFlags(I(~bits_)); }
    constexpr QFlags& operator|=(QFlags m) { return Set(m); }
    constexpr QFlags& operator&=(QFlags m) {
        bits_ &= m.bits_;
        return *this;
    }
    constexpr QFlags& operator^=(QFlags m) {
        bits_ ^= m.bits_;
        return *this;
    }
    friend constexpr bool operator==(QFlags a, QFlags b) { return a.bits_ == b.bits_; }
    friend constexpr bool operator!=(QFlags a, QFlags b) { return a.bits_ != b.bits_; }

private:
    I bits_ = 0;
};

} // namespace zel
