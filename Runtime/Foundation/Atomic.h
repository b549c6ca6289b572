#pragma once
// Atomic operations on plain integers and pointers, each with a full barrier.
// AtomicAdd answers the NEW value (fetch_add answers the old one); AtomicCompareAndSwap answers
// whether it swapped. The value type comes from the pointer, so literals need no casts.
// Values that other threads also touch with these calls are read with AtomicLoad, not plainly.
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Sanitizers.h"

namespace AtomicDetail
{
template<typename T>
constexpr bool kSupported = (std::is_integral_v<T> || std::is_pointer_v<T>) && (sizeof(T) == 4 || sizeof(T) == 8);
}

// Adds delta and returns the resulting value.
template<typename T>
inline T AtomicAdd(volatile T* value, std::type_identity_t<T> delta)
{
    static_assert(AtomicDetail::kSupported<T> && std::is_integral_v<T>, "AtomicAdd takes 32- or 64-bit integers");
    return __atomic_add_fetch(value, delta, __ATOMIC_SEQ_CST);
}

template<typename T>
inline T AtomicIncrement(volatile T* value) { return AtomicAdd(value, T(1)); }

template<typename T>
inline T AtomicDecrement(volatile T* value) { return AtomicAdd(value, T(-1)); }

// Stores newValue when *value equals oldValue; true when it did.
template<typename T>
inline bool AtomicCompareAndSwap(std::type_identity_t<T> oldValue, std::type_identity_t<T> newValue, volatile T* value)
{
    static_assert(AtomicDetail::kSupported<T>, "AtomicCompareAndSwap takes 32- or 64-bit integers or pointers");
    return __atomic_compare_exchange_n(value, &oldValue, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Stores newValue and returns what was there before.
template<typename T>
inline T AtomicExchange(volatile T* value, std::type_identity_t<T> newValue)
{
    static_assert(AtomicDetail::kSupported<T>, "AtomicExchange takes 32- or 64-bit integers or pointers");
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}

template<typename T>
inline T AtomicLoad(const volatile T* value)
{
    static_assert(AtomicDetail::kSupported<T> || std::is_same_v<T, bool>, "AtomicLoad takes integers, bool or pointers");
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}

template<typename T>
inline void AtomicStore(volatile T* value, std::type_identity_t<T> newValue)
{
    static_assert(AtomicDetail::kSupported<T> || std::is_same_v<T, bool>, "AtomicStore takes integers, bool or pointers");
    __atomic_store_n(value, newValue, __ATOMIC_SEQ_CST);
}

#if defined(KAVRA_THREAD_SANITIZER)
namespace AtomicDetail
{
inline int gBarrierWord = 0;
}
#endif

// Full memory barrier.
inline void AtomicMemoryBarrier()
{
#if defined(KAVRA_THREAD_SANITIZER)
    // The thread sanitizer does not model stand-alone fences; a sequentially consistent
    // read-modify-write on one shared word is a full barrier it does understand.
    __atomic_fetch_add(&AtomicDetail::gBarrierWord, 0, __ATOMIC_SEQ_CST);
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}
