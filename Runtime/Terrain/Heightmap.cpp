/*
 * Keeps terrain heights as 16-bit samples and derives from them world heights and normals, error
 * and min/max data per patch, and a physics height field. Samples are stored with x as the major
 * index, m_Heights[x * m_Height + z], while the blocks callers exchange run along x first, so
 * copying a block transposes it. An edit writes the samples first, because the physics field and
 * the patch data are both read back from them, and notifies the terrain data last. Linked
 * colliders form a ring and are created again once an edit has changed the field.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Far beyond any terrain resolution (4097 x 4097); keeps hostile dimensions from sizing anything.
const int64_t kMaxSamples = int64_t(1) << 24;
// Bounds the shifts below: 12 levels already mean 16 * 4096 + 1 = 65537 samples per side.
const int32_t kMaxLevels = 12;

int32_t LevelsForResolution(int32_t resolution)
{
    // The integer division lets exact sizes map to themselves: 513 / 17 = 30, the first power of
    // two not below it is 32, so 5 levels and 16 * 32 + 1 = 513 samples. A request of 600 gives
    // 35, so 64, 6 levels and 1025 samples.
    const int32_t quotient = resolution / 17;
    int32_t levels = 1;
    while (levels < kMaxLevels && (1 << levels) < quotient)
        ++levels;
    return levels;
}

// Converting an out-of-range float to int is undefined in C++, so large values are pinned to plus
// or minus 1e9 first. The negated test also catches a NaN, which ends at -1e9.
int32_t TruncateToInt(float value)
{
    // Far coordinates clamp to the grid anyway; keep the conversion defined.
    if (!(value > -1.0e9f && value < 1.0e9f))
        return value > 0.0f ? 1000000000 : -1000000000;
    return (int32_t)value;
}

// 0 .. 32766; any value above the range gives the top, a NaN gives 0.
int16_t QuantizeHeight(float value)
{
    // The added 0.5 makes the later truncation round to nearest: 0.5 becomes 16383.5 and is stored
    // as 16383, and 1.0 becomes 32766.5, which the upper limit turns into 32766.
    float f = value * 32766.0f + 0.5f;
    if (f < 0.0f)
        f += -0.99999994f;
    if (f >= 32766.0f)
        return 32766;
    if (f > 0.0f)
        return (int16_t)f;
    return 0;
}

// The material in bits 0..6 and 8..14, bit 7 set.
uint16_t MaterialWord(int32_t material)
{
    // Multiplying by 257 copies the 7-bit index into both bytes, and 128 fills the bit the mask
    // left free. Index 3 gives 771 + 128 = 899 (0x383). Indices above 127 wrap, so 130 is stored
    // as 2.
    return (uint16_t)((material & 0x7F) * 257 + 128);
}
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_TerrainData(owner)
{
    // The head linked to itself is the empty ring; HasColliders and the list walks compare against
    // its address, and linking needs no special case for an empty list.
    m_Colliders.prev = m_Colliders.next = &m_Colliders;
}

Heightmap::~Heightmap()
{
    // A collider still linked would keep a shape over a height field that is going away.
    dynamic_array<Collider*> colliders;
    // The colliders are copied out first because unlinking destroys the only list of them. The
    // height field is released last, after Cleanup has run on each of them.
    for (TerrainColliderLink* link = m_Colliders.next; link != &m_Colliders; link = link->next)
        colliders.push_back(static_cast<Collider*>(link->collider));
    UnlinkColliders();
    for (Collider* collider : colliders)
        collider->Cleanup();
    ReleasePhysicsHeightfield();
}

void Heightmap::UnlinkColliders()
{
    // Reads the first link afresh on each pass, so it relies on Unlink taking that link out of the
    // ring.
    while (HasColliders())
        m_Colliders.next->Unlink();
}

// Arrays and dimensions are reset together so that IsEmpty guards every later sample read. The
// scale, the material, the linked colliders and an existing physics field stay as they are.
void Heightmap::Clear()
{
    m_Heights.clear();
    m_PrecomputedError.clear();
    m_MinMaxPatchHeights.clear();
    m_Width = 0;
    m_Height = 0;
    m_Levels = 0;
}

bool Heightmap::CheckLoadedSamples(const char* assetName)
{
    if (m_Width == 0 && m_Height == 0 && m_Levels == 0 && m_Heights.empty() && m_PrecomputedError.empty() &&
        m_MinMaxPatchHeights.empty())
        return true;
    const char* name = assetName != nullptr ? assetName : "";
    // The level count has to be checked before it is used as a shift count just below.
    if (m_Levels < 1 || m_Levels > kMaxLevels)
    {
        ErrorStringFormat("The terrain data \"%s\" has %d heightmap levels, outside 1 to %d: it is left empty.", name,
                          (int)m_Levels, (int)kMaxLevels);
        Clear();
        return false;
    }
    const int32_t side = 16 * (1 << m_Levels) + 1;
    if (m_Width != side || m_Height != side)
    {
        ErrorStringFormat("The terrain data \"%s\" has a heightmap of %d x %d samples where its %d levels need %d x %d: "
                          "it is left empty.",
                          name, (int)m_Width, (int)m_Height, (int)m_Levels, (int)side, (int)side);
        Clear();
        return false;
    }
    // Computed in 64 bits because 65537 * 65537 no longer fits in 32. With 1 level the expected
    // lengths are 33 * 33 = 1089 samples, 5 errors and 10 min/max values.
    const int64_t samples = (int64_t)side * side;
    const int64_t patches = GetTotalPatchCount(m_Levels);
    if ((int64_t)m_Heights.size() != samples || (int64_t)m_PrecomputedError.size() != patches ||
        (int64_t)m_MinMaxPatchHeights.size() != 2 * patches)
    {
        ErrorStringFormat("The terrain data \"%s\" holds %d height samples, %d patch errors and %d patch heights "
                          "where its size of %d x %d needs %lld, %lld and %lld: it is left empty.",
                          name, (int)m_Heights.size(), (int)m_PrecomputedError.size(),
                          (int)m_MinMaxPatchHeights.size(), (int)m_Width, (int)m_Height, (long long)samples,
                          (long long)patches, (long long)(2 * patches));
        Clear();
        return false;
    }
    return true;
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f((float)(m_Width - 1) * m_Scale.x, m_Scale.y, (float)(m_Height - 1) * m_Scale.z);
}

int32_t Heightmap::GetAdjustedSize(int32_t resolution)
{
    return 16 * (1 << LevelsForResolution(resolution)) + 1;
}

int32_t Heightmap::GetTotalPatchCount(int32_t levels)
{
    // Each level has a quarter of the patches of the one before, ending in a single patch that
    // covers the terrain: 16 + 4 + 1 = 21 for 2 levels.
    int32_t patches = 0;
    for (int32_t level = 0; level <= levels; ++level)
        patches += 1 << (2 * (levels - level));
    return patches;
}

// Patches are numbered finest level first, then by pz, then by px. With 2 levels, patch (1, 1) of
// level 1 is 16 + 1 * 2 + 1 = 19. Coordinates are not checked: px or pz past the level's side
// gives the index of some other patch, and the range tests in the callers only catch indices
// outside the arrays.
int32_t Heightmap::GetPatchIndex(int32_t px, int32_t pz, int32_t level) const
{
    int32_t offset = 0;
    for (int32_t k = 0; k < level; ++k)
        offset += 1 << (2 * (m_Levels - k));
    return offset + pz * (1 << (m_Levels - level)) + px;
}

float Heightmap::GetPatchError(int32_t px, int32_t pz, int32_t level) const
{
    const int32_t index = GetPatchIndex(px, pz, level);
    return index >= 0 && (size_t)index < m_PrecomputedError.size() ? m_PrecomputedError[index] : 0.0f;
}

AABB Heightmap::GetPatchBounds(int32_t px, int32_t pz, int32_t level) const
{
    const int32_t index = GetPatchIndex(px, pz, level);
    float ymin = 0.0f, ymax = 0.0f;
    // Heights are stored as min, max pairs relative to m_Scale.y, hence the factor of two. Without
    // a stored pair the box is flat at height 0 but keeps its x and z extent.
    if (index >= 0 && (size_t)(2 * index + 1) < m_MinMaxPatchHeights.size())
    {
        ymin = m_MinMaxPatchHeights[2 * index] * m_Scale.y;
        ymax = m_MinMaxPatchHeights[2 * index + 1] * m_Scale.y;
    }
    // A patch spans 16 cells of 2^level samples: at level 1, px = 1 runs from sample 32 to sample
    // 64. The box is built from centre and half extents.
    const float x0 = (float)((px << level) * 16) * m_Scale.x;
    const float x1 = (float)(((px + 1) << level) * 16) * m_Scale.x;
    const float z0 = (float)((pz << level) * 16) * m_Scale.z;
    const float z1 = (float)(((pz + 1) << level) * 16) * m_Scale.z;
    return AABB(Vector3f((x0 + x1) / 2.0f, (ymax + ymin) / 2.0f, (z0 + z1) / 2.0f),
                Vector3f((x1 - x0) / 2.0f, (ymax - ymin) / 2.0f, (z1 - z0) / 2.0f));
}

// Needs a heightmap that is not empty: with no samples the upper clamp limit would be -1, below
// the lower one. Callers test IsEmpty first.
float Heightmap::ClampedHeight(int32_t x, int32_t z) const
{
    x = std::clamp(x, 0, m_Width - 1);
    z = std::clamp(z, 0, m_Height - 1);
    return (float)m_Heights[(size_t)x * m_Height + z] * m_Scale.y / 32766.0f;
}

float Heightmap::GetHeight(int32_t x, int32_t z) const
{
    return IsEmpty() ? 0.0f : ClampedHeight(x, z);
}

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    if (IsEmpty())
        return 0.0f;
    // The coordinates address cells, not samples: with 33 samples, u = 0.5 is x = 16. At u = 1 the
    // cell starts on the last sample and its far neighbour is clamped back onto it.
    const float fx = (float)(m_Width - 1) * u;
    const float fz = (float)(m_Height - 1) * v;
    const int32_t ix = TruncateToInt(fx);
    const int32_t iz = TruncateToInt(fz);
    const float tx = fx - (float)ix;
    const float tz = fz - (float)iz;
    const float a = ClampedHeight(ix, iz);
    const float d = ClampedHeight(ix + 1, iz + 1);
    // Picks the triangle that holds the point; both formulas agree on the diagonal. With a = 0, b
    // = 4, d = 6, tx = 0.75 and tz = 0.25 the height is 0 + 4 * 0.75 + 2 * 0.25 = 3.5.
    if (tx > tz)
    {
        const float b = ClampedHeight(ix + 1, iz);
        return a + (b - a) * tx + (d - b) * tz;
    }
    const float c = ClampedHeight(ix, iz + 1);
    return a + (d - c) * tx + (c - a) * tz;
}

void Heightmap::GetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, float* out) const
{
    // The sums are widened so that a large base plus a large size cannot overflow past the test. A
    // null buffer is accepted only for a block without samples. On refusal `out` is left
    // untouched.
    if (xBase < 0 || zBase < 0 || width < 0 || height < 0 || (int64_t)xBase + width > m_Width ||
        (int64_t)zBase + height > m_Height || (out == nullptr && width * height != 0))
    {
        ErrorString("The block of heights lies outside the terrain heightmap.");
        return;
    }
    const float normalize = 1.0f / 32766.0f;
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
            out[(size_t)j * width + i] = (float)m_Heights[(size_t)(xBase + i) * m_Height + (zBase + j)] * normalize;
}

Vector3f Heightmap::GetSampleNormal(int32_t x, int32_t z) const
{
    if (IsEmpty())
        return Vector3f(0.0f, 1.0f, 0.0f);
    auto s = [this](int32_t sx, int32_t sz) { return ClampedHeight(sx, sz); };
    // A 3 x 3 Sobel filter: the weights 1, 2, 1 add up to 4 and the difference spans two cells, so
    // the result is 8 times the slope. That is why the normal below has 8 as its y. A rise of 1
    // per unit of x gives (-8, 8, 0), a 45 degree slope. Neighbours beyond the border repeat the
    // edge sample.
    const float gx = ((s(x + 1, z - 1) + 2.0f * s(x + 1, z) + s(x + 1, z + 1)) -
                      (s(x - 1, z - 1) + 2.0f * s(x - 1, z) + s(x - 1, z + 1))) /
                     m_Scale.x;
    const float gz = ((s(x - 1, z + 1) + 2.0f * s(x, z + 1) + s(x + 1, z + 1)) -
                      (s(x - 1, z - 1) + 2.0f * s(x, z - 1) + s(x + 1, z - 1))) /
                     m_Scale.z;
    return Normalize(Vector3f(-gx, 8.0f, -gz));
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    if (IsEmpty())
        return Vector3f(0.0f, 1.0f, 0.0f);
    const float fx = (float)(m_Width - 1) * u;
    const float fz = (float)(m_Height - 1) * v;
    const int32_t ix = TruncateToInt(fx);
    const int32_t iz = TruncateToInt(fz);
    const float tx = fx - (float)ix;
    const float tz = fz - (float)iz;
    const Vector3f na = GetSampleNormal(ix, iz);
    const Vector3f nb = GetSampleNormal(ix + 1, iz);
    const Vector3f nc = GetSampleNormal(ix, iz + 1);
    const Vector3f nd = GetSampleNormal(ix + 1, iz + 1);
    // Blends the four corner normals bilinearly, unlike the heights, which use two triangles. The
    // blend of differing unit vectors is shorter than 1, so it is normalised again, with a guard
    // against dividing by a zero length.
    const Vector3f r = (na * (1.0f - tx) + nb * tx) * (1.0f - tz) + (nc * (1.0f - tx) + nd * tx) * tz;
    const float length = Magnitude(r);
    return length > 0.0f ? r / length : r;
}

float Heightmap::GetSteepness(float u, float v) const
{
    // Rounding can leave y slightly above 1, where acos would return a NaN.
    const float y = std::clamp(GetInterpolatedNormal(u, v).y, -1.0f, 1.0f);
    return std::acos(y) * 0.5f / 3.1415927f * 360.0f;
}

// Takes every 2^level-th sample, i along x and j along z, without clamping, so the patch must
// exist at that level. The last index of the last patch is exactly m_Width - 1, and neighbouring
// patches share their border samples.
void Heightmap::FillPatchGrid(int32_t px, int32_t pz, int32_t level, float* grid) const
{
    const float toWorld = m_Scale.y / 32766.0f;
    const int32_t stride = 1 << level;
    for (int32_t i = 0; i < 17; ++i)
        for (int32_t j = 0; j < 17; ++j)
        {
            const int32_t x = (16 * px + i) * stride;
            const int32_t z = (16 * pz + j) * stride;
            grid[i * 17 + j] = (float)m_Heights[(size_t)x * m_Height + z] * toWorld;
        }
}

float Heightmap::MeasurePatchError(int32_t px, int32_t pz, int32_t level) const
{
    // At level 0 the 17 x 17 grid is the samples themselves, so there is nothing to measure.
    if (level == 0 || IsEmpty())
        return 0.0f;
    float grid[17 * 17];
    FillPatchGrid(px, pz, level, grid);
    const int32_t stride = 1 << level;
    // Visits each full-resolution sample under the patch, borders included. The cost grows about
    // fourfold per level, and the coarsest patch walks the whole heightmap.
    const int32_t n = 16 * stride + 1;
    const float step = 1.0f / (float)(17 * stride);
    const int32_t x0 = 16 * px * stride;
    const int32_t z0 = 16 * pz * stride;
    float error = 0.0f;
    for (int32_t a = 0; a < n; ++a)
    {
        // Comes to a / stride, the position in grid cells: at level 1, a = 3 is 1.5, halfway
        // between grid points 1 and 2. The last sample lands on grid point 16, so the neighbour
        // index is held at 16 to stay inside the grid.
        const float ga = (float)a * step * 17.0f;
        const int32_t ia = TruncateToInt(ga);
        const float ta = ga - (float)ia;
        const int32_t ia1 = std::min(ia + 1, 16);
        for (int32_t b = 0; b < n; ++b)
        {
            const float gb = (float)b * step * 17.0f;
            const int32_t ib = TruncateToInt(gb);
            const float tb = gb - (float)ib;
            const int32_t ib1 = std::min(ib + 1, 16);
            const float interp = (1.0f - tb) * (grid[ia * 17 + ib] * (1.0f - ta) + grid[ia1 * 17 + ib] * ta) +
                                 tb * (grid[ia * 17 + ib1] * (1.0f - ta) + grid[ia1 * 17 + ib1] * ta);
            const float actual = ClampedHeight(x0 + a, z0 + b);
            error = std::max(error, std::fabs(actual - interp));
        }
    }
    return error;
}

void Heightmap::UpdatePatchMinMax(int32_t px, int32_t pz, int32_t level)
{
    float grid[17 * 17];
    FillPatchGrid(px, pz, level, grid);
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (float h : grid)
    {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // The grid is in world height, so the scale is divided out again; GetPatchBounds multiplies it
    // back in.
    const int32_t index = GetPatchIndex(px, pz, level);
    // A terrain of no height has all its samples at 0.
    m_MinMaxPatchHeights[2 * index] = m_Scale.y != 0.0f ? lo / m_Scale.y : 0.0f;
    m_MinMaxPatchHeights[2 * index + 1] = m_Scale.y != 0.0f ? hi / m_Scale.y : 0.0f;
}

void Heightmap::RecomputePatchData(int32_t xBase, int32_t zBase, int32_t width, int32_t height, bool delay)
{
    if (IsEmpty() || (int64_t)m_PrecomputedError.size() != GetTotalPatchCount(m_Levels))
        return;
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        const int32_t perSide = 1 << (m_Levels - level);
        const int32_t stride = 1 << level;
        for (int32_t pz = 0; pz < perSide; ++pz)
            for (int32_t px = 0; px < perSide; ++px)
            {
                const int32_t x0 = 16 * px * stride;
                const int32_t z0 = 16 * pz * stride;
                // One stride beyond the patch on each side counts as touched.
                if (x0 + 17 * stride < xBase || x0 > xBase + width || z0 + 17 * stride < zBase ||
                    z0 > zBase + height)
                    continue;
                // Infinity marks an error as waiting and needs no separate list. The min/max pair
                // is refreshed even when the error is delayed, so patch bounds follow the edit at
                // once.
                m_PrecomputedError[GetPatchIndex(px, pz, level)] =
                    delay ? std::numeric_limits<float>::infinity() : MeasurePatchError(px, pz, level);
                UpdatePatchMinMax(px, pz, level);
            }
    }
}

void Heightmap::RecomputeInvalidatedPatches(dynamic_array<int32_t>& patches)
{
    patches.clear();
    if (IsEmpty() || (int64_t)m_PrecomputedError.size() != GetTotalPatchCount(m_Levels))
        return;
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        const int32_t perSide = 1 << (m_Levels - level);
        for (int32_t pz = 0; pz < perSide; ++pz)
            for (int32_t px = 0; px < perSide; ++px)
            {
                const int32_t index = GetPatchIndex(px, pz, level);
                // Only patches marked with infinity are measured; finite errors are kept. Calling
                // this again without another delayed edit therefore gives an empty list.
                if (!(m_PrecomputedError[index] >= std::numeric_limits<float>::infinity()))
                    continue;
                m_PrecomputedError[index] = MeasurePatchError(px, pz, level);
                UpdatePatchMinMax(px, pz, level);
                patches.push_back(index);
            }
    }
}

void Heightmap::SetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* values,
                           bool delayLOD)
{
    if (xBase < 0 || zBase < 0 || width < 0 || height < 0 || (int64_t)xBase + width > m_Width ||
        (int64_t)zBase + height > m_Height || (values == nullptr && width * height != 0))
    {
        ErrorString("The block of heights lies outside the terrain heightmap.");
        return;
    }
    for (int32_t i = 0; i < width; ++i)
        for (int32_t j = 0; j < height; ++j)
            m_Heights[(size_t)(xBase + i) * m_Height + (zBase + j)] = QuantizeHeight(values[(size_t)j * width + i]);
    // An edit does not create a physics field, it only updates one that exists. The block is
    // written before the colliders are created again, so they are built over the new heights.
    if (m_PhysicsHeightfield != nullptr)
    {
        UpdatePhysicsBlock(xBase, zBase, width, height);
        RecreateColliders();
    }
    RecomputePatchData(xBase, zBase, width, height, delayLOD);
    // Sent last, when samples, physics and patch data agree; the flag tells users whether patch
    // errors are still pending.
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(delayLOD ? kHeightsChangedLODPending : kHeightsChanged);
}

// Needs an existing height field and a block inside the grid, which SetHeights has checked.
// Physics rows run along x and columns along z, the same order as m_Heights.
void Heightmap::UpdatePhysicsBlock(int32_t xBase, int32_t zBase, int32_t width, int32_t height)
{
    const uint16_t word = MaterialWord(GetPhysicMaterialIndex());
    dynamic_array<NxHeightFieldSample> samples;
    samples.resize_uninitialized((size_t)width * height);
    for (int32_t i = 0; i < width; ++i)
        for (int32_t j = 0; j < height; ++j)
        {
            NxHeightFieldSample& sample = samples[(size_t)i * height + j];
            sample.height = m_Heights[(size_t)(xBase + i) * m_Height + (zBase + j)];
            sample.materialWord = word;
        }
    // The last argument is the size of one row in bytes, at 4 bytes per sample: a block 5 samples
    // deep in z has rows of 20 bytes.
    m_PhysicsHeightfield->modifySamples((uint32_t)xBase, (uint32_t)zBase, (uint32_t)width, (uint32_t)height,
                                        samples.data(), (uint32_t)height * 4);
}

void Heightmap::SetSize(const Vector3f& size)
{
    // The scale is the spacing between samples, so 1000 units over 513 samples give 1000 / 512 =
    // 1.953125. Without at least two samples there is no spacing to divide by, and the size itself
    // is kept.
    m_Scale.x = m_Width > 1 ? size.x / (float)(m_Width - 1) : size.x;
    m_Scale.y = size.y;
    m_Scale.z = m_Height > 1 ? size.z / (float)(m_Height - 1) : size.z;
    // The samples do not change, but patch errors are stored in world height and must be measured
    // again for the new scale.
    RecomputePatchData(0, 0, m_Width, m_Height, false);
    ReloadPhysicsHeightfield();
    RecreateColliders();
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(kHeightsChanged);
}

// Discards the existing heights rather than resampling them. With a spacing of 2, going from 33 to
// 65 samples widens the terrain from 64 to 128 units.
void Heightmap::SetResolution(int32_t resolution)
{
    m_Levels = LevelsForResolution(resolution);
    m_Width = m_Height = 16 * (1 << m_Levels) + 1;
    m_Heights.clear();
    m_PrecomputedError.clear();
    m_MinMaxPatchHeights.clear();
    m_Heights.resize_initialized((size_t)m_Width * m_Height, 0);
    const size_t patches = (size_t)GetTotalPatchCount(m_Levels);
    // Zero errors and zero min/max are already exact for a flat terrain, so nothing has to be
    // measured here.
    m_PrecomputedError.resize_initialized(patches, 0.0f);
    m_MinMaxPatchHeights.resize_initialized(2 * patches, 0.0f);
    ReloadPhysicsHeightfield();
    RecreateColliders();
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(kHeightsChanged);
}

void Heightmap::SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultPhysicMaterial = material;
    // The material index is packed into each physics sample, so a new material means loading the
    // whole field again. Heights stay the same, and the terrain's users are not notified.
    ReloadPhysicsHeightfield();
    RecreateColliders();
}

// Falls back to index 0 when no material is set or it has no valid index yet.
int32_t Heightmap::GetPhysicMaterialIndex() const
{
    PhysicMaterial* material = m_DefaultPhysicMaterial.Get();
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return material->GetMaterialIndex();
}

// The descriptor points into `samples`, so the caller must keep that array alive and unresized
// until the physics library has taken the data. Format, extent, thickness and flags are left to
// the caller.
bool Heightmap::FillHeightfieldDesc(NxHeightFieldDesc& desc, dynamic_array<NxHeightFieldSample>& samples) const
{
    const int64_t count = (int64_t)m_Width * (int64_t)m_Height;
    if (m_Width < 0 || m_Height < 0 || count > kMaxSamples || (int64_t)m_Heights.size() < count)
    {
        ErrorStringFormat("The terrain heightmap holds %d height samples, fewer than its size of %d x %d needs: no "
                          "physics height field is made.",
                          (int)m_Heights.size(), (int)m_Width, (int)m_Height);
        return false;
    }
    const uint16_t word = MaterialWord(GetPhysicMaterialIndex());
    samples.resize_uninitialized((size_t)count);
    for (size_t i = 0; i < (size_t)count; ++i)
    {
        samples[i].height = m_Heights[i];
        samples[i].materialWord = word;
    }
    desc.nbRows = (uint32_t)m_Width;
    desc.nbColumns = (uint32_t)m_Height;
    desc.samples = samples.data();
    desc.samplesByteSize = (uint64_t)count * sizeof(NxHeightFieldSample);
    desc.sampleStride = 4;
    desc.convexEdgeThreshold = 4.0f;
    return true;
}

void Heightmap::CreatePhysicsHeightfield()
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return;
    // An existing field is reloaded in place instead of replaced, so pointers to it stay the same.
    if (m_PhysicsHeightfield != nullptr)
    {
        ReloadPhysicsHeightfield();
        return;
    }
    // An empty heightmap has nothing to collide with.
    if (m_Width < 2 || m_Height < 2)
        return;
    NxHeightFieldDesc desc;
    desc.format = NX_HF_S16_TM;
    desc.verticalExtent = 0.0f;
    desc.thickness = 0.0f;
    desc.flags = 0;
    dynamic_array<NxHeightFieldSample> samples;
    if (!FillHeightfieldDesc(desc, samples))
        return;
    m_PhysicsHeightfield = reinterpret_cast<NxHeightField*>(physics->CreateHeightField(&desc));
}

void Heightmap::ReloadPhysicsHeightfield()
{
    if (m_PhysicsHeightfield == nullptr)
        return;
    NxHeightFieldDesc desc;
    desc.format = NX_HF_S16_TM;
    dynamic_array<NxHeightFieldSample> samples;
    // If the descriptor cannot be filled, the field keeps its previous contents.
    if (FillHeightfieldDesc(desc, samples))
        m_PhysicsHeightfield->loadFromDesc(desc);
}

// Does not touch the linked colliders; the destructor cleans them up before calling this. The
// pointer is cleared even when the physics module is gone, so a later request can create a new
// field.
void Heightmap::ReleasePhysicsHeightfield()
{
    if (m_PhysicsHeightfield == nullptr)
        return;
    if (PhysicsModuleInterface* physics = GetPhysicsModuleInterface())
        physics->ReleaseHeightField(reinterpret_cast<PhysicsModuleInterface::Handle>(m_PhysicsHeightfield));
    m_PhysicsHeightfield = nullptr;
}

NxHeightField* Heightmap::GetPhysicsHeightfield()
{
    // The result can still be null, in which case the next call tries again.
    if (m_PhysicsHeightfield == nullptr)
        CreatePhysicsHeightfield();
    return m_PhysicsHeightfield;
}

void Heightmap::RefreshPhysics()
{
    CreatePhysicsHeightfield();
    RecreateColliders();
}

void Heightmap::RecreateColliders()
{
    // Each creation unlinks its collider and links it again at the end: walk a copy.
    dynamic_array<Collider*> colliders;
    for (TerrainColliderLink* link = m_Colliders.next; link != &m_Colliders; link = link->next)
        colliders.push_back(static_cast<Collider*>(link->collider));
    for (Collider* collider : colliders)
        collider->Create(nullptr);
}

void Heightmap::LinkCollider(TerrainColliderLink& link)
{
    // The last entry is already where linking would put it.
    if (m_Colliders.prev == &link)
        return;
    link.Unlink();
    link.prev = m_Colliders.prev;
    link.next = &m_Colliders;
    // The old last entry must be reached through m_Colliders.prev before the next line overwrites
    // it. In a ring A, B, C, linking A again gives B, C, A.
    m_Colliders.prev->next = &link;
    m_Colliders.prev = &link;
}
