#pragma once
// Converters between basic stored types, for fields whose type changed from one basic type to
// another: integers widen by their stored signedness and narrow by keeping the low bytes, any
// integer becomes a bool by being non-zero, float and double convert with round-to-nearest.
#include "Runtime/Serialization/ConvertingReader.h"

// Registers the 75 converters: float/double/int-to-float, then every stored integer type (and bool)
// to every requested integer type (and bool).
void RegisterBasicTypeConverters();

// The stored and requested type names of the converters, in registration order.
constexpr const char* kConvertibleStoredIntegerTypes[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
constexpr const char* kConvertibleRequestedIntegerTypes[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
