#pragma once
// What a producer of the other byte order stores of a mesh: its 16-bit indices and vertex values in
// its own order (the data writer swaps the typed fields, the byte blocks are the producer's). Run
// on a mesh before writing it to a file of the other byte order.
#include <utility>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"

inline void StoreInOtherByteOrder(Mesh& mesh)
{
    dynamic_array<uint8_t>& indices = const_cast<dynamic_array<uint8_t>&>(mesh.GetIndexBuffer());
    for (size_t i = 0; i + 1 < indices.size(); i += 2)
        std::swap(indices[i], indices[i + 1]);
    const_cast<VertexData&>(mesh.GetVertexData()).SwapByteOrder();
}
