#pragma once
// Shared references for every object the games keep in lists: a null reference is nullptr,
// a class test is std::dynamic_pointer_cast.
#include <cstddef>
#include <memory>
#include <typeinfo>

class TObject {
public:
    virtual ~TObject() = default;
    // Default ordering for lists sorted without a comparison function; 0 means "equal".
    virtual int Compare(const TObject& other) const;
};

using TObjectRef = std::shared_ptr<TObject>;

// dynamic_cast<T*>(object), for hot loops over objects of mixed classes. Its answer depends only
// on the object's class and on which of its TObject parts the pointer holds, so the answer, as an
// offset, is remembered for the last classes met and the full class test runs only for a new one.
template <class T, class From>
T* ObjectAs(From* object) {
    if (!object) return nullptr;
    const std::type_info* type = &typeid(*object);
    if constexpr (requires { static_cast<T*>(object); })
        if (type == &typeid(T)) return static_cast<T*>(object);  // the object is a T itself
    char* self = reinterpret_cast<char*>(const_cast<std::remove_cv_t<From>*>(object));
    const std::ptrdiff_t top = self - static_cast<const char*>(dynamic_cast<const void*>(object));
    struct Seen {
        const std::type_info* type = nullptr;
        std::ptrdiff_t top = 0;
        std::ptrdiff_t delta = 0;  // from the object's pointer to the T, when it is one
        bool isT = false;
    };
    constexpr int kSeen = 16;
    thread_local Seen seen[kSeen];
    thread_local int next = 0, last = 0;
    if (seen[last].type == type && seen[last].top == top)
        return seen[last].isT ? reinterpret_cast<T*>(self + seen[last].delta) : nullptr;
    for (int i = 0; i < kSeen; ++i)
        if (seen[i].type == type && seen[i].top == top) {
            last = i;
            return seen[i].isT ? reinterpret_cast<T*>(self + seen[i].delta) : nullptr;
        }
    T* result = dynamic_cast<T*>(object);
    seen[next] = Seen{type, top, result ? reinterpret_cast<char*>(const_cast<std::remove_cv_t<T>*>(result)) - self : 0,
                      result != nullptr};
    last = next;
    next = (next + 1) % kSeen;
    return result;
}
