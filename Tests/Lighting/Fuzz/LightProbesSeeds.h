#pragma once
// Light probe sets written through the data writer, in both byte orders, with and without type
// trees: the seeds of the LightProbes fuzz target and the file tests' inputs.
//
// Four probes make one tetrahedron (cell 0): probe 3 at kOrigin, probes 0..2 at kOrigin + kEdges[i].
// Each hull face opposite probe i has an outer cell 1 + i whose hull rays leave the probes radially
// from the centroid, so the cell's triangle at parameter t is the face scaled by (1 + t) about the
// centroid and t is linear in the position (a quadratic cell with no square term). Probe i's
// coefficient set holds (i + 1) * (e + 1) in element e, so a blend with weights w holds
// (sum of w_i * (i + 1)) * (e + 1).
//
// Objects of a seed file: path 1 the whole partition; paths 2.. the same with the outer cell over
// the face opposite probe 3 (cell 4) replaced by a cell of a constant equation (kVariants), each
// with the root t = 1 at kOuterPosition.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/Object.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace LightProbesSeeds
{
// The probe arrays are filled only by loading; the writer side fills them here.
class WritableLightProbes : public LightProbes
{
public:
    WritableLightProbes() : LightProbes(kMemBaseObject, kCreateObjectDefault) {}
    LightProbeData& Data() { return m_Data; }
};

inline const Vector3f kOrigin(1.0f, 2.0f, 3.0f);
inline const Vector3f kEdges[3] = {Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 0, 2)};
// The inverse of the matrix with columns kEdges (rows: (0.5, -0.5, 0), (0, 0.5, 0), (0, 0, 0.5)).
inline const float kInverseEdges[3][3] = {{0.5f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.5f}};

inline Vector3f ProbePosition(int probe) { return probe == 3 ? kOrigin : kOrigin + kEdges[probe]; }
inline Vector3f Centroid() { return kOrigin + (kEdges[0] + kEdges[1] + kEdges[2]) * 0.25f; }
inline float Coefficient(int probe, int element) { return (float)(probe + 1) * (float)(element + 1); }

// The point of the tetrahedron with weights w0..w2 for probes 0..2 (and 1 - their sum for probe 3).
inline Vector3f InnerPosition(float w0, float w1, float w2)
{
    return kOrigin + kEdges[0] * w0 + kEdges[1] * w1 + kEdges[2] * w2;
}
// On the face opposite probe 3 with weights 0.5, 0.25, 0.25 for probes 0, 1, 2: (2.5, 2.5, 3.5).
inline Vector3f FacePosition() { return InnerPosition(0.5f, 0.25f, 0.25f); }
// Twice as far from the centroid as FacePosition: t = 1 in cell 4, the same weights there.
inline Vector3f OuterPosition() { return Centroid() + (FacePosition() - Centroid()) * 2.0f; }

// An outer cell over the face opposite probe `opposite`, its triangle wound so that the side test
// is positive outside; the cells across its sides are the outer cells of the other faces.
inline Tetrahedron RadialOuterCell(int opposite)
{
    Tetrahedron cell = {};
    int corners[3], n = 0;
    for (int probe = 0; probe < 4; ++probe)
        if (probe != opposite)
            corners[n++] = probe;
    const Vector3f a = ProbePosition(corners[0]);
    Vector3f normal = Cross(ProbePosition(corners[2]) - a, ProbePosition(corners[1]) - a);
    if (Dot(normal, a - ProbePosition(opposite)) < 0.0f)
    {
        std::swap(corners[1], corners[2]);
        normal = -normal;
    }
    for (int i = 0; i < 3; ++i)
    {
        cell.indices[i] = corners[i];
        cell.neighbors[i] = 1 + corners[i];
    }
    cell.indices[3] = -2;
    cell.neighbors[3] = 0;
    // (1 + t) = n.(P - C) / n.(a - C): c1 = k, c2 = k + n.C - n.P.
    const float k = Dot(normal, a - Centroid());
    cell.matrix.Get(1, 3) = k;
    cell.matrix.Get(2, 0) = -normal.x;
    cell.matrix.Get(2, 1) = -normal.y;
    cell.matrix.Get(2, 2) = -normal.z;
    cell.matrix.Get(2, 3) = k + Dot(normal, Centroid());
    return cell;
}

inline void FillPartition(LightProbeData& data)
{
    for (int probe = 0; probe < 4; ++probe)
    {
        data.bakedPositions.push_back(ProbePosition(probe));
        data.hullRays.push_back(ProbePosition(probe) - Centroid());
        ProbeCoefficientSet set;
        for (int e = 0; e < ProbeCoefficientSet::kFloatCount; ++e)
            set.sh[e] = Coefficient(probe, e);
        data.bakedCoefficients.push_back(set);
    }
    Tetrahedron inner = {};
    Matrix3x3f inverse;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            inverse.Get(row, column) = kInverseEdges[row][column];
    inner.matrix = Matrix3x4f(inverse);
    for (int i = 0; i < 4; ++i)
    {
        inner.indices[i] = i;
        inner.neighbors[i] = 1 + i;
    }
    data.tetrahedra.push_back(inner);
    for (int opposite = 0; opposite < 4; ++opposite)
        data.tetrahedra.push_back(RadialOuterCell(opposite));
}

// Cell 4 with a constant equation: kind -1 a cubic t^3 + c0 t^2 + c1 t + c2, else a quadratic
// c0 t^2 + c1 t + c2.
struct Variant
{
    const char* name;
    int32_t kind;
    float c[3];
    bool rootIsOne; // false: no usable root
};
inline const std::vector<Variant>& Variants()
{
    static const std::vector<Variant> variants = {
        {"cubic (t - 1)(t^2 + 1)", -1, {-1.0f, 1.0f, -1.0f}, true},
        {"cubic (t - 1)(t + 1)(t + 2)", -1, {2.0f, -1.0f, -2.0f}, true},
        {"cubic (t - 1)^3", -1, {-3.0f, 3.0f, -1.0f}, true},
        {"quadratic (t - 1)(t + 3)", -3, {1.0f, 2.0f, -3.0f}, true},
        {"quadratic t^2 + 1", -2, {1.0f, 0.0f, 1.0f}, false},
    };
    return variants;
}

inline void ApplyVariant(LightProbeData& data, const Variant& variant)
{
    Tetrahedron& cell = data.tetrahedra[4];
    cell.indices[3] = variant.kind;
    cell.matrix = Matrix3x4f(Matrix3x3f().SetZero());
    for (int row = 0; row < 3; ++row)
        cell.matrix.Get(row, 3) = variant.c[row];
}

struct Seed
{
    const char* name;
    bool bigEndian;
    bool typeTrees;
};

inline const std::vector<Seed>& AllSeeds()
{
    static const std::vector<Seed> seeds = {
        {"probes-little-trees", false, true},
        {"probes-big-trees", true, true},
        {"probes-little", false, false},
        {"probes-big", true, false},
    };
    return seeds;
}

inline SerializedFileWriter MakeWriter(const Seed& seed)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    options.typeTrees = seed.typeTrees;
    return SerializedFileWriter(options);
}

// The partition at path 1, its variants from path 2 on.
inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    SerializedFileWriter writer = MakeWriter(seed);
    WritableLightProbes partition;
    partition.SetName("Partition");
    FillPartition(partition.Data());
    bool written = writer.AddObject(1, ClassID_LightProbes, partition);
    int32_t pathID = 2;
    for (const Variant& variant : Variants())
    {
        WritableLightProbes probes;
        probes.SetName(variant.name);
        FillPartition(probes.Data());
        ApplyVariant(probes.Data(), variant);
        written = written && writer.AddObject(pathID++, ClassID_LightProbes, probes);
    }
    return written && writer.WriteToFile(path);
}
} // namespace LightProbesSeeds
