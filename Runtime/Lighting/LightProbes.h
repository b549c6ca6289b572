#pragma once
// A level's baked light probes: per probe a position and a set of second-order SH coefficients,
// and a partition of space into cells (tetrahedra inside the probes' hull, unbounded outer cells
// beyond each hull face). A position is lit by walking to the cell that holds it and blending the
// coefficient sets of the cell's probes with the position's weights there. The current set comes
// from the level's lightmap settings.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix3x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"

class Renderer;

// Nine SH basis functions times red, green and blue: element 3k + c is basis k, channel c; the
// same layout as the per-object SH, so sets are blended and added element by element.
struct ProbeCoefficientSet
{
    enum { kFloatCount = 27 };
    float sh[kFloatCount];

    // Baked files name this record after the lightmap entries.
    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One cell. indices[3] >= 0: a tetrahedron of four probes whose matrix maps (position - probe
// indices[3]) to the weights of corners 0..2. indices[3] < 0: an outer cell over the hull triangle
// indices[0..2], whose matrix rows give the coefficients of its equation in t (a cubic for -1, a
// quadratic for any other negative value). neighbors[i] is the cell across the face opposite
// corner i; for an outer cell neighbors[3] is the tetrahedron across the hull face.
struct Tetrahedron
{
    int32_t indices[4];
    int32_t neighbors[4];
    Matrix3x4f matrix;

    bool IsOuterCell() const { return indices[3] < 0; }

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightProbeData
{
    dynamic_array<Vector3f> bakedPositions{kMemDynamicArray};
    dynamic_array<ProbeCoefficientSet> bakedCoefficients{kMemDynamicArray};
    dynamic_array<Tetrahedron> tetrahedra{kMemDynamicArray};
    // Per probe: the outward direction along which outer cells' side edges leave it.
    dynamic_array<Vector3f> hullRays{kMemDynamicArray};
};

class LightProbes : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    KAVRA_DECLARE_SERIALIZE(LightProbes)

public:
    LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~LightProbes() override;

    int32_t GetProbeCount() const { return (int32_t)m_Data.bakedPositions.size(); }
    const Vector3f* GetPositions() const { return m_Data.bakedPositions.data(); }
    int32_t GetCoefficientSetCount() const { return (int32_t)m_Data.bakedCoefficients.size(); }
    const ProbeCoefficientSet* GetCoefficients() const { return m_Data.bakedCoefficients.data(); }
    int32_t GetTetrahedraCount() const { return (int32_t)m_Data.tetrahedra.size(); }
    const LightProbeData& GetData() const { return m_Data; }

    // Replaces every coefficient set from probe count x 27 floats; any other count, or no data,
    // is logged and changes nothing.
    bool SetCoefficients(const float* data, int32_t floatCount);

    // Blends the probes around the position into 27 floats (all zero without cells). The walk
    // starts at startCell when it is a cell, else at the renderer's cell hint, else at cell 0; the
    // cell found becomes the renderer's hint. Returns that cell, -1 for none.
    int32_t GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer,
                                      float coefficients[ProbeCoefficientSet::kFloatCount],
                                      int32_t startCell = -1) const;

    // Walks from the start cell (0 when it is not a cell) across the face of the smallest weight
    // until the cell's weights are all >= 0, the walk turns back to where it was two steps before,
    // or every cell's count of steps is used. Returns the last cell evaluated with its weights.
    // Needs at least one cell.
    int32_t FindCell(const Vector3f& position, int32_t startCell, Vector4f& weights) const;
    // The position's weights for the four corners of a cell.
    void GetCellWeights(const Vector3f& position, int32_t cell, Vector4f& weights) const;
    // An outer cell's: (0, 0, 0, -1) on the hull's inner side, else the weights of the three hull
    // probes on the cell's triangle through the position (the fourth is 0).
    void GetOuterCellWeights(const Vector3f& position, int32_t cell, Vector4f& weights) const;

protected:
    // Loaded data whose cells name probes, hull rays or cells that do not exist, or whose
    // coefficient sets do not match the probes one to one, keeps no cells (logged).
    void DropCorruptCells();

    LightProbeData m_Data;
};

// The set referenced by the level's lightmap settings; null without settings or set.
LightProbes* GetLightProbes();

template<class TransferFunction>
void ProbeCoefficientSet::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[kFloatCount] = {
        "sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",  "sh[7]",  "sh[8]",
        "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
        "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < kFloatCount; ++i)
        transfer.Transfer(sh[i], kNames[i]);
}

template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(indices[0], "indices[0]");
    transfer.Transfer(indices[1], "indices[1]");
    transfer.Transfer(indices[2], "indices[2]");
    transfer.Transfer(indices[3], "indices[3]");
    transfer.Transfer(neighbors[0], "neighbors[0]");
    transfer.Transfer(neighbors[1], "neighbors[1]");
    transfer.Transfer(neighbors[2], "neighbors[2]");
    transfer.Transfer(neighbors[3], "neighbors[3]");
    transfer.Transfer(matrix, "matrix");
}
