#pragma once
// How each field type is transferred: its serialized type name and which primitive of the transfer
// kind moves it. Class-typed records are any type with a static GetTypeString() and a member
// template Transfer(TransferFunction&); references are records whose Transfer calls TransferPPtr.
#include <concepts>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/TransferFlags.h"

// A class-typed record usable with transfer kind TransferFunction.
template<class T, class TransferFunction>
concept TransferableRecord = requires(T& record, TransferFunction& transfer) {
    { T::GetTypeString() } -> std::convertible_to<const char*>;
    record.Transfer(transfer);
};

// Meta flags a record declares for its own node (static constexpr uint32_t kTypeMetaFlags), such as
// MetaFlag::VectorRecord; 0 when it declares none. Records may also call AddMetaFlag in Transfer.
template<class T>
constexpr uint32_t RecordMetaFlags()
{
    if constexpr (requires { T::kTypeMetaFlags; })
        return (uint32_t)T::kTypeMetaFlags;
    else
        return 0;
}

// Records whose stored form equals their memory form (no padding, no pointers, native order) may opt
// in, so that the direct reader fills arrays of them with one bulk copy:
//   template<> struct SerializeAsPlainMemory<Vector3f> : std::true_type {};
template<class T>
struct SerializeAsPlainMemory : std::false_type
{
};

// Curve keys (time, value, in-slope, out-slope of float, Vector3f or Quaternionf) lie in memory as
// they are stored, so whole key arrays move in one copy.
template<class T>
struct KeyframeTpl;
template<class T>
struct SerializeAsPlainMemory<KeyframeTpl<T>> : std::true_type
{
};

// The basic value types and their stored names.
template<class T>
struct BasicTypeName
{
    static constexpr const char* kName = nullptr;
};
#define KAVRA_BASIC_TYPE_NAME(type, name) \
    template<> \
    struct BasicTypeName<type> \
    { \
        static constexpr const char* kName = name; \
    };
KAVRA_BASIC_TYPE_NAME(bool, "bool")
KAVRA_BASIC_TYPE_NAME(char, "char")
KAVRA_BASIC_TYPE_NAME(unsigned char, "UInt8")
KAVRA_BASIC_TYPE_NAME(signed char, "SInt8")
KAVRA_BASIC_TYPE_NAME(unsigned short, "UInt16")
KAVRA_BASIC_TYPE_NAME(short, "SInt16")
KAVRA_BASIC_TYPE_NAME(int, "int")
KAVRA_BASIC_TYPE_NAME(unsigned int, "unsigned int")
KAVRA_BASIC_TYPE_NAME(float, "float")
KAVRA_BASIC_TYPE_NAME(double, "double")
KAVRA_BASIC_TYPE_NAME(long, "SInt64")
KAVRA_BASIC_TYPE_NAME(unsigned long, "UInt64")
KAVRA_BASIC_TYPE_NAME(long long, "SInt64")
KAVRA_BASIC_TYPE_NAME(unsigned long long, "UInt64")
#undef KAVRA_BASIC_TYPE_NAME

template<class T>
concept BasicSerializedType = BasicTypeName<std::remove_cv_t<T>>::kName != nullptr;

// Containers: their stored kind name, element type and how a reader refills them.
template<class C>
struct ContainerTraits
{
    static constexpr bool kIsContainer = false;
};
template<class T, class A>
struct ContainerTraits<std::vector<T, A>>
{
    static constexpr bool kIsContainer = true;
    static constexpr bool kContiguous = true;
    static constexpr const char* kName = "vector";
    using Element = T;
};
template<class T>
struct ContainerTraits<dynamic_array<T>>
{
    static constexpr bool kIsContainer = true;
    static constexpr bool kContiguous = true;
    static constexpr const char* kName = "vector";
    using Element = T;
};
template<class Tr, class A>
struct ContainerTraits<std::basic_string<char, Tr, A>>
{
    static constexpr bool kIsContainer = true;
    static constexpr bool kContiguous = true;
    static constexpr const char* kName = "string";
    using Element = char;
};
template<class K, class V, class Cmp, class A>
struct ContainerTraits<std::map<K, V, Cmp, A>>
{
    static constexpr bool kIsContainer = true;
    static constexpr bool kContiguous = false;
    static constexpr const char* kName = "map";
    using Element = std::pair<K, V>;
};
template<class T, class Cmp, class A>
struct ContainerTraits<std::set<T, Cmp, A>>
{
    static constexpr bool kIsContainer = true;
    static constexpr bool kContiguous = false;
    static constexpr const char* kName = "set";
    using Element = T;
};

template<class C>
concept SerializedContainer = ContainerTraits<C>::kIsContainer;

template<class C>
struct IsSerializedStringType : std::false_type
{
};
template<class Tr, class A>
struct IsSerializedStringType<std::basic_string<char, Tr, A>> : std::true_type
{
};
template<class C>
concept SerializedString = IsSerializedStringType<C>::value;

template<class T>
struct IsStdPair : std::false_type
{
};
template<class A, class B>
struct IsStdPair<std::pair<A, B>> : std::true_type
{
};

// Resizes a contiguous container to count elements; plain element storage may stay uninitialised.
template<class T, class A>
inline void ResizeForRead(std::vector<T, A>& c, size_t count) { c.resize(count); }
template<class T>
inline void ResizeForRead(dynamic_array<T>& c, size_t count)
{
    if constexpr (std::is_arithmetic_v<T>)
        c.resize_uninitialized(count);
    else
        c.resize_initialized(count, T());
}
template<class Tr, class A>
inline void ResizeForRead(std::basic_string<char, Tr, A>& c, size_t count) { c.resize(count); }

// The stored type name of a field.
template<class T>
inline const char* GetSerializedTypeString()
{
    using U = std::remove_cv_t<T>;
    if constexpr (BasicSerializedType<U>)
        return BasicTypeName<U>::kName;
    else if constexpr (SerializedContainer<U>)
        return ContainerTraits<U>::kName;
    else if constexpr (IsStdPair<U>::value)
        return "pair";
    else
        return U::GetTypeString();
}

// True when the stored form of T is its memory form, so arrays of it can be read with one copy.
template<class T>
constexpr bool IsPlainMemorySerialized()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return false; // every stored byte is checked on its way into a bool
    else if constexpr (BasicSerializedType<U>)
        return true;
    else
        return SerializeAsPlainMemory<U>::value && std::is_trivially_copyable_v<U>;
}

// False for types that can hold no object reference, so the reference walk passes them over.
template<class T>
constexpr bool MightContainReferences()
{
    using U = std::remove_cv_t<T>;
    if constexpr (BasicSerializedType<U>)
        return false;
    else if constexpr (SerializedContainer<U>)
        return MightContainReferences<typename ContainerTraits<U>::Element>();
    else if constexpr (IsStdPair<U>::value)
        return MightContainReferences<typename U::first_type>() || MightContainReferences<typename U::second_type>();
    else if constexpr (SerializeAsPlainMemory<U>::value)
        return false;
    else
        return true;
}

// The fewest stored bytes one element can take: bounds element counts read from data.
template<class T>
constexpr size_t MinimumStoredSize()
{
    using U = std::remove_cv_t<T>;
    if constexpr (BasicSerializedType<U>)
        return sizeof(U);
    else if constexpr (SerializedContainer<U>)
        return 4;
    else if constexpr (IsStdPair<U>::value)
        return MinimumStoredSize<typename U::first_type>() + MinimumStoredSize<typename U::second_type>();
    else if constexpr (SerializeAsPlainMemory<U>::value)
        return sizeof(U);
    else
        return 1;
}

// Moves one field's value with the primitives of the transfer kind: basic values, containers, pairs
// and records. Each kind wraps this with what it does around a field (tree nodes, meta flags).
template<class T, class TransferFunction>
inline void TransferFieldValue(T& data, TransferFunction& transfer)
{
    if constexpr (BasicSerializedType<T>)
        transfer.TransferBasicData(data);
    else if constexpr (SerializedString<T>)
    {
        // Strings: an array of chars flagged 0x1, then an alignment to 4.
        transfer.TransferSTLStyleArray(data, 0x1);
        transfer.Align();
    }
    else if constexpr (SerializedContainer<T>)
        transfer.TransferSTLStyleArray(data, 0);
    else if constexpr (IsStdPair<T>::value)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
    else
    {
        static_assert(TransferableRecord<T, TransferFunction>,
                      "a transferred field needs a basic type, a container, or static GetTypeString() and a Transfer member template");
        data.Transfer(transfer);
    }
}
