#pragma once
// Turns an indexed triangle list into triangle strips: from each start face (fewest neighbours
// first) it grows the longest of three strips that keep every face in its own winding, then joins
// all strips into one with degenerate triangles.
#include <cstddef>
#include <cstdint>

class ChunkedArray;
class TriangleAdjacency;

struct StripBuilderInput
{
    uint32_t faceCount;
    // Three indices per face; indices16, when not null, is read instead.
    const uint32_t* indices32;
    const uint16_t* indices16;
};

// Owned by the builder; valid until it is released. After a build: one strip.
struct StripBuilderResult
{
    uint32_t stripCount;
    const uint32_t* stripLengths;
    const uint32_t* stripIndices;
};

class StripBuilder
{
public:
    // Blocks of the output arrays start at this size and double.
    static constexpr size_t kFirstBlockBytes = 4096;

    StripBuilder() = default;
    ~StripBuilder() { Release(); }
    StripBuilder(const StripBuilder&) = delete;
    StripBuilder& operator=(const StripBuilder&) = delete;

    // Builds the adjacency of the faces. False when an edge is shared by three or more faces, the
    // face count does not fit (more than 2^30 - 1), an index pointer is missing, or an allocation
    // fails; the builder then holds nothing.
    bool Init(const StripBuilderInput& input);
    // Builds the strips and joins them. False when Init has not succeeded or an allocation fails.
    bool Build(StripBuilderResult& result);
    // Frees everything the builder holds.
    void Release();

private:
    struct WorkBuffers;

    uint32_t GrowBestStrip(uint32_t startFace, WorkBuffers& work);
    uint32_t WalkStrip(uint32_t face, uint32_t first, uint32_t second, uint32_t* indexOut, uint32_t* faceOut,
                       uint8_t* used, bool parity) const;
    bool JoinStrips(const uint32_t* lengths, const uint32_t* indices);

    TriangleAdjacency* m_Adjacency = nullptr;
    uint8_t* m_UsedFaces = nullptr;
    uint32_t m_StripCount = 0;
    ChunkedArray* m_StripLengths = nullptr;
    ChunkedArray* m_StripIndices = nullptr;
    uint32_t m_JoinedLength = 0;
    ChunkedArray* m_JoinedStrip = nullptr;
};
