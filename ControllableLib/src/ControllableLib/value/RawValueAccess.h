#pragma once
#include <type_traits>

namespace kxoControllableLib
{
/** Loads and stores of a value's raw storage that may race: the audio thread reads (and may
    write) a parameter's raw value while the message thread sets it. Arithmetic values are moved
    whole, as relaxed atomic operations on the plain storage that raw value pointers hand out;
    no ordering with other memory is implied, exactly as for a lone word. Other types (strings)
    are plain and belong to one thread at a time. */
template <typename T>
inline T loadRawValue(const T* pStorage)
{
    if constexpr (std::is_arithmetic_v<T>)
    {
        T value;
        __atomic_load(pStorage, &value, __ATOMIC_RELAXED);
        return value;
    }
    else
    {
        return *pStorage;
    }
}

template <typename T>
inline void storeRawValue(T* pStorage, T value)
{
    if constexpr (std::is_arithmetic_v<T>)
        __atomic_store(pStorage, &value, __ATOMIC_RELAXED);
    else
        *pStorage = value;
}
} // namespace kxoControllableLib
