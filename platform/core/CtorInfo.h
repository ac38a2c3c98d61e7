#pragma once
// CtorInfo: how to handle objects of one type in raw memory, for containers and pools that store
// values they know only by size (maps, the mesh-edit recorder, tool factories).
//   construct(mem)          builds a default object in `mem` and answers it
//   destroy(obj)            runs the destructor; the memory is not freed
//   copy(mem, src)          copy-constructs into `mem` and answers the new object (may be null:
//                           the type is not copied)
//   assign(dst, src)        assigns (may be null: the type is not assigned)
//   size                    object size in bytes
// MakeCtorInfo<T>() fills all five for a type T.

#include <cstdint>
#include <new>
#include <type_traits>

namespace zel {

struct CtorInfo {
    void* (*construct)(void* mem) = nullptr;
    void (*destroy)(void* obj) = nullptr;
    void* (*copy)(void* mem, const void* src) = nullptr;
    void (*assign)(void* dst, const void* src) = nullptr;
    int32_t size = 0;
};

namespace ctor_detail {
template <class T>
void* Construct(void* mem) {
    return new (mem) T();
}
template <class T>
void Destroy(void* obj) {
    static_cast<T*>(obj)->~T();
}
template <class T>
void* Copy(void* mem, const void* src) {
    return new (mem) T(*static_cast<const T*>(src));
}
template <class T>
void Assign(void* dst, const void* src) {
    *static_cast<T*>(dst) = *static_cast<const T*>(src);
}
} // namespace ctor_detail

template <class T>
constexpr CtorInfo MakeCtorInfo() {
    CtorInfo ci;
    if constexpr (std::is_default_constructible_v<T>) ci.construct = &ctor_detail::Construct<T>;
    ci.destroy = &ctor_detail::Destroy<T>;
    if constexpr (std::is_copy_constructible_v<T>) ci.copy = &ctor_detail::Copy<T>;
    if constexpr (std::is_copy_assignable_v<T>) ci.assign = &ctor_detail::Assign<T>;
    ci.size = int32_t(sizeof(T));
    return ci;
}

} // namespace zel
