#pragma once
// The elements of an engine array as a std::vector, so that gtest can compare and print them.
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"

template<class T>
std::vector<T> ToVector(const dynamic_array<T>& values)
{
    return std::vector<T>(values.begin(), values.end());
}
