#pragma once
// Which triangles of an indexed triangle list share an edge, found by sorting the edges (no hash
// table): each face records, per edge, the one other face that has the same two vertices.
#include <cstdint>

// One face: its indices in input order and, per edge, the neighbour across it. Edge 0 joins
// vertex 0 and 1, edge 1 vertex 0 and 2, edge 2 vertex 1 and 2.
struct AdjacencyTriangle
{
    static constexpr uint32_t kNoLink = 0xFFFFFFFFu;
    // A link holds the neighbour's face index in its low 30 bits and the neighbour's number for the
    // same edge in its top two.
    static constexpr uint32_t kLinkFaceMask = 0x3FFFFFFFu;
    static constexpr int kLinkEdgeShift = 30;
    static constexpr uint8_t kNoEdge = 255;

    uint32_t vertex[3];
    uint32_t link[3];

    // The edge joining a and b in either order, or kNoEdge.
    uint8_t EdgeIndex(uint32_t a, uint32_t b) const;
    // The vertex that is neither a nor b: the remaining position once a and then b have each been
    // matched at a position of their own, so a face with a repeated index still gives one of its
    // own indices. kNoLink when a or b is not in the face.
    uint32_t ThirdVertex(uint32_t a, uint32_t b) const;
    // Which of the face's directed edges vertex0 -> vertex1, vertex2 -> vertex0, vertex1 -> vertex2
    // runs from a to b, or kNoEdge: a neighbour reached across a -> b keeps the winding only then.
    uint8_t DirectedEdgeIndex(uint32_t a, uint32_t b) const;
    int NeighbourCount() const
    {
        return (link[0] != kNoLink) + (link[1] != kNoLink) + (link[2] != kNoLink);
    }
};

// One edge of one face, with its vertices in ascending (unsigned) order.
struct AdjacencyEdge
{
    uint32_t smaller;
    uint32_t larger;
    uint32_t face;
};

class TriangleAdjacency
{
public:
    // Faces are numbered in the 30 bits of a link.
    static constexpr uint32_t kMaxFaceCount = AdjacencyTriangle::kLinkFaceMask;

    TriangleAdjacency() = default;
    ~TriangleAdjacency();
    TriangleAdjacency(const TriangleAdjacency&) = delete;
    TriangleAdjacency& operator=(const TriangleAdjacency&) = delete;

    // Allocates room for faceCount faces; false when the count does not fit a link or an allocation
    // fails.
    bool Allocate(uint32_t faceCount);
    // Adds the next face, unlinked, with its three edges. At most the allocated number.
    void AddTriangle(uint32_t v0, uint32_t v1, uint32_t v2);
    // Links the faces that share an edge and frees the edge records. False when three or more
    // faces share one edge or an allocation fails.
    bool LinkEdges();

    uint32_t GetFaceCount() const { return m_FaceCount; }
    const AdjacencyTriangle* GetFaces() const { return m_Faces; }
    const AdjacencyTriangle& GetFace(uint32_t face) const { return m_Faces[face]; }

private:
    bool LinkFaces(uint32_t faceA, uint32_t faceB, uint32_t u, uint32_t v);

    uint32_t m_EdgeCount = 0;
    uint32_t m_AddedFaces = 0;
    AdjacencyEdge* m_Edges = nullptr;
    uint32_t m_FaceCount = 0;
    AdjacencyTriangle* m_Faces = nullptr;
};
