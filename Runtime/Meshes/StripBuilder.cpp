/*
 * Turns a triangle list into one long triangle strip. Init builds the face adjacency, which Build
 * needs; Build then grows strips from the faces with the fewest neighbours, trying three
 * directions per start face and keeping the longest. The used-face flags are shared by all walks,
 * so each face is placed once. The strips are finally joined by repeated indices, and the result
 * points into memory the builder owns.
 */
#include "Runtime/Meshes/StripBuilder.h"

#include <algorithm>
#include <new>

#include "Runtime/Meshes/ChunkedArray.h"
#include "Runtime/Meshes/IndexRadixSort.h"
#include "Runtime/Meshes/TriangleAdjacency.h"

// The three candidate strips of one start face. Allocated once per build: a strip from one start
// face holds at most every face plus two indices, and the repair may add one more.
struct StripBuilder::WorkBuffers
{
    // Null from the start, so the destructor can run after an Allocate that failed halfway.
    uint32_t* indices[3] = {};
    uint32_t* faces[3] = {};

    ~WorkBuffers()
    {
        for (int c = 0; c < 3; ++c)
        {
            delete[] indices[c];
            delete[] faces[c];
        }
    }
    bool Allocate(uint32_t faceCount)
    {
        for (int c = 0; c < 3; ++c)
        {
            indices[c] = new (std::nothrow) uint32_t[size_t(faceCount) + 5];
            faces[c] = new (std::nothrow) uint32_t[size_t(faceCount) + 2];
            if (indices[c] == nullptr || faces[c] == nullptr)
                return false;
        }
        return true;
    }
};

// Every pointer is nulled after its delete, so a second call does nothing more. Results handed out
// by Build point into m_JoinedStrip and m_JoinedLength and do not survive this.
void StripBuilder::Release()
{
    delete m_JoinedStrip;
    m_JoinedStrip = nullptr;
    m_JoinedLength = 0;
    delete m_StripIndices;
    m_StripIndices = nullptr;
    delete m_StripLengths;
    m_StripLengths = nullptr;
    m_StripCount = 0;
    delete[] m_UsedFaces;
    m_UsedFaces = nullptr;
    delete m_Adjacency;
    m_Adjacency = nullptr;
}

// Starts from an empty builder, so after a failed Init there is no adjacency and Build answers
// false. When both index arrays are given, the 16-bit one is used.
bool StripBuilder::Init(const StripBuilderInput& input)
{
    Release();
    if (input.faceCount > TriangleAdjacency::kMaxFaceCount)
        return false;
    if (input.faceCount > 0 && input.indices32 == nullptr && input.indices16 == nullptr)
        return false;
    m_Adjacency = new (std::nothrow) TriangleAdjacency();
    if (m_Adjacency == nullptr)
        return false;
    bool built = m_Adjacency->Allocate(input.faceCount);
    if (built)
    {
        for (uint32_t face = 0; face < input.faceCount; ++face)
        {
            const size_t i = (size_t)face * 3;
            if (input.indices16 != nullptr)
                m_Adjacency->AddTriangle(input.indices16[i], input.indices16[i + 1], input.indices16[i + 2]);
            else
                m_Adjacency->AddTriangle(input.indices32[i], input.indices32[i + 1], input.indices32[i + 2]);
        }
        built = m_Adjacency->LinkEdges();
    }
    if (!built)
    {
        delete m_Adjacency;
        m_Adjacency = nullptr;
    }
    return built;
}

// Writes a strip from face, entered with the vertices first and second, and returns its index
// count: always two more than the faces written, so at least 3. It marks each face as used and
// leaves undoing that to the caller. The start face itself is not tested against the marks, which
// lets the second walk pass through it again.
uint32_t StripBuilder::WalkStrip(uint32_t face, uint32_t first, uint32_t second, uint32_t* indexOut, uint32_t* faceOut,
                                 uint8_t* used, bool parity) const
{
    indexOut[0] = first;
    indexOut[1] = second;
    uint32_t count = 2;
    uint32_t faceCount = 0;
    for (;;)
    {
        const AdjacencyTriangle& triangle = m_Adjacency->GetFace(face);
        const uint32_t third = triangle.ThirdVertex(first, second);
        indexOut[count++] = third;
        faceOut[faceCount++] = face;
        used[face] = 1;
        // The strip can only go on across the edge formed by its last two indices.
        const uint8_t edge = triangle.EdgeIndex(second, third);
        parity = !parity;
        if (edge == AdjacencyTriangle::kNoEdge || triangle.link[edge] == AdjacencyTriangle::kNoLink)
            break;
        // A link holds more than the face number, so it is masked before use as an index.
        const uint32_t next = triangle.link[edge] & AdjacencyTriangle::kLinkFaceMask;
        if (used[next])
            break;
        // Window parity decides which way the shared edge must run in the next face for it to keep
        // its own winding; a neighbour wound the other way ends the strip.
        const AdjacencyTriangle& nextTriangle = m_Adjacency->GetFace(next);
        // Face (0, 1, 2) entered by 0, 1 gives third = 2 and parity true, so the next face must
        // contain the edge 2 to 1. Face (2, 1, 3) does, and the strip becomes 0 1 2 3.
        const uint8_t directed =
            parity ? nextTriangle.DirectedEdgeIndex(third, second) : nextTriangle.DirectedEdgeIndex(second, third);
        if (directed == AdjacencyTriangle::kNoEdge)
            break;
        face = next;
        first = second;
        second = third;
    }
    return count;
}

// Tries the start face's three edges, extends each candidate both ways, and appends the longest to
// the strip arrays. Returns the number of faces placed; 0 means that an append failed, since a
// strip always has at least its start face.
uint32_t StripBuilder::GrowBestStrip(uint32_t startFace, WorkBuffers& work)
{
    const AdjacencyTriangle& start = m_Adjacency->GetFace(startFace);
    const uint32_t pairs[3][2] = {{start.vertex[0], start.vertex[1]},
                                  {start.vertex[2], start.vertex[0]},
                                  {start.vertex[1], start.vertex[2]}};
    uint32_t lengths[3];
    uint32_t firstWalks[3];
    int best = 0;
    for (int c = 0; c < 3; ++c)
    {
        uint32_t* indices = work.indices[c];
        uint32_t* faces = work.faces[c];
        uint32_t length = WalkStrip(startFace, pairs[c][0], pairs[c][1], indices, faces, m_UsedFaces, false);
        firstWalks[c] = length;
        // Reversing puts the start face at the end of both arrays, so the second walk can
        // overwrite it in place and continue. A first walk of 0 1 2 3 turns into 3 2 1 0; from =
        // 1, and the walk resumes with 2, 1.
        std::reverse(indices, indices + length);
        std::reverse(faces, faces + length - 2);
        // Back through the start face, on past its first edge.
        const uint32_t from = length - 3;
        length = from + WalkStrip(startFace, indices[from], indices[from + 1], indices + from, faces + from, m_UsedFaces, true);
        lengths[c] = length;
        // Each candidate walks over the faces still free: take its marks back, so the flags are
        // never copied per start face (which made builds of many short strips quadratic).
        for (uint32_t f = 0; f + 2 < length; ++f)
            m_UsedFaces[faces[f]] = 0;
        // Strictly greater, so of equal candidates the earliest is kept.
        if (lengths[c] > lengths[best])
            best = c;
    }

    uint32_t* strip = work.indices[best];
    uint32_t length = lengths[best];
    // Taken before the repair below, whose extra index adds a degenerate triangle but no face.
    const uint32_t faceCount = length - 2;
    for (uint32_t f = 0; f < faceCount; ++f)
        m_UsedFaces[work.faces[best][f]] = 1;

    // An odd first walk, reversed, draws every triangle the other way round.
    if (firstWalks[best] & 1)
    {
        // Here the first walk covered the start face alone. Its 0 1 2 was reversed to 2 1 0; the
        // swap gives 2 0 1, which has the original winding. With a fourth index 3, the second
        // triangle (1, 0, 3) comes out right as well.
        if (length <= 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip, strip + length);
            // First walk 5 and length 7: reversing an odd strip already flips every triangle.
            // First walk 5 and length 6: the difference is odd, so one index is added and the
            // length becomes 7.
            if ((length - firstWalks[best]) & 1)
            {
                // Reversing an even strip keeps its parity: one leading duplicate shifts it.
                std::copy_backward(strip, strip + length, strip + length + 1);
                ++length;
            }
        }
    }
    for (uint32_t i = 0; i < length; ++i)
    {
        if (!m_StripIndices->Append(strip[i]))
            return 0;
    }
    if (!m_StripLengths->Append(length))
        return 0;
    return faceCount;
}

// Strips 0 1 2 and 3 4 5 become 0 1 2 2 3 3 3 4 5: two linking indices make 5, and one more makes
// 6, so the second strip starts at an even position and keeps its winding.
bool StripBuilder::JoinStrips(const uint32_t* lengths, const uint32_t* indices)
{
    m_JoinedStrip = new (std::nothrow) ChunkedArray(kFirstBlockBytes);
    if (m_JoinedStrip == nullptr)
        return false;
    // Counted in 64 bits so that a total too large for m_JoinedLength is noticed at the end rather
    // than wrapping.
    uint64_t running = 0;
    size_t position = 0;
    uint32_t previousLast = 0;
    for (uint32_t s = 0; s < m_StripCount; ++s)
    {
        const uint32_t* strip = indices + position;
        const uint32_t length = lengths[s];
        position += length;
        uint32_t from = 0;
        if (s > 0)
        {
            // Degenerate triangles link the strips; the next strip must start on an even triangle.
            if (!m_JoinedStrip->Append(previousLast) || !m_JoinedStrip->Append(strip[0]))
                return false;
            running += 2;
            if (running & 1)
            {
                // The strip already starts with a duplicate, so dropping that one shifts parity as
                // well as adding another would, and saves an index.
                if (strip[1] == strip[0])
                    from = 1;
                else if (!m_JoinedStrip->Append(strip[0]))
                    return false;
                else
                    ++running;
            }
        }
        for (uint32_t i = from; i < length; ++i)
        {
            if (!m_JoinedStrip->Append(strip[i]))
                return false;
        }
        running += length - from;
        previousLast = strip[length - 1];
    }
    if (running > UINT32_MAX)
        return false;
    m_JoinedLength = (uint32_t)running;
    return true;
}

// May be called again after one Init. The pointers in the result belong to the builder and hold
// until the next Build, Init or Release.
bool StripBuilder::Build(StripBuilderResult& result)
{
    if (m_Adjacency == nullptr)
        return false;
    const uint32_t faceCount = m_Adjacency->GetFaceCount();
    delete m_StripLengths;
    delete m_StripIndices;
    delete m_JoinedStrip;
    m_JoinedStrip = nullptr;
    m_JoinedLength = 0;
    m_StripCount = 0;
    m_StripLengths = new (std::nothrow) ChunkedArray(kFirstBlockBytes);
    m_StripIndices = new (std::nothrow) ChunkedArray(kFirstBlockBytes);
    delete[] m_UsedFaces;
    m_UsedFaces = new (std::nothrow) uint8_t[faceCount ? faceCount : 1]();
    int32_t* neighbourCounts = new (std::nothrow) int32_t[faceCount ? faceCount : 1];
    bool built = m_StripLengths != nullptr && m_StripIndices != nullptr && m_UsedFaces != nullptr && neighbourCounts != nullptr;

    WorkBuffers work;
    IndexRadixSort order;
    if (built)
    {
        for (uint32_t face = 0; face < faceCount; ++face)
            neighbourCounts[face] = m_Adjacency->GetFace(face).NeighbourCount();
        // Faces with the fewest neighbours start first; ties in face order.
        built = work.Allocate(faceCount) && order.Sort(neighbourCounts, faceCount, true);
    }
    if (built)
    {
        const uint32_t* startOrder = order.GetRanks();
        uint32_t cursor = 0;
        uint32_t placed = 0;
        while (placed < faceCount && built)
        {
            // Faces placed by earlier strips never become free again, so the cursor only moves
            // forward and the whole build scans the order once.
            while (cursor < faceCount && m_UsedFaces[startOrder[cursor]])
                ++cursor;
            if (cursor == faceCount)
                break;
            const uint32_t faces = GrowBestStrip(startOrder[cursor], work);
            built = faces > 0;
            placed += faces;
            ++m_StripCount;
        }
    }
    delete[] neighbourCounts;
    delete[] m_UsedFaces;
    m_UsedFaces = nullptr;
    if (!built)
        return false;

    const uint32_t* lengths = m_StripLengths->Flatten();
    const uint32_t* indices = m_StripIndices->Flatten();
    // A null from Flatten counts as a failure only if something had been appended; an empty array
    // may give null.
    if ((lengths == nullptr && m_StripLengths->GetCount() > 0) || (indices == nullptr && m_StripIndices->GetCount() > 0))
        return false;
    if (!JoinStrips(lengths, indices))
        return false;
    const uint32_t* joined = m_JoinedStrip->Flatten();
    if (joined == nullptr && m_JoinedLength > 0)
        return false;
    result.stripCount = 1;
    result.stripLengths = &m_JoinedLength;
    result.stripIndices = joined;
    return true;
}
