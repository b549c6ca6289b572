/*
 * Records the three edges of each added face, sorts them so that equal vertex pairs become
 * neighbours, and links the two faces of each pair. The calls run in the order Allocate,
 * AddTriangle for each face, then LinkEdges, which consumes the edge records. The face records
 * stay afterwards and answer the edge and vertex queries.
 */
#include "Runtime/Meshes/TriangleAdjacency.h"

#include <cstddef>
#include <new>

#include "Runtime/Meshes/IndexRadixSort.h"

uint8_t AdjacencyTriangle::EdgeIndex(uint32_t a, uint32_t b) const
{
    const uint32_t v0 = vertex[0], v1 = vertex[1], v2 = vertex[2];
    if ((v0 == a && v1 == b) || (v0 == b && v1 == a))
        return 0;
    if ((v0 == a && v2 == b) || (v0 == b && v2 == a))
        return 1;
    if ((v1 == a && v2 == b) || (v1 == b && v2 == a))
        return 2;
    return kNoEdge;
}

// Positions are matched, not just values, and the three positions add up to 3. In face (7, 8, 9)
// with a = 9 and b = 7 the matches are 2 and 0, so position 1 gives 8. In (4, 4, 5) with a = b = 4
// they are 0 and 1, which gives 5.
uint32_t AdjacencyTriangle::ThirdVertex(uint32_t a, uint32_t b) const
{
    int first = 0;
    while (first < 3 && vertex[first] != a)
        ++first;
    int second = 0;
    while (second < 3 && (second == first || vertex[second] != b))
        ++second;
    if (first == 3 || second == 3)
        return kNoLink;
    return vertex[3 - first - second];
}

// The numbers are those of EdgeIndex, but the direction counts: in face (7, 8, 9) the pair 9, 7
// gives 1, while 7, 9 gives kNoEdge.
uint8_t AdjacencyTriangle::DirectedEdgeIndex(uint32_t a, uint32_t b) const
{
    if (vertex[0] == a && vertex[1] == b)
        return 0;
    if (vertex[2] == a && vertex[0] == b)
        return 1;
    if (vertex[1] == a && vertex[2] == b)
        return 2;
    return kNoEdge;
}

TriangleAdjacency::~TriangleAdjacency()
{
    delete[] m_Edges;
    delete[] m_Faces;
}

bool TriangleAdjacency::Allocate(uint32_t faceCount)
{
    delete[] m_Edges;
    delete[] m_Faces;
    m_Edges = nullptr;
    m_Faces = nullptr;
    // The old contents are gone even when this call fails, and the zero face count then makes
    // AddTriangle ignore its input.
    m_EdgeCount = m_AddedFaces = m_FaceCount = 0;
    if (faceCount > kMaxFaceCount)
        return false;
    m_Faces = new (std::nothrow) AdjacencyTriangle[faceCount];
    m_Edges = new (std::nothrow) AdjacencyEdge[size_t(faceCount) * 3];
    if (m_Faces == nullptr || m_Edges == nullptr)
    {
        delete[] m_Edges;
        delete[] m_Faces;
        m_Edges = nullptr;
        m_Faces = nullptr;
        return false;
    }
    m_FaceCount = faceCount;
    return true;
}

void TriangleAdjacency::AddTriangle(uint32_t v0, uint32_t v1, uint32_t v2)
{
    if (m_AddedFaces >= m_FaceCount || m_Edges == nullptr)
        return;
    const uint32_t face = m_AddedFaces++;
    m_Faces[face] = AdjacencyTriangle{{v0, v1, v2}, {AdjacencyTriangle::kNoLink, AdjacencyTriangle::kNoLink, AdjacencyTriangle::kNoLink}};
    // This order only has to yield the face's three vertex pairs; LinkFaces looks the edge number
    // up again from the vertices.
    const uint32_t pairs[3][2] = {{v0, v1}, {v0, v2}, {v1, v2}};
    for (const auto& pair : pairs)
    {
        const bool ascending = pair[0] <= pair[1];
        m_Edges[m_EdgeCount++] = AdjacencyEdge{ascending ? pair[0] : pair[1], ascending ? pair[1] : pair[0], face};
    }
}

bool TriangleAdjacency::LinkFaces(uint32_t faceA, uint32_t faceB, uint32_t u, uint32_t v)
{
    const uint8_t edgeA = m_Faces[faceA].EdgeIndex(u, v);
    const uint8_t edgeB = m_Faces[faceB].EdgeIndex(u, v);
    if (edgeA == AdjacencyTriangle::kNoEdge || edgeB == AdjacencyTriangle::kNoEdge)
        return false;
    // Face 5 reached over its edge 2 is stored as 5 | 2 << 30 = 0x80000005. Edge numbers stop at
    // 2, so the top bits are never both set and no link can equal kNoLink.
    m_Faces[faceA].link[edgeA] = faceB | (uint32_t)edgeB << AdjacencyTriangle::kLinkEdgeShift;
    m_Faces[faceB].link[edgeB] = faceA | (uint32_t)edgeA << AdjacencyTriangle::kLinkEdgeShift;
    return true;
}

bool TriangleAdjacency::LinkEdges()
{
    const uint32_t count = m_EdgeCount;
    bool linked = true;
    // One block holds three key arrays of count entries each, in the order face, smaller, larger.
    int32_t* keys = new (std::nothrow) int32_t[size_t(count) * 3];
    IndexRadixSort sorter;
    if (keys == nullptr)
        linked = false;
    else
    {
        int32_t* faces = keys;
        int32_t* smaller = keys + count;
        int32_t* larger = keys + (size_t)count * 2;
        for (uint32_t i = 0; i < count; ++i)
        {
            faces[i] = (int32_t)m_Edges[i].face;
            smaller[i] = (int32_t)m_Edges[i].smaller;
            larger[i] = (int32_t)m_Edges[i].larger;
        }
        // The last key is the primary one: records of one vertex pair end up together, lowest face
        // first. Signed order puts indices from 2^31 up first, which keeps every pair together.
        linked = sorter.Sort(faces, count, true) && sorter.Sort(smaller, count, true) && sorter.Sort(larger, count, true);
    }
    delete[] keys;

    if (linked)
    {
        const uint32_t* ranks = sorter.GetRanks();
        uint32_t groupFaces[3];
        int groupSize = 0;
        uint32_t smaller = 0, larger = 0;
        // The extra pass at i == count has no edge and only closes the last group. For the sorted
        // records (1, 2) of face 0, (1, 2) of face 3 and (2, 5) of face 0, the third record links
        // faces 0 and 3 and opens a group that stays a boundary edge.
        for (uint32_t i = 0; i <= count && linked; ++i)
        {
            const AdjacencyEdge* edge = i < count ? &m_Edges[ranks[i]] : nullptr;
            if (edge != nullptr && groupSize > 0 && edge->smaller == smaller && edge->larger == larger)
            {
                if (groupSize == 2)
                    linked = false; // a third face on one edge
                else
                    groupFaces[groupSize++] = edge->face;
                continue;
            }
            // A new pair (or the end) closes the previous group; one face alone leaves a boundary edge.
            if (groupSize == 2)
                linked = LinkFaces(groupFaces[0], groupFaces[1], smaller, larger);
            if (edge != nullptr)
            {
                smaller = edge->smaller;
                larger = edge->larger;
                groupFaces[0] = edge->face;
                groupSize = 1;
            }
        }
    }
    // The records go on success and on failure alike, so AddTriangle does nothing from here until
    // the next Allocate. After a failure some faces may already be linked.
    delete[] m_Edges;
    m_Edges = nullptr;
    m_EdgeCount = 0;
    return linked;
}
