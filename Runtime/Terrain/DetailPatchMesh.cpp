// Detail patch meshes: every instance of every layer of one patch and draw mode in one mesh.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr uint8_t kDither[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64},  {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
    {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},  {35, 19, 47, 31, 34, 18, 46, 30},
    {11, 59, 7, 55, 10, 58, 6, 54},  {43, 27, 39, 23, 42, 26, 38, 22}};

float DitherOffset(int32_t column, int32_t row)
{
    // The masks repeat the table every 8 cells. Entries run from 1 to 64, so the result runs from
    // 0.0078 to 0.9922, which CellInstances needs to be below 1.
    return ((float)kDither[column & 7][row & 7] - 0.5f) * 0.015625f;
}

// Instances a cell of count c places; never negative.
int64_t CellInstances(int32_t column, int32_t row, int64_t count, float density)
{
    // The offset is added before the cast cuts off the fraction, so a fractional count rounds up
    // in some cells and down in others. With count 3 and density 0.5, cell (0, 0) reaches 1.5078
    // and places 1, while column 0, row 1 reaches 2.258 and places 2. Since the offset stays below
    // 1, density 1 gives exactly count and density 0 gives none.
    return std::max<int64_t>((int64_t)(DitherOffset(column, row) + (float)count * density), 0);
}

// The terrain's object density as used: within 0..1 (NaN as 0), so counts stay finite.
float UsableDensity(float density)
{
    // NaN fails the comparison and takes the 0 branch; std::min alone would pass it on to the
    // integer cast in CellInstances.
    return density > 0.0f ? std::min(density, 1.0f) : 0.0f;
}

ColorRGBA32 InstanceColor(const DetailPrototype& prototype, float noise)
{
    auto channel = [noise](float dry, float healthy) {
        // Noise 0 gives the dry colour and 1 the healthy one; the clamp keeps noise outside that
        // range from overflowing the byte. Dry 0.2 and healthy 0.6 at noise 0.5 give 0.4, stored
        // as 102.
        return (uint8_t)(std::clamp(dry * (1.0f - noise) + healthy * noise, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const ColorRGBAf& d = prototype.dryColor;
    const ColorRGBAf& h = prototype.healthyColor;
    return ColorRGBA32(channel(d.r, h.r), channel(d.g, h.g), channel(d.b, h.b), channel(d.a, h.a));
}

ColorRGBA32 Modulate(const ColorRGBA32& vertex, const ColorRGBA32& instance)
{
    // Adding 1 lets a shift replace a division by 255: an instance value of 255 leaves the vertex
    // value unchanged, 0 gives 0, and 200 with 127 gives 200 * 128 / 256 = 100.
    auto byte = [](uint8_t a, uint8_t b) { return (uint8_t)(((uint32_t)a * ((uint32_t)b + 1u)) >> 8); };
    return ColorRGBA32(byte(vertex.r, instance.r), byte(vertex.g, instance.g), byte(vertex.b, instance.b),
                       byte(vertex.a, instance.a));
}
} // namespace

// The counting and the building pass both choose their layers through this test, so they agree on
// what is drawn. After a non-null result they index numberOfObjects, uvs and colors and divide by
// the vertex count without checks of their own, so each condition here has to hold for them.
const DetailPrototype* DetailDatabase::GetDrawnPrototype(const DetailPatch& patch, size_t position,
                                                         int32_t drawMode) const
{
    if (position >= patch.layerIndices.size() || !HasCountsFor(patch, position))
        return nullptr;
    // Stored layer numbers can outlive the prototype list.
    const size_t layer = patch.layerIndices[position];
    if (layer >= m_DetailPrototypes.size())
        return nullptr;
    const DetailPrototype& prototype = m_DetailPrototypes[layer];
    const size_t count = prototype.vertices.size();
    if (prototype.renderMode != drawMode || count == 0 || count > (size_t)kMaxPatchVertices ||
        prototype.uvs.size() != count || prototype.colors.size() != count || prototype.triangles.empty())
        return nullptr;
    // Corner offsets exist for the four corners of a quad only.
    if (drawMode == kDetailBillboard && count > 4)
        return nullptr;
    // An index past the prototype's vertices would, once the instance's base is added, point into
    // another instance or past the end of the mesh.
    for (uint16_t index : prototype.triangles)
        if (index >= count)
            return nullptr;
    return &prototype;
}

void DetailDatabase::CountPatchVerticesAndIndices(const DetailPatch& patch, int32_t drawMode, float density,
                                                  int32_t& vertexCount, int32_t& indexCount) const
{
    density = UsableDensity(density);
    const int32_t S = m_PatchSamples;
    int64_t V = 0, I = 0;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* prototype = GetDrawnPrototype(patch, k, drawMode);
        if (prototype == nullptr)
            continue;
        const int64_t vpm = (int64_t)prototype->vertices.size(), ipm = (int64_t)prototype->triangles.size();
        // Counts lie layer by layer, S * S bytes each, row j before column l. With S 16, layer
        // position 2, row 3, column 5 is byte 2 * 256 + 3 * 16 + 5 = 565.
        const uint8_t* counts = patch.numberOfObjects.data() + k * (size_t)S * S;
        int64_t total = 0;
        for (int32_t j = 0; j < S; ++j)
            for (int32_t l = 0; l < S; ++l)
                if (const uint8_t c = counts[(size_t)j * S + l])
                    total += CellInstances(l, j, c, density);
        // Only whole instances are admitted: 10 free vertices at 4 per instance leave room for 2.
        // V therefore never passes kMaxPatchVertices, and earlier layers take the room first.
        const int64_t n = std::min<int64_t>(total, (kMaxPatchVertices - V) / vpm);
        V += vpm * n;
        I += ipm * n;
    }
    vertexCount = (int32_t)V;
    indexCount = (int32_t)I;
}

// Gathers the instances in temporary arrays, then copies them into the mesh. The two counts act as
// upper limits and should come from CountPatchVerticesAndIndices for the same patch, mode and
// density; smaller ones leave instances out. A patch out of range returns before the mesh is
// touched.
void DetailDatabase::GeneratePatchMesh(Mesh& mesh, int32_t x, int32_t y, const Vector3f& terrainSize,
                                       int32_t drawMode, float density, int32_t vertexCount, int32_t indexCount) const
{
    density = UsableDensity(density);
    const int32_t S = m_PatchSamples, P = m_PatchCount;
    const size_t patchIndex = (size_t)x + (size_t)y * P;
    if (x < 0 || y < 0 || x >= P || y >= P || patchIndex >= m_Patches.size() || S <= 0)
        return;
    const DetailPatch& patch = m_Patches[patchIndex];
    vertexCount = std::clamp(vertexCount, 0, (int32_t)kMaxPatchVertices);
    indexCount = std::max(indexCount, 0);
    const bool billboard = drawMode == kDetailBillboard;
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    positions.reserve(vertexCount);
    normals.reserve(vertexCount);
    uv0.reserve(vertexCount);
    uv1.reserve(vertexCount);
    colors.reserve(vertexCount);
    if (billboard)
        tangents.reserve(vertexCount);
    indices.reserve(indexCount);

    Heightmap* heightmap = m_Owner != nullptr ? &m_Owner->GetHeightmap() : nullptr;
    // Width of one cell as a fraction of the terrain. With P 16 and S 8 it is 1/128, so patch x 3,
    // column 4 and a draw of 0.5 give u = 3/16 + 4.5/128 = 0.2227, or 222.7 units on a terrain
    // 1000 wide.
    const float cellStep = 1.0f / ((float)P * (float)S);
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* prototype = GetDrawnPrototype(patch, k, drawMode);
        if (prototype == nullptr)
            continue;
        const int32_t vpm = (int32_t)prototype->vertices.size(), ipm = (int32_t)prototype->triangles.size();
        const uint8_t* counts = patch.numberOfObjects.data() + k * (size_t)S * S;
        for (int32_t j = 0; j < S; ++j)
            for (int32_t l = 0; l < S; ++l)
            {
                const int32_t c = counts[(size_t)j * S + l];
                if (c == 0)
                    continue;
                // Reseeded per cell, so a patch never depends on what was built before it.
                Xorshift128 random;
                // The seed uses the layer's position k in the patch, so reordering the layers
                // moves their instances. Density is not part of it: a lower density drops a cell's
                // last instances and leaves the first ones in place. That holds only while each
                // instance takes the same number of draws in the same order.
                random.Seed(((uint32_t)x * (uint32_t)P + (uint32_t)y) * 1013u +
                            (uint32_t)(k * (size_t)S * S + (size_t)j * S + l));
                const int32_t room = std::min(c, (kMaxPatchVertices - (int32_t)positions.size()) / vpm);
                const int64_t n = CellInstances(l, j, room, density);
                for (int64_t instance = 0; instance < n; ++instance)
                {
                    // The arrays are sized by the counting pass: nothing is written past it.
                    if ((int32_t)positions.size() + vpm > vertexCount || (int32_t)indices.size() + ipm > indexCount)
                        break;
                    const float fu = random.DrawFloat();
                    const float fv = random.DrawFloat();
                    const float u = fu * cellStep + (float)l * cellStep + (float)x / (float)P;
                    const float v = fv * cellStep + (float)j * cellStep + (float)y / (float)P;
                    const float height = heightmap != nullptr ? heightmap->GetInterpolatedHeight(u, v) : 0.0f;
                    const Vector3f p(u * terrainSize.x, height, v * terrainSize.z);
                    // One noise value, taken from the place on the terrain, drives colour, width
                    // and height together. The sum and division map -0.69 to 0 and 0.793 to 1.
                    const float noise =
                        (PerlinNoise2D(p.x * prototype->noiseSpread, p.z * prototype->noiseSpread) + 0.69f) / 1.483f;
                    const ColorRGBA32 color = InstanceColor(*prototype, noise);
                    const Vector3f terrainNormal =
                        heightmap != nullptr ? heightmap->GetInterpolatedNormal(u, v) : Vector3f(0.0f, 1.0f, 0.0f);
                    const uint16_t base = (uint16_t)positions.size();
                    if (billboard)
                    {
                        // Half the width, as the corners lie at -w and w; the height is used
                        // whole. minWidth 1 and maxWidth 2 at noise 0.5 give 0.75, a quad 1.5
                        // wide.
                        const float w = ((prototype->maxWidth - prototype->minWidth) * 0.5f) * noise +
                                        prototype->minWidth * 0.5f;
                        const float h = (prototype->maxHeight - prototype->minHeight) * noise + prototype->minHeight;
                        largestHalfWidth = std::max(largestHalfWidth, w);
                        largestHeight = std::max(largestHeight, h);
                        // All vertices of a billboard share the foot position, and the offset to
                        // each corner travels in the tangent. Corner i goes with the prototype's
                        // i-th uv and colour; the prototype's own vertex positions are not used.
                        const Vector4f corners[4] = {Vector4f(-w, 0, 0, 0), Vector4f(-w, h, 0, 0), Vector4f(w, h, 0, 0),
                                                     Vector4f(w, 0, 0, 0)};
                        for (int32_t i = 0; i < vpm; ++i)
                        {
                            positions.push_back(p);
                            normals.push_back(terrainNormal);
                            tangents.push_back(corners[i]);
                        }
                    }
                    else
                    {
                        // A quaternion about the y axis takes the sine and cosine of half the
                        // angle, hence the 0.5. A draw of 0.5 gives y 1 and w 0, half a turn.
                        const float half = random.DrawFloat() * 6.283185f * 0.5f;
                        const Quaternionf rotation(0.0f, std::sin(half), 0.0f, std::cos(half));
                        const float s = prototype->maxWidth * noise + prototype->minWidth * (1.0f - noise);
                        const float t = prototype->maxHeight * noise + prototype->minHeight * (1.0f - noise);
                        Matrix4x4f placement;
                        placement.SetTRS(p, rotation, Vector3f(s, t, s));
                        // Own normals count only when there is one per vertex; otherwise up is
                        // used. Waving meshes ignore both and take the terrain's normal.
                        const bool ownNormals = prototype->normals.size() == (size_t)vpm;
                        for (int32_t i = 0; i < vpm; ++i)
                        {
                            positions.push_back(placement.MultiplyPoint3(prototype->vertices[i]));
                            if (drawMode == kDetailWavingMesh)
                                normals.push_back(terrainNormal);
                            else
                                normals.push_back(RotateVectorByQuat(
                                    rotation, ownNormals ? prototype->normals[i] : Vector3f(0.0f, 1.0f, 0.0f)));
                        }
                    }
                    for (int32_t i = 0; i < vpm; ++i)
                    {
                        uv0.push_back(prototype->uvs[i]);
                        uv1.push_back(Vector2f(u, v));
                        colors.push_back(Modulate(prototype->colors[i], color));
                    }
                    for (uint16_t index : prototype->triangles)
                        indices.push_back((uint16_t)(index + base));
                }
            }
    }

    mesh.Clear(true);
    // The size actually reached, which can be below vertexCount, is the one each channel is copied
    // with.
    const uint32_t count = (uint32_t)positions.size();
    // Every channel laid out once: each writer below would otherwise re-lay out, clear and copy the
    // whole vertex block for the channel it adds.
    uint32_t channels = mesh.GetAvailableChannels() | VertexChannelBit(kVertexChannelVertex) |
                        VertexChannelBit(kVertexChannelNormal) | VertexChannelBit(kVertexChannelColor) |
                        VertexChannelBit(kVertexChannelTexCoord0) | VertexChannelBit(kVertexChannelTexCoord1);
    if (billboard)
        channels |= VertexChannelBit(kVertexChannelTangent);
    mesh.ResizeVertices(count, channels, mesh.GetStreamsLayout(), mesh.GetChannelsLayout());
    mesh.SetVertices(positions.data(), count);
    mesh.SetNormals(normals.data(), count);
    mesh.SetColors32(colors.data(), count);
    mesh.SetUv(0, uv0.data(), count);
    mesh.SetUv(1, uv1.data(), count);
    if (billboard)
        mesh.SetTangents(tangents.data(), count);
    mesh.SetIndicesComplex16(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
    mesh.RecalculateBounds();
    if (billboard)
    {
        // Positions are the quads' feet: the bounds grow by the largest quad.
        const AABB bounds = mesh.GetBounds();
        // Sideways the box grows by the larger of height and half width. Vertically, centre and
        // extent both gain half the height, which raises the top and leaves the bottom in place:
        // feet from 0 to 2 with height 1 give 0 to 3.
        const float reach = std::max(largestHeight, largestHalfWidth);
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        mesh.SetBounds(AABB(Vector3f(c.x, c.y + largestHeight * 0.5f, c.z),
                            Vector3f(e.x + reach, e.y + largestHeight * 0.5f, e.z + reach)));
    }
}

// Returns null when the patch is out of range or draws nothing in this mode, which DetailRenderer
// caches as empty. Otherwise the caller owns the new mesh and has to delete it. The unnamed
// parameter has no effect on the result.
Mesh* DetailDatabase::BuildPatchMesh(int32_t x, int32_t y, const Vector3f& terrainSize, int32_t, int32_t drawMode,
                                     float density) const
{
    const size_t patchIndex = (size_t)x + (size_t)y * m_PatchCount;
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount || patchIndex >= m_Patches.size())
        return nullptr;
    int32_t vertexCount = 0, indexCount = 0;
    CountPatchVerticesAndIndices(m_Patches[patchIndex], drawMode, density, vertexCount, indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
    mesh->Reset();
    mesh->PostLoad(kPostLoadCreated);
    mesh->SetHideFlags(kHideAndDontSave);
    mesh->MarkDynamic();
    GeneratePatchMesh(*mesh, x, y, terrainSize, drawMode, density, vertexCount, indexCount);
    return mesh;
}
