/*
 * Joins several placed meshes into one destination mesh. The vertex half merges all counted inputs
 * into temporary arrays and writes them to the destination; the index half turns each input's
 * chosen sub-mesh into a triangle list and rebases it onto the merged vertices. CombineMeshes
 * checks the inputs and runs both halves, which can also be called on their own. Vertices go
 * first, because the new indices refer to them. The halves share no state, so each walks the
 * inputs in the same order and adds up its own vertex base.
 */
#include "Runtime/Meshes/MeshCombiner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriStripper.h"

namespace
{
// Channels the result gets as soon as one input has them. Position is missing here because it is
// always present, and the second UV set because an input's lightmap scale and offset can demand it
// even when no mesh has one.
const uint32_t kCombinedChannels = VertexChannelBit(kVertexChannelNormal) | VertexChannelBit(kVertexChannelColor) |
                                   VertexChannelBit(kVertexChannelTexCoord0) | VertexChannelBit(kVertexChannelTangent);

bool IsValidSubMesh(const CombineInstance& input)
{
    // The order of the tests matters: the last one dereferences the mesh, and the sign must be
    // known before the index is cast to unsigned.
    return input.mesh != nullptr && input.subMeshIndex >= 0 &&
           (uint32_t)input.subMeshIndex < input.mesh->GetSubMeshCount();
}

// Takes part in the vertex merge, with all of its mesh's vertices.
bool Counts(const CombineInstance& input)
{
    // The whole mesh is merged even though the input names one sub-mesh, and again for each input
    // that names it: two sub-meshes of one 40000-vertex mesh count as 80000 vertices and are
    // refused.
    return IsValidSubMesh(input) && input.mesh->GetVertexData().GetDataPtr() != nullptr;
}

bool IsIdentityScaleOffset(const Vector4f& v)
{
    // The comparison is exact, so a scale that is off by a rounding error counts as a real
    // placement and gives the result a second UV set.
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

uint64_t CountCombinedVertices(const CombineInstance* inputs, size_t count)
{
    // Summed in 64 bits, so that many large counts cannot wrap to a small total and slip past the
    // limit check.
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (Counts(inputs[i]))
            total += inputs[i].mesh->GetVertexCount();
    }
    return total;
}

// Refuses more vertices than the destination's 16-bit indices can name, before anything changes:
// the indices of the later inputs would wrap onto the first ones.
bool CheckCombinedVertexCount(const CombineInstance* inputs, size_t count, const Mesh& destination)
{
    const uint64_t total = CountCombinedVertices(inputs, count);
    // A total of 65535 passes, with 65534 as its highest index; 65536 is refused.
    if (total <= kMaxMeshVertexCount)
        return true;
    ErrorStringObjectFormat(destination.GetInstanceID(),
                            "Cannot combine meshes into %s: %llu vertices are more than 16-bit indices can address (%u).",
                            destination.GetName(), (unsigned long long)total, (unsigned)kMaxMeshVertexCount);
    return false;
}

// The sub-mesh's triangles as a list: strips expanded, quads split; lines and points give none.
void AppendSubMeshTriangles(const Mesh& mesh, uint32_t subMesh, dynamic_array<uint32_t>& out)
{
    const SubMesh& record = mesh.GetSubMeshFast(subMesh);
    const uint16_t* indices = mesh.GetSubMeshBuffer16(subMesh);
    // The buffer is null when the mesh has no indices or the record lies outside them; the input
    // then simply adds no triangles.
    if (indices == nullptr || record.indexCount == 0)
        return;
    const uint32_t n = record.indexCount;
    switch (record.topology)
    {
        case kMeshTopologyTriangles:
            // Rounds down to whole triangles: 8 indices give 6, and the last two are dropped.
            for (uint32_t i = 0; i < n / 3 * 3; ++i)
                out.push_back(indices[i]);
            break;
        case kMeshTopologyTriangleStrip:
            Destripify(indices, (int)n, out);
            break;
        case kMeshTopologyQuads:
            // An incomplete last quad is dropped: 10 indices hold two quads, which give 12 output
            // indices. Each quad a, b, c, d is split along a-c into a, b, c and a, c, d, so both
            // halves keep its winding.
            for (uint32_t i = 0; i + 4 <= n; i += 4)
            {
                const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2], d = indices[i + 3];
                for (uint16_t index : {a, b, c, a, c, d})
                    out.push_back(index);
            }
            break;
        default:
            break;
    }
}

float Determinant3x3(const Matrix4x4f& m)
{
    // Only the sign matters to the caller. Scaling by (-1, 1, 1) gives -1, a mirror; scaling by
    // (-1, -1, 1) gives +1, which is a half turn and leaves the winding alone.
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

// The matrix that carries normals and tangents along with the positions, and whether its results
// need renormalising (only under non-uniform scale).
void ComputeNormalMatrix(const Matrix4x4f& transform, Matrix4x4f& normalMatrix, bool& renormalise)
{
    float scale = 1.0f;
    const int kind = ClassifyMatrixScale(transform, scale, 1e-5f);
    if (kind == kNonUniformScaleTransform)
    {
        Matrix4x4f inverse;
        // Under non-uniform scale a normal must go through the inverse transpose to stay
        // perpendicular to its surface. With scale (2, 1, 1) the surface direction (1, -1, 0)
        // becomes (2, -1, 0) and the normal (1, 1, 0) becomes (0.5, 1, 0): their dot product is
        // still 0, but the length has changed, hence the renormalising.
        Matrix4x4f::InvertAffine(transform, inverse);
        normalMatrix = inverse.Transpose();
        renormalise = true;
        return;
    }
    // No scale, or a collapsed one that cannot be divided out.
    if (kind == kNoScaleTransform || scale == 0.0f)
        scale = 1.0f;
    normalMatrix = transform;
    // Dividing a uniform scale out once here spares a square root per vertex: under scale 2 the
    // 3x3 part is halved, and unit vectors come out as unit vectors.
    const float inverseScale = 1.0f / scale;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            normalMatrix.Get(row, column) *= inverseScale;
    renormalise = false;
}

Vector3f TransformDirection(const Matrix4x4f& m, const Vector3f& v, bool renormalise)
{
    Vector3f r = m.MultiplyVector3(v);
    if (renormalise)
    {
        // A zero vector has no direction to restore and is returned as it is, which avoids a
        // division by zero.
        const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        if (length > 0.0f)
            r = Vector3f(r.x / length, r.y / length, r.z / length);
    }
    return r;
}
} // namespace

bool CombineMeshVertices(const CombineInstance* inputs, size_t count, const char* name, Mesh& destination,
                         bool useMatrices)
{
    // This test and the next come before the destination is touched, so a refusal leaves its old
    // geometry in place.
    if (!CheckCombinedVertexCount(inputs, count, destination))
        return false;
    // The vertex and attribute setters ignore a mesh stored compressed, so going on would clear it
    // and then fail to fill it.
    if (destination.GetStreamCompression() != 0)
    {
        ErrorStringObjectFormat(destination.GetInstanceID(),
                                "Cannot combine meshes into %s: its vertices are stored compressed.", destination.GetName());
        return false;
    }
    // The name may point into the destination itself, as it does when CombineMeshes passes
    // GetName(), so it is copied before the destination is cleared and renamed.
    const std::string destinationName = name != nullptr ? name : "";

    // The first pass only measures: it sums the sizes and unites the channels. It must skip the
    // same inputs as the copying pass, or the arrays sized here would not fit.
    uint32_t total = 0, totalBindPoses = 0;
    uint32_t channels = VertexChannelBit(kVertexChannelVertex);
    bool skin = false;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& input = inputs[i];
        if (!Counts(input))
            continue;
        const Mesh& mesh = *input.mesh;
        const uint32_t available = mesh.GetAvailableChannels();
        total += mesh.GetVertexCount();
        channels |= available & kCombinedChannels;
        // A scale and offset other than the identity asks for a second UV set even if no input has
        // one, since it can be built from the first set.
        if ((available & VertexChannelBit(kVertexChannelTexCoord1)) || !IsIdentityScaleOffset(input.lightmapScaleOffset))
            channels |= VertexChannelBit(kVertexChannelTexCoord1);
        totalBindPoses += (uint32_t)mesh.GetBindposes().size();
        // One input with both bind poses and weights is enough to make the whole result skinned.
        skin = skin || (!mesh.GetBindposes().empty() && !mesh.GetBoneWeights().empty());
    }
    const bool hasNormals = (channels & VertexChannelBit(kVertexChannelNormal)) != 0;
    const bool hasTangents = (channels & VertexChannelBit(kVertexChannelTangent)) != 0;
    const bool hasColors = (channels & VertexChannelBit(kVertexChannelColor)) != 0;
    const bool hasUv0 = (channels & VertexChannelBit(kVertexChannelTexCoord0)) != 0;
    const bool hasUv1 = (channels & VertexChannelBit(kVertexChannelTexCoord1)) != 0;

    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<BoneInfluence> influences(kMemTempAlloc);
    dynamic_array<Matrix4x4f> bindPoses(kMemTempAlloc);
    dynamic_array<uint32_t> boneHashes(kMemTempAlloc);
    // Left uninitialised because the copying pass writes each element of every array in use, with
    // a default where an input lacks the channel.
    positions.resize_uninitialized(total);
    if (hasNormals)
        normals.resize_uninitialized(total);
    if (hasTangents)
        tangents.resize_uninitialized(total);
    if (hasUv0)
        uv0.resize_uninitialized(total);
    if (hasUv1)
        uv1.resize_uninitialized(total);
    if (hasColors)
        colors.resize_uninitialized(total);
    if (skin)
    {
        // Unlike the other arrays this one needs starting values: inputs without matching weights
        // are passed over below and keep them.
        influences.resize_initialized(total, BoneInfluence{});
        bindPoses.reserve(totalBindPoses);
        boneHashes.reserve(totalBindPoses);
    }

    dynamic_array<Vector3f> source3(kMemTempAlloc);
    dynamic_array<Vector2f> source2(kMemTempAlloc);
    dynamic_array<Vector4f> source4(kMemTempAlloc);
    dynamic_array<ColorRGBA32> sourceColors(kMemTempAlloc);
    uint32_t base = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& input = inputs[i];
        if (!Counts(input))
            continue;
        const Mesh& mesh = *input.mesh;
        const uint32_t n = mesh.GetVertexCount();
        Matrix4x4f normalMatrix;
        bool renormalise = false;
        if (hasNormals || hasTangents)
            ComputeNormalMatrix(input.transform, normalMatrix, renormalise);

        if (mesh.ExtractVertices(source3))
        {
            for (uint32_t v = 0; v < n; ++v)
                positions[base + v] = useMatrices ? input.transform.MultiplyPoint3(source3[v]) : source3[v];
        }
        else
            std::fill(positions.begin() + base, positions.begin() + base + n, Vector3f(0, 0, 0));

        if (hasNormals)
        {
            if (mesh.ExtractNormals(source3))
                for (uint32_t v = 0; v < n; ++v)
                    normals[base + v] = useMatrices ? TransformDirection(normalMatrix, source3[v], renormalise) : source3[v];
            else
                std::fill(normals.begin() + base, normals.begin() + base + n, Vector3f(0, 1, 0));
        }
        if (hasTangents)
        {
            const bool has = mesh.GetVertexData().HasChannel(kVertexChannelTangent);
            if (has)
            {
                // The extraction writes through a bare float pointer, four floats per vertex, so
                // the array must have its size beforehand.
                source4.resize_uninitialized(n);
                ExtractVertexChannelFloats(mesh.GetVertexData(), kVertexChannelTangent, 4, &source4.data()->x);
            }
            for (uint32_t v = 0; v < n; ++v)
            {
                if (!has)
                    tangents[base + v] = Vector4f(1, 0, 0, 1);
                else if (useMatrices)
                {
                    // Only the first three components are a direction; the fourth is carried over
                    // unchanged.
                    const Vector3f t = TransformDirection(normalMatrix, Vector3f(source4[v].x, source4[v].y, source4[v].z), renormalise);
                    tangents[base + v] = Vector4f(t, source4[v].w);
                }
                else
                    tangents[base + v] = source4[v];
            }
        }
        if (hasUv0)
        {
            if (mesh.ExtractUv(0, source2))
                std::copy(source2.begin(), source2.end(), uv0.begin() + base);
            else
                std::fill(uv0.begin() + base, uv0.begin() + base + n, Vector2f(0, 0));
        }
        if (hasUv1)
        {
            // The lightmap set: the input's own second set, else its first, placed by the scale and offset.
            const bool has = mesh.ExtractUv(1, source2) || mesh.ExtractUv(0, source2);
            // Scale is in x and y, offset in z and w: with (0.5, 0.5, 0.25, 0) the coordinate (1,
            // 1) lands at (0.75, 0.5).
            const Vector4f& so = input.lightmapScaleOffset;
            const bool identity = IsIdentityScaleOffset(so);
            for (uint32_t v = 0; v < n; ++v)
            {
                if (!has)
                    uv1[base + v] = Vector2f(0, 0);
                else if (identity)
                    uv1[base + v] = source2[v];
                else
                    uv1[base + v] = Vector2f(source2[v].x * so.x + so.z, source2[v].y * so.y + so.w);
            }
        }
        if (hasColors)
        {
            if (mesh.ExtractColors32(sourceColors))
                std::copy(sourceColors.begin(), sourceColors.end(), colors.begin() + base);
            else
                std::fill(colors.begin() + base, colors.begin() + base + n, ColorRGBA32(255, 255, 255, 255));
        }
        if (skin)
        {
            // The number of poses gathered so far, read before this input's own are appended. If
            // earlier inputs brought 3 poses, bone 1 of this mesh becomes bone 4.
            const uint32_t boneBase = (uint32_t)bindPoses.size();
            const dynamic_array<BoneInfluence>& weights = mesh.GetBoneWeights();
            if (weights.size() == n)
            {
                for (uint32_t v = 0; v < n; ++v)
                {
                    BoneInfluence b = weights[v];
                    for (int k = 0; k < 4; ++k)
                        b.boneIndex[k] += (int32_t)boneBase;
                    influences[base + v] = b;
                }
            }
            // Poses are appended even for an input without usable weights. A mesh used by two
            // inputs brings its poses twice; they are not merged.
            const dynamic_array<Matrix4x4f>& poses = mesh.GetBindposes();
            const dynamic_array<uint32_t>& hashes = mesh.GetBoneNameHashes();
            for (uint32_t p = 0; p < poses.size(); ++p)
            {
                bindPoses.push_back(poses[p]);
                // Keeps the hashes parallel to the bind poses: when a mesh's two lists differ in
                // length, all of its poses get 0.
                boneHashes.push_back(hashes.size() == poses.size() ? hashes[p] : 0u);
            }
        }
        base += n;
    }

    destination.Clear(true);
    // Lays out all channels in one step, so the setters below find theirs present and need not
    // re-lay the vertices one channel at a time.
    destination.ResizeVertices(total, channels, destination.GetStreamsLayout(), destination.GetChannelsLayout());
    destination.SetName(destinationName.c_str());
    destination.SetVertices(positions.data(), total);
    // An attribute setter given a count of 0 removes its channel, so none is called for an empty
    // result.
    if (total != 0)
    {
        if (hasNormals)
            destination.SetNormals(normals.data(), total);
        if (hasTangents)
            destination.SetTangents(tangents.data(), total);
        if (hasUv0)
            destination.SetUv(0, uv0.data(), total);
        if (hasUv1)
            destination.SetUv(1, uv1.data(), total);
        if (hasColors)
            destination.SetColors32(colors.data(), total);
    }
    if (skin)
    {
        // Must follow the vertices, because a skin whose length differs from the vertex count is
        // refused.
        destination.SetBoneWeights(influences.data(), total);
        destination.SetBindposes(bindPoses.data(), (uint32_t)bindPoses.size());
        destination.SetBoneNameHashes(boneHashes.data(), (uint32_t)boneHashes.size());
        // The root bone is taken from the first input, whether or not that input took part in the
        // merge.
        if (count > 0 && inputs[0].mesh != nullptr)
            destination.SetRootBoneNameHash(inputs[0].mesh->GetRootBoneNameHash());
    }
    return true;
}

uint32_t AppendInstanceTriangles(const CombineInstance& input, bool useStoredOffset, uint32_t& vertexBase,
                                 dynamic_array<uint32_t>& output)
{
    // An invalid input leaves the base alone too, since its vertices are not merged.
    if (!IsValidSubMesh(input))
        return 0;
    // Signed 64-bit arithmetic keeps a negative or oversized sum visible to the range test below.
    const int64_t base = useStoredOffset ? (int64_t)input.vertexOffset : (int64_t)vertexBase;
    // Advances by the mesh's full vertex count, not the sub-mesh's range, because the merge copies
    // whole meshes. It moves on even when the stored offset is used.
    vertexBase += input.mesh->GetVertexCount();
    const size_t first = output.size();
    AppendSubMeshTriangles(*input.mesh, (uint32_t)input.subMeshIndex, output);
    // Raised in 32 bits: an index past the combined vertices is refused when set, never wrapped.
    for (size_t i = first; i < output.size(); ++i)
    {
        // With base 10, index 3 becomes 13. A sum below zero or beyond 32 bits becomes the largest
        // value, which no vertex can have.
        const int64_t value = base + output[i];
        output[i] = value < 0 || value > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)value;
    }
    // A mirroring transform turns every triangle over; reading them backwards turns them back.
    if (Determinant3x3(input.transform) < 0.0f)
        std::reverse(output.begin() + first, output.end());
    return (uint32_t)(output.size() - first);
}

bool CombineMeshIndices(const CombineInstance* inputs, size_t count, Mesh& destination, bool mergeSubMeshes,
                        bool useStoredOffsets)
{
    // The lists grow with the triangles the inputs really give (strips and quads expand).
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // Carried through all the calls below, so each input starts where the previous valid ones
    // ended.
    uint32_t vertexBase = 0;
    bool set = true;
    if (mergeSubMeshes)
    {
        destination.SetSubMeshCount(1);
        for (size_t i = 0; i < count; ++i)
        {
            if (inputs[i].mesh != nullptr)
                AppendInstanceTriangles(inputs[i], useStoredOffsets, vertexBase, triangles);
        }
        return destination.SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kMeshTopologyTriangles);
    }
    // One sub-mesh per input, including null and invalid ones, which get an empty list; sub-mesh i
    // therefore always belongs to input i.
    destination.SetSubMeshCount((uint32_t)count);
    for (size_t i = 0; i < count; ++i)
    {
        // Drops the previous input's triangles, which would otherwise be repeated in this
        // sub-mesh.
        triangles.resize_uninitialized(0);
        if (inputs[i].mesh != nullptr)
            AppendInstanceTriangles(inputs[i], useStoredOffsets, vertexBase, triangles);
        // The call stands left of the && so that it runs even after an earlier failure: one
        // refused sub-mesh does not keep the later ones from being set.
        set = destination.SetIndices(triangles.data(), (uint32_t)triangles.size(), (uint32_t)i, kMeshTopologyTriangles) && set;
    }
    return set;
}

bool CombineMeshes(const CombineInstance* inputs, size_t count, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices)
{
    if (!destination.IsReadable())
    {
        ErrorStringObjectFormat(destination.GetInstanceID(), "Cannot combine into mesh that does not allow access: %s",
                                destination.GetName());
        return false;
    }
    // All inputs are checked before anything is written. Null inputs and bad sub-mesh indices only
    // warn and are skipped later; an unreadable mesh or the destination among the inputs stops the
    // whole combine.
    for (size_t i = 0; i < count; ++i)
    {
        const Mesh* mesh = inputs[i].mesh;
        if (mesh == nullptr)
        {
            WarningStringObjectFormat(destination.GetInstanceID(), "Combine mesh instance %zu is null.", i);
            continue;
        }
        if (!IsValidSubMesh(inputs[i]))
            WarningStringObjectFormat(mesh->GetInstanceID(), "Submesh index %d is invalid for mesh %s.",
                                      inputs[i].subMeshIndex, mesh->GetName());
        if (!mesh->IsReadable())
        {
            ErrorStringObjectFormat(mesh->GetInstanceID(), "Cannot combine mesh that does not allow access: %s",
                                    mesh->GetName());
            return false;
        }
        // The index half reads the inputs after the vertex half has cleared the destination, so a
        // mesh that is both would have lost its source triangles by then.
        if (mesh == &destination)
        {
            ErrorStringObjectFormat(destination.GetInstanceID(),
                                    "Cannot combine into a mesh that is also in the CombineInstances input: %s",
                                    destination.GetName());
            return false;
        }
    }
    if (!CheckCombinedVertexCount(inputs, count, destination))
        return false;
    if (!CombineMeshVertices(inputs, count, destination.GetName(), destination, useMatrices))
        return false;
    // Uses the running vertex base, not the offsets stored in the inputs. A failure here is
    // reported only at the end: by now the destination's vertices are replaced, and its bounds are
    // still brought up to date.
    const bool indicesSet = CombineMeshIndices(inputs, count, destination, mergeSubMeshes, false);
    destination.RecalculateBounds();
    destination.ApplyLayouts();
    return indicesSet;
}
