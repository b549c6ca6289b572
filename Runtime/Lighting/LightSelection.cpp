/*
 * Decides per visible object which lights reach it and how, and later loads that choice into the
 * device's built-in shader values. Selection sorts an object's culled light indices by importance,
 * shares them out between a main light, pixel lights, vertex lights and spherical harmonics, and
 * appends the result to a byte buffer. The setup functions read such a block back and set vectors,
 * matrices and keywords for drawing. Blocks hold pointers to ActiveLight records, so the records
 * must stay in place until the blocks have been used. The render loop reaches all of this through
 * the hook table filled at the end.
 */
#include "Runtime/Lighting/LightSelection.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

namespace
{
// The keyword index is looked up on the first call and kept in the static for later ones.
int32_t VertexLightOnKeyword()
{
    static const int32_t keyword = GetShaderKeywordIndex("VERTEXLIGHT_ON");
    return keyword;
}

// Unknown names and numbers outside the table both become -1, which SetVector ignores; a number
// that gets through can index values.vectors directly. The name table is initialized first because
// the lookup depends on it.
int VectorNumber(const char* name)
{
    InitializeBuiltinShaderParamNames();
    int number = -1;
    return IsBuiltinVectorParam(name, number) && number >= 0 && number < kBuiltinVectorCount ? number : -1;
}

int MatrixNumber(const char* name)
{
    InitializeBuiltinShaderParamNames();
    int number = -1;
    return IsBuiltinMatrixParam(name, number) && number >= 0 && number < kBuiltinMatrixCount ? number : -1;
}

// Slot numbers of the built-in parameters written here, resolved by name once so that per-object
// setup does no string lookups. Any of them may be -1.
struct BuiltinNumbers
{
    // Places 0..2 take the constant and linear terms of red, green and blue, 3..5 four of the
    // quadratic terms per channel, and 6 the last quadratic term of all three channels.
    int sh[7];
    int posX, posY, posZ, atten;
    int colors[4];
    int lightPos, lightColor, lightMatrix;
    BuiltinNumbers()
    {
        static const char* const kSH[7] = {"kavra_SHAr", "kavra_SHAg", "kavra_SHAb", "kavra_SHBr",
                                           "kavra_SHBg", "kavra_SHBb", "kavra_SHC"};
        for (int i = 0; i < 7; ++i)
            sh[i] = VectorNumber(kSH[i]);
        posX = VectorNumber("kavra_4LightPosX0");
        posY = VectorNumber("kavra_4LightPosY0");
        posZ = VectorNumber("kavra_4LightPosZ0");
        atten = VectorNumber("kavra_4LightAtten0");
        static const char* const kColors[4] = {"kavra_LightColor0", "kavra_LightColor1", "kavra_LightColor2",
                                               "kavra_LightColor3"};
        for (int i = 0; i < 4; ++i)
            colors[i] = VectorNumber(kColors[i]);
        lightPos = VectorNumber("_WorldSpaceLightPos0");
        lightColor = VectorNumber("_LightColor0");
        lightMatrix = MatrixNumber("_LightMatrix0");
    }
};

// Built on first use rather than at static initialization, so the parameter names are not looked
// up before the program's own startup has begun.
const BuiltinNumbers& Numbers()
{
    static const BuiltinNumbers numbers;
    return numbers;
}

void SetVector(BuiltinShaderValues& values, int number, const Vector4f& v)
{
    // A parameter without a slot is skipped; without this test -1 would write in front of the
    // array.
    if (number >= 0)
        values.vectors[number] = v;
}

float Clamp01(float v)
{
    // Both comparisons are false for NaN, so NaN comes back unchanged.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

int32_t FixedFunctionLightLimit()
{
    // A negative limit from the caps counts as 0, and a large one is cut to
    // kMaxSupportedVertexLights.
    return std::min<int32_t>(kMaxSupportedVertexLights, std::max(0, GetGraphicsCaps().lightCountLimit));
}

// Importances are finite or -inf here.
bool ByImportance(const LightSortRecord& a, const LightSortRecord& b)
{
    // Descending, and strict as std::sort requires: equal records compare false both ways. A NaN
    // would break that ordering, which is why ImportanceAt replaces it beforehand.
    return a.importance > b.importance;
}

ColorRGBAf LightColorForPass(const Light& light)
{
    return GammaToLinearIfLinearSpace(light.GetColor());
}

// The loop's buffer grows by doubling: one block per object must not mean one allocation.
template<class T>
void Append(dynamic_array<uint8_t>& buffer, const T* data, size_t count)
{
    // The offset is taken before the resize, as it is where the new bytes go. With capacity 100
    // and 120 bytes needed the buffer grows to 200. Growing can move the storage, so pointers into
    // the buffer do not survive a call. The bytes are copied raw, which suits plain data and
    // pointers only.
    const size_t offset = buffer.size();
    const size_t needed = offset + sizeof(T) * count;
    if (needed > buffer.capacity())
        buffer.reserve(std::max(needed, (size_t)buffer.capacity() * 2));
    buffer.resize_uninitialized(needed);
    memcpy(buffer.data() + offset, data, sizeof(T) * count);
}

// Small lists live on the stack; longer ones take temporary memory.
constexpr int32_t kStackLights = 16;

// Room for count elements, on the stack up to 16 and from temporary memory above that. Elements
// are not constructed in the heap case, so T must be plain data that is written before it is read.
template<class T>
struct Scratch
{
    T stack[kStackLights];
    T* heap = nullptr;
    T* data;
    explicit Scratch(int32_t count)
    {
        data = stack;
        if (count > kStackLights)
        {
            heap = static_cast<T*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(T) * (size_t)count, alignof(T)));
            data = heap;
        }
    }
    ~Scratch()
    {
        if (heap != nullptr)
            KAVRA_FREE(kMemTempAlloc, heap);
    }
    // Copying is forbidden because data may point into the object's own stack array, and a second
    // owner would free heap twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};
// Scalar form of the importance; ImportancesOfFour must be kept in step with it. An attenuated
// light falls off with squared distance: with importanceRange2 100 and a distance of 2 the factor
// is 100 / (100 + 25 * 4) = 0.5, so a base of 2 gives 1 before the bias.
inline float ImportanceAt(const ActiveLight& record, const Vector3f& position)
{
    float importance = record.importanceBase;
    if (record.importanceAttenuated)
    {
        const float range2 = record.importanceRange2;
        importance *= range2 / (range2 + 25.0f * SqrMagnitude(position - record.importancePosition));
    }
    // The bias is added after the falloff, so distance does not weaken it.
    importance += record.importanceBias;
    // NaN (a damaged colour or intensity) is not more important than anything: the lowest.
    if (!IsMoreImportant(importance, -FLT_MAX))
        importance = -FLT_MAX;
    return importance;
}

// Up to eight lights are sorted by a fixed network of compare-exchanges on 64-bit keys: the
// insertion sort's branches mispredicted on nearly every object. A key is the importance as an
// ordered integer above the complement of its position, so equal importances keep their order as
// in a stable sort; empty places are 0, below every key.
constexpr int32_t kNetworkLights = 8;

// Row one is the position followed by importanceRange2; row two is base, bias, the two flag bytes
// and whatever fills the 16 bytes. Moving one of these fields would feed wrong values to the
// lanes, and the last condition keeps the second load inside the record.
static_assert(offsetof(ActiveLight, importanceRange2) == offsetof(ActiveLight, importancePosition) + 12 &&
                  offsetof(ActiveLight, importanceBias) == offsetof(ActiveLight, importanceBase) + 4 &&
                  offsetof(ActiveLight, importanceAttenuated) == offsetof(ActiveLight, importanceBase) + 8 &&
                  offsetof(ActiveLight, offScreenGroup) == offsetof(ActiveLight, importanceBase) + 9 &&
                  offsetof(ActiveLight, importanceBase) + 16 <= sizeof(ActiveLight),
              "the importance terms are read as two 16-byte rows");

// ImportanceAt for four records, the same operations in the same order, so the values are the
// same to the bit. Each record's terms are two rows, transposed into lanes.
inline __m128 ImportancesOfFour(const ActiveLight* r0, const ActiveLight* r1, const ActiveLight* r2,
                                const ActiveLight* r3, __m128 px, __m128 py, __m128 pz, int* offScreen = nullptr)
{
    // Until the transpose each of these holds one record's whole row, whatever its name says;
    // afterwards x holds the four x values, and so on. The loads are unaligned because the fields
    // need not start on a 16-byte boundary.
    __m128 x = _mm_loadu_ps(&r0->importancePosition.x);
    __m128 y = _mm_loadu_ps(&r1->importancePosition.x);
    __m128 z = _mm_loadu_ps(&r2->importancePosition.x);
    __m128 range2 = _mm_loadu_ps(&r3->importancePosition.x);
    _MM_TRANSPOSE4_PS(x, y, z, range2);
    const __m128 b0 = _mm_loadu_ps(&r0->importanceBase);
    const __m128 b1 = _mm_loadu_ps(&r1->importanceBase);
    const __m128 b2 = _mm_loadu_ps(&r2->importanceBase);
    const __m128 b3 = _mm_loadu_ps(&r3->importanceBase);
    // The low unpack gives base0, base1, bias0, bias1 for the first pair, and the moves below join
    // the halves of both pairs into four bases and four biases. The high unpack does the same for
    // the word holding the flags.
    const __m128 low01 = _mm_unpacklo_ps(b0, b1), low23 = _mm_unpacklo_ps(b2, b3);
    const __m128 high01 = _mm_unpackhi_ps(b0, b1), high23 = _mm_unpackhi_ps(b2, b3);
    const __m128 base = _mm_movelh_ps(low01, low23);
    const __m128 bias = _mm_movehl_ps(low23, low01);
    // The flag is the low byte of the third word; the bytes after it are other fields.
    const __m128i flags = _mm_castps_si128(_mm_movelh_ps(high01, high23));
    const __m128i flag = _mm_and_si128(flags, _mm_set1_epi32(0xFF));
    // The off-screen group flag is the byte after it: one bit per record.
    if (offScreen != nullptr)
        *offScreen = _mm_movemask_ps(_mm_castsi128_ps(_mm_xor_si128(
            _mm_cmpeq_epi32(_mm_and_si128(flags, _mm_set1_epi32(0xFF00)), _mm_setzero_si128()), _mm_set1_epi32(-1))));
    // All ones in the lanes whose flag byte is not zero, ready for the bitwise selection below.
    const __m128 mask = _mm_castsi128_ps(_mm_xor_si128(_mm_cmpeq_epi32(flag, _mm_setzero_si128()), _mm_set1_epi32(-1)));

    const __m128 dx = _mm_sub_ps(px, x);
    const __m128 dy = _mm_sub_ps(py, y);
    const __m128 dz = _mm_sub_ps(pz, z);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    // Computed for unattenuated records too, where a zero range at zero distance gives 0 / 0. That
    // NaN does no harm because the mask takes the plain base in such lanes.
    const __m128 falloff = _mm_div_ps(range2, _mm_add_ps(range2, _mm_mul_ps(_mm_set1_ps(25.0f), d2)));
    __m128 importance = _mm_or_ps(_mm_and_ps(mask, _mm_mul_ps(base, falloff)), _mm_andnot_ps(mask, base));
    // The constant must stay the second operand of the maximum that follows: _mm_max_ps returns
    // its second operand when either one is NaN, so swapping them would let NaN through into the
    // keys.
    importance = _mm_add_ps(importance, bias);
    // NaN, and anything not above the lowest finite value, become the lowest.
    return _mm_max_ps(importance, _mm_set1_ps(-FLT_MAX));
}

// Keys of four importances at positions first..first + 3, 0 from position count on; two keys to a
// register, taken out with moves rather than through memory.
struct FourKeys
{
    // low holds the keys of positions first and first + 1, high those of first + 2 and first + 3.
    __m128i low, high;
};

inline FourKeys KeysOfFour(__m128 importances, int32_t first, int32_t count)
{
    // -0 and +0 are equal importances: one key for both.
    const __m128i bits = _mm_castps_si128(_mm_add_ps(importances, _mm_setzero_ps()));
    // Makes float bits sort as unsigned integers: a positive value gets its top bit set, a
    // negative one has all bits inverted. So 1.0 (0x3F800000) becomes 0xBF800000, 0 becomes
    // 0x80000000 and -1.0 (0xBF800000) becomes 0x407FFFFF, in the right order.
    const __m128i flip = _mm_or_si128(_mm_srai_epi32(bits, 31), _mm_set1_epi32((int32_t)0x80000000u));
    const __m128i places = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i used = _mm_cmplt_epi32(places, _mm_set1_epi32(count));
    const __m128i ordered = _mm_and_si128(_mm_xor_si128(bits, flip), used);
    // Position 0 gives 0xFFFFFFFF and position 1 gives 0xFFFFFFFE, so among equal importances the
    // earlier record has the larger key. It also means that a used key is never 0.
    const __m128i complement = _mm_and_si128(_mm_xor_si128(places, _mm_set1_epi32(-1)), used);
    // The first argument lands in the lower 32 bits of each key, so importance decides and
    // position only breaks ties.
    return FourKeys{_mm_unpacklo_epi32(complement, ordered), _mm_unpackhi_epi32(complement, ordered)};
}

inline uint64_t LowKey(__m128i pair)
{
    return (uint64_t)_mm_cvtsi128_si64(pair);
}

inline uint64_t HighKey(__m128i pair)
{
    // The upper half is moved down first, because the extraction reads only the low 64 bits.
    return (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(pair, pair));
}

// Leaves the larger key in a, which makes the network sort in descending order. Both results are
// plain selections, so no branch depends on the data.
inline void CompareExchange(uint64_t& a, uint64_t& b)
{
    const uint64_t high = a > b ? a : b;
    const uint64_t low = a > b ? b : a;
    a = high;
    b = low;
}

// One to eight records: importances four at a time (places past count repeat the first record
// and are left out of the keys), then the network. With stopAtOffScreen only the records before
// the first one made in an off-screen group are sorted; answers how many were.
int32_t SortByNetwork(const ActiveLight* records, const int32_t* indices, int32_t count, const Vector3f& position,
                      bool stopAtOffScreen, LightSortRecord* out)
{
    const __m128 px = _mm_set1_ps(position.x), py = _mm_set1_ps(position.y), pz = _mm_set1_ps(position.z);
    // Positions past the end fall back to the first record, so the loads below read real records.
    // This needs count to be at least 1.
    const auto at = [&](int32_t k) { return &records[indices[k < count ? k : 0]]; };
    alignas(16) float importances[kNetworkLights];
    int offLow = 0, offHigh = 0;
    // With four records or fewer the second half merely repeats the first; its positions start at
    // 4, so KeysOfFour turns all of its keys into 0.
    const __m128 low = ImportancesOfFour(at(0), at(1), at(2), at(3), px, py, pz, &offLow);
    __m128 high = low;
    if (count > 4)
        high = ImportancesOfFour(at(4), at(5), at(6), at(7), px, py, pz, &offHigh);
    // Finds the lowest set bit, with bit count as a stop when no record is flagged. For five
    // records with record 3 flagged, 0b001000 | 0b100000 gives 3; with none flagged it gives 5.
    // Padding repeats record 0, so it can only set bits when bit 0 is already set, and the result
    // is then 0.
    if (stopAtOffScreen)
        count = std::countr_zero((unsigned)(offLow | (offHigh << 4) | (1 << count)));
    // Kept in the original positions, since the keys carry the importance only in altered form and
    // the output needs the float.
    _mm_store_ps(importances, low);
    _mm_store_ps(importances + 4, high);
    const FourKeys first = KeysOfFour(low, 0, count);
    const FourKeys second = KeysOfFour(high, 4, count);
    uint64_t k0 = LowKey(first.low), k1 = HighKey(first.low), k2 = LowKey(first.high), k3 = HighKey(first.high);
    uint64_t k4 = LowKey(second.low), k5 = HighKey(second.low), k6 = LowKey(second.high), k7 = HighKey(second.high);
    // The network's 19 exchanges. Consecutive pairs that share no key may trade places, but
    // dropping one or moving it past another that uses the same key can leave some inputs
    // unsorted.
    CompareExchange(k0, k2);
    CompareExchange(k1, k3);
    CompareExchange(k4, k6);
    CompareExchange(k5, k7);
    CompareExchange(k0, k4);
    CompareExchange(k1, k5);
    CompareExchange(k2, k6);
    CompareExchange(k3, k7);
    CompareExchange(k0, k1);
    CompareExchange(k2, k3);
    CompareExchange(k4, k5);
    CompareExchange(k6, k7);
    CompareExchange(k2, k4);
    CompareExchange(k3, k5);
    CompareExchange(k1, k4);
    CompareExchange(k3, k6);
    CompareExchange(k1, k2);
    CompareExchange(k3, k4);
    CompareExchange(k5, k6);
    const uint64_t sorted[kNetworkLights] = {k0, k1, k2, k3, k4, k5, k6, k7};
    // Unused keys are 0 and have sunk to the end, so the first count places are exactly the real
    // records.
    for (int32_t k = 0; k < count; ++k)
    {
        // Undoes the complement in the low half to get the position back: 0xFFFFFFFD becomes 2.
        const int32_t from = (int32_t)~(uint32_t)sorted[k];
        out[k] = LightSortRecord{indices[from], importances[from]};
    }
    return count;
}

// ImportanceAt for count records, four at a time and the rest one by one.
void ImportancesAt(const ActiveLight* records, const int32_t* indices, int32_t count, const Vector3f& position,
                   float* out)
{
    const __m128 px = _mm_set1_ps(position.x), py = _mm_set1_ps(position.y), pz = _mm_set1_ps(position.z);
    int32_t k = 0;
    // Eleven lights take two rounds of four and three scalar steps; both forms give the same bits,
    // so it does not matter which one handles a light.
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(out + k, ImportancesOfFour(&records[indices[k]], &records[indices[k + 1]], &records[indices[k + 2]],
                                                 &records[indices[k + 3]], px, py, pz));
    for (; k < count; ++k)
        out[k] = ImportanceAt(records[indices[k]], position);
}
} // namespace

// Writes count records to out, most important first, choosing the method by length: the network up
// to 8, insertion sort up to 16, std::sort beyond. out must have room for count records and must
// not overlap the indices.
void SortLightsByImportance(const int32_t* indices, int32_t count, const ActiveLights& lights,
                            const Vector3f& position, LightSortRecord* out)
{
    const ActiveLight* records = lights.lights.data();
    if (count > kStackLights)
    {
        for (int32_t k = 0; k < count; ++k)
            out[k] = LightSortRecord{indices[k], ImportanceAt(records[indices[k]], position)};
        // std::sort promises no order among equal importances, unlike the two shorter paths.
        std::sort(out, out + count, ByImportance);
        return;
    }
    // Has to come before the network, which reads the first record unconditionally.
    if (count <= 0)
        return;
    if (count <= kNetworkLights)
    {
        SortByNetwork(records, indices, count, position, false, out);
        return;
    }
    // All importances first, four to a division.
    float importances[kStackLights];
    ImportancesAt(records, indices, count, position, importances);
    for (int32_t k = 0; k < count; ++k)
    {
        const LightSortRecord r{indices[k], importances[k]};
        int32_t j = k - 1;
        // The comparison is strict, so a record stops behind an equal one and ties keep their
        // input order.
        while (j >= 0 && r.importance > out[j].importance)
        {
            out[j + 1] = out[j];
            --j;
        }
        out[j + 1] = r;
    }
}

// Adds one light to an object's coefficients as if it shone from a single direction onto the whole
// object. It accumulates, so sh must already hold valid values; weight scales the contribution,
// letting a partly faded light be added in part.
void AddLightToSH(const Light& light, const VisibleNode& node, float weight, float sh[27])
{
    const Vector3f centre = node.worldAABB.GetCenter();
    Vector3f d;
    const ColorRGBAf color = LightColorForPass(light);
    float scale;
    if (light.GetType() == kLightDirectional)
    {
        // d points from the object towards the light, hence the negated light direction.
        d = -light.GetWorldDirection();
        scale = light.GetIntensity();
    }
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - centre;
        const float length = Magnitude(toLight);
        // A light practically at the centre has no usable direction. With d zero only basis 0 and
        // the constant part of basis 6 remain, and the division by a tiny length is avoided.
        d = length > 0.00001f ? toLight / length : Vector3f::zero;
        const float inverseScale = node.inverseScale != 0.0f ? node.inverseScale : 1.0f;
        // Squared half-diagonal of the object's local box, brought to world size by dividing by
        // the inverse scale; an inverse scale of 0 was replaced by 1 to keep the division valid.
        const float e2 = SqrMagnitude(node.localAABB.GetExtent() / inverseScale);
        const float range2 = light.GetRange() * light.GetRange();
        // An object larger than the light's range gets less of it: with range 5 and e2 = 100 the
        // intensity is multiplied by 25 / 100 = 0.25.
        const float intensity = e2 > range2 ? light.GetIntensity() * range2 / e2 : light.GetIntensity();
        // The distance used is never below the object's own half-diagonal, so a light close to or
        // inside the box does not light the whole object at its peak strength.
        scale = intensity * light.AttenuationForSqrDistance(std::max(e2, SqrMagnitude(toLight)));
    }
    scale *= 2.0f * weight * 2.9567931f;
    const float c[3] = {color.r * scale, color.g * scale, color.b * scale};
    // Order and signs must match SetSHConstants and the baked probe sets, which are added to the
    // same array. For a light straight above, d.y = 1 makes basis 1 negative, and the negative
    // factor in SetSHConstants turns it back into a positive y term.
    const float basis[9] = {0.2820948f,
                            -0.48860252f * d.y,
                            0.48860252f * d.z,
                            -0.48860252f * d.x,
                            1.0925485f * d.x * d.y,
                            -1.0925485f * d.y * d.z,
                            0.94617468f * (d.z * d.z - 0.33333334f),
                            -1.0925485f * d.x * d.z,
                            0.54627424f * (d.x * d.x - d.y * d.y)};
    for (int k = 0; k < 9; ++k)
        for (int ch = 0; ch < 3; ++ch)
            sh[3 * k + ch] += basis[k] * c[ch];
}

// Appends one ForwardLightsBlock followed by its pixel light pointers and then its vertex light
// pointers. Lights are handed out from most to least important, so the limits cut off the weakest.
// The choice is finished before fades are worked out, because a fade compares a light with its
// neighbours in the sorted list.
void SelectForwardLights(dynamic_array<uint8_t>& buffer, const int32_t* indices, int32_t count,
                         const ActiveLights& lights, const VisibleNode& node, bool lightmapped, bool dualLightmaps,
                         bool vertexLitPass, int32_t pixelLightCount, bool noAdditivePass, const ColorRGBAf& ambient)
{
    RendererBase* base = node.renderer;
    // Intermediate renderers are not Renderer objects, so the cast is made only for the others.
    // Without a Renderer the object counts as layer 0 and gets no probes.
    Renderer* renderer =
        base != nullptr && base->GetRendererType() != kRendererIntermediate ? static_cast<Renderer*>(base) : nullptr;
    const uint32_t layer = renderer != nullptr ? (uint32_t)renderer->GetLayer() : 0u;
    // Shifting a 32-bit value by 32 or more is undefined, so such a layer yields 0, a bit that
    // matches no culling mask.
    const uint32_t layerBit = layer < 32 ? 1u << layer : 0u;
    const LightProbes* probes = renderer != nullptr && renderer->GetUseLightProbes() ? GetLightProbes() : nullptr;
    // The walk through the probes needs at least one cell.
    if (probes != nullptr && probes->GetTetrahedraCount() < 1)
        probes = nullptr;
    const bool probesReplaceAuto = probes != nullptr && !dualLightmaps;

    // Off-screen group lights come last and are left out, except in the vertex-lit pass. Up to
    // eight lights are found and sorted in one go.
    Scratch<LightSortRecord> sortScratch(count);
    LightSortRecord* sorted = sortScratch.data;
    int32_t n = count;
    if (!vertexLitPass && count > 0 && count <= kNetworkLights)
        n = SortByNetwork(lights.lights.data(), indices, count, node.worldAABB.GetCenter(), true, sorted);
    else
    {
        // Only the lights before the first off-screen one are sorted, the same cut SortByNetwork
        // makes through its bit scan.
        if (!vertexLitPass)
            for (n = 0; n < count && !lights.lights[(size_t)indices[n]].offScreenGroup; ++n)
            {
            }
        SortLightsByImportance(indices, n, lights, node.worldAABB.GetCenter(), sorted);
    }

    const ActiveLight* records = lights.lights.data();
    // In this pass the block carries nothing but vertex lights: no main light, no pixel lights and
    // zero coefficients. The memset also clears the padding.
    if (vertexLitPass)
    {
        ForwardLightsBlock block;
        memset(&block, 0, sizeof(block));
        block.lastAdditionalLightFade = 1.0f;
        block.lastVertexLightFade = 1.0f;
        block.vertexLightCount = std::min(std::min(n, (int32_t)kMaxSupportedVertexLights), FixedFunctionLightLimit());
        Append(buffer, &block, 1);
        for (int32_t k = 0; k < block.vertexLightCount; ++k)
        {
            const ActiveLight* light = &records[sorted[k].index];
            Append(buffer, &light, 1);
        }
        return;
    }

    // The block is built in place: room for the header, every light as a pixel light and the
    // vertex lights after them (the faded pixel light can be both), grown once.
    const size_t offset = buffer.size();
    // At most n pixel lights plus the four vertex places copied at the end, so n + 4 pointers are
    // written and one is spare. For n = 3 that is room for 8 pointers.
    const size_t most = sizeof(ForwardLightsBlock) + sizeof(const ActiveLight*) * ((size_t)n + 5);
    if (offset + most > buffer.capacity())
        buffer.reserve(std::max(offset + most, (size_t)buffer.capacity() * 2));
    // If the buffer did not grow, the function leaves without appending a block.
    if (offset + most > buffer.capacity())
        return;
    // Writing happens beyond the buffer's current size but within its capacity; the size is raised
    // in the last line. Nothing in between may append to or reallocate this buffer.
    uint8_t* const out = buffer.data() + offset;
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(out);
    // Cleared with vector stores: the compiler's own clearing of the block was a string store, slow
    // to start for once per object. The empty asm hides the zero, so the stores are not merged back
    // into that string store.
    __m128 zero = _mm_setzero_ps();
    __asm__("" : "+x"(zero));
    for (int i = 0; i < 24; i += 4)
        _mm_storeu_ps(block.shCoefficients + i, zero);
    // The last three and the padding before the pointer: the block is read out whole.
    memset(block.shCoefficients + 24, 0, offsetof(ForwardLightsBlock, mainLight) - 24 * sizeof(float));
    block.lastAdditionalLightFade = 1.0f;
    block.lastVertexLightFade = 1.0f;

    // Record 0 is the main light when it is the camera's main light and reaches this object.
    const ActiveLight* main = nullptr;
    if (lights.hasMainLight && n > 0 && indices[0] == 0)
    {
        const ActiveLight& first = records[0];
        // Record 0 is turned down when its mask excludes the object's layer, when it has a cookie,
        // or when probes already stand in for its automatic lightmapping. The loop below may then
        // choose another directional light.
        if ((first.cullingMask & layerBit) != 0 && !first.hasCookie &&
            !(probesReplaceAuto && first.lightmapping == kLightmappingAuto))
            main = &first;
    }

    // Cancels the factor SetSHConstants applies to basis 0: 3.5449078 * 0.28209478 is 1, so the
    // ambient colour arrives unchanged in the constant term.
    const float ambientScale = 3.5449078f;
    block.shCoefficients[0] = ambient.r * ambientScale;
    block.shCoefficients[1] = ambient.g * ambientScale;
    block.shCoefficients[2] = ambient.b * ambientScale;

    // Pixel lights go straight to their place after the header; vertex lights follow them once
    // their count is known.
    const ActiveLight** pixel = reinterpret_cast<const ActiveLight**>(out + sizeof(ForwardLightsBlock));
    // Four usable places and a fifth that catches what is pushed out when a fading pixel light is
    // put in front.
    const ActiveLight* vertex[5] = {};
    Scratch<const ActiveLight*> shScratch(n);
    const ActiveLight** sh = shScratch.data;
    int32_t pixelCount = 0, vertexCount = 0, shCount = 0;
    // A position in sorted, not in the pixel list, because the fade looks at the neighbours in
    // importance.
    int32_t lastAutoPixel = -1;

    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t index = sorted[k].index;
        const ActiveLight& record = records[index];
        const int32_t mode = record.renderMode;
        // On a lightmapped object a realtime-only light is not taken as the main light by the
        // tests below, but goes on to the pixel light choice.
        const bool realtimeOnly = lightmapped && record.lightmapping == kLightmappingRealtimeOnly;
        // Only record 0 that really is the main light is passed over; when another directional light
        // took the main light first, record 0 is an ordinary light.
        if (main == &records[0] && index == 0 && !realtimeOnly)
            continue;
        // As the list is sorted, this takes the most important directional light that qualifies;
        // once main is set, later ones are shared out like other lights.
        if (main == nullptr && mode != kLightRenderModeNotImportant && record.type == kLightDirectional &&
            !realtimeOnly && !record.hasCookie)
        {
            main = &record;
            continue;
        }
        // Important lights become pixel lights even above the limit, others only while there is
        // room. With a limit of 2, the order auto, auto, important gives three pixel lights, while
        // a third auto light moves on.
        if (mode == kLightRenderModeImportant || (mode != kLightRenderModeNotImportant && pixelCount < pixelLightCount))
        {
            // Without additive passes no pixel light can be drawn, so these lights fall through to
            // the vertex and spherical harmonics choice.
            if (!noAdditivePass)
            {
                pixel[pixelCount++] = &record;
                // Remembered only if an automatic light took the last free place, since that is
                // the one a small change in importance could push out.
                if (pixelCount == pixelLightCount && mode != kLightRenderModeImportant)
                    lastAutoPixel = k;
                continue;
            }
        }
        // A lightmapped object gets no vertex or spherical harmonics lights; whatever is not a
        // pixel light is dropped.
        if (lightmapped)
            continue;
        // Vertex lights are passed on as positions, so directional lights go to the coefficients,
        // as does anything after the fourth vertex light.
        if (record.type == kLightDirectional || vertexCount >= 4)
            sh[shCount++] = &record;
        else
            vertex[vertexCount++] = &record;
    }
    // Added after the choice, in the same order: without calls the loop keeps its state in registers.
    for (int32_t k = 0; k < shCount; ++k)
        AddLightToSH(*sh[k]->light, node, 1.0f, block.shCoefficients);

    // A position in sorted taken from the two counts: 2 pixel and 3 vertex lights give 4.
    int32_t j = pixelCount + vertexCount - 1;
    // The fade needs a neighbour on both sides, so the first and last positions get none, and
    // neither does a light whose neighbours lie 1000 or more apart.
    if (lastAutoPixel > 0 && lastAutoPixel < n - 1 &&
        sorted[lastAutoPixel - 1].importance - sorted[lastAutoPixel + 1].importance < 1000.0f)
    {
        const float wk = sorted[lastAutoPixel].importance;
        const float below = sorted[lastAutoPixel + 1].importance;
        const float above = sorted[lastAutoPixel - 1].importance;
        // Falls to 0 as the light sinks to the importance of the next one, so it does not vanish
        // abruptly when they trade places. With neighbours at 5 and 1 and the light at 3, the
        // result is 2 / 4.001, about 0.5. The 0.001 prevents division by zero when all are equal.
        block.lastAdditionalLightFade = Clamp01((wk - below) / (above - below + 0.001f));
        if (!lightmapped)
        {
            const ActiveLight& faded = records[sorted[lastAutoPixel].index];
            // The part the pixel pass loses is given back through the coefficients: a fade of 0.75
            // adds the light here with weight 0.25.
            if (faded.type == kLightDirectional)
                AddLightToSH(*faded.light, node, 1.0f - block.lastAdditionalLightFade, block.shCoefficients);
            else
            {
                // Place 0 is the one SetupForwardBaseLights scales by 1 - lastAdditionalLightFade,
                // so the vertex lights move up by one and the last pixel light goes in front of
                // them.
                const int32_t before = vertexCount;
                // All four places move, used or not: a fixed copy rather than a library call.
                vertex[4] = vertex[3];
                vertex[3] = vertex[2];
                vertex[2] = vertex[1];
                vertex[1] = vertex[0];
                vertex[0] = pixel[pixelCount - 1];
                ++vertexCount;
                // With four vertex lights already chosen the weakest is pushed out, so the last
                // one kept sits one position earlier: 2 pixel and 4 vertex lights move j from 5 to
                // 4.
                if (vertexCount == 5)
                {
                    vertexCount = 4;
                    j = pixelCount + before - 2;
                }
            }
        }
    }
    if (vertexCount > 0)
    {
        // The same fade for the last vertex light, measured against its neighbours around j, so it
        // dims before it would drop out of the set.
        if (j > 0 && j < n - 1 && sorted[j - 1].importance - sorted[j + 1].importance < 1000.0f)
            block.lastVertexLightFade =
                Clamp01((sorted[j].importance - sorted[j + 1].importance) /
                        (sorted[j - 1].importance - sorted[j + 1].importance + 0.001f));
    }

    if (probes != nullptr)
    {
        float coefficients[ProbeCoefficientSet::kFloatCount] = {};
        // renderer cannot be null here, because probes are only looked up for a real Renderer.
        // Passing it to the walk also stores the cell found as its hint, which shortens the next
        // search.
        const Vector3f position = renderer->GetLightProbeSamplePosition(node.worldAABB.GetCenter());
        probes->GetInterpolatedLightProbe(position, renderer, coefficients);
        for (int i = 0; i < 27; ++i)
            block.shCoefficients[i] += coefficients[i];
    }

    // Filled in only now, since the fade above may still have changed the number of vertex lights.
    block.mainLight = main;
    block.additionalLightCount = pixelCount;
    block.vertexLightCount = vertexCount;
    // The room reserved covers four places after the pixel lights, used or not.
    for (int32_t v = 0; v < 4; ++v)
        pixel[pixelCount + v] = vertex[v];
    // The size becomes what the finished block reports, so the counts must be set by this point.
    // Reserved room that was not needed is left for the next block.
    buffer.resize_uninitialized(offset + block.GetSize());
}

// Appends a 32-bit count and then that many record pointers, packed without padding. Off-screen
// lights are not filtered here, and an object without lights still gets its count of 0.
void SelectVertexLitLights(dynamic_array<uint8_t>& buffer, const int32_t* indices, int32_t count,
                           const ActiveLights& lights, const VisibleNode& node)
{
    Scratch<LightSortRecord> sortScratch(count);
    LightSortRecord* sorted = sortScratch.data;
    SortLightsByImportance(indices, count, lights, node.worldAABB.GetCenter(), sorted);
    const int32_t v = std::min(std::min(count, (int32_t)kMaxSupportedVertexLights), FixedFunctionLightLimit());
    Append(buffer, &v, 1);
    for (int32_t k = 0; k < v; ++k)
    {
        const ActiveLight* light = &lights.lights[(size_t)sorted[k].index];
        Append(buffer, &light, 1);
    }
}

// Repacks nine coefficients per channel into seven vectors, so that a shader can evaluate them
// with dot products of the normal and its products.
void SetSHConstants(const float sh[27])
{
    const BuiltinNumbers& numbers = Numbers();
    BuiltinShaderValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (int ch = 0; ch < 3; ++ch)
    {
        const float c0 = sh[ch], c1 = sh[3 + ch], c2 = sh[6 + ch], c3 = sh[9 + ch], c4 = sh[12 + ch];
        const float c5 = sh[15 + ch], c6 = sh[18 + ch], c7 = sh[21 + ch];
        // x, y and z come from basis 3, 1 and 2, matching the order in AddLightToSH. Basis 6 holds
        // z * z - 1/3, so its constant share is taken off w here while its z * z share goes to the
        // next vector: 0.23654369 is three times 0.078847893.
        SetVector(values, numbers.sh[ch],
                  Vector4f(-0.32573497f * c3, -0.32573497f * c1, 0.32573497f * c2,
                           0.28209478f * c0 - 0.078847893f * c6));
        SetVector(values, numbers.sh[3 + ch],
                  Vector4f(0.27313709f * c4, -0.27313709f * c5, 0.23654369f * c6, -0.27313709f * c7));
    }
    // Elements 24..26 are basis 8 for red, green and blue, which share this one vector.
    SetVector(values, numbers.sh[6], Vector4f(0.13656855f * sh[24], 0.13656855f * sh[25], 0.13656855f * sh[26], 1.0f));
}

// Loads one object's block: coefficients, up to four vertex lights and the main light. The
// built-in values and keywords persist between objects, so each part also has to deal with the
// case where its lights are absent.
void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    SetSHConstants(block.shCoefficients);
    const BuiltinNumbers& numbers = Numbers();
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderValues& values = device.GetBuiltinParamValues();

    const int32_t count = std::min(block.vertexLightCount, 4);
    if (count > 0)
    {
        // Vertex light pointers start directly behind the pixel light pointers, as
        // SelectForwardLights laid them out.
        const ActiveLight* const* vertexLights = block.GetLights() + block.additionalLightCount;
        // All four places are written even for fewer lights; an unused one gets a black colour and
        // an attenuation of 1, so nothing from the previous object stays in it.
        float x[4] = {}, y[4] = {}, z[4] = {}, atten[4] = {1, 1, 1, 1};
        for (int32_t i = 0; i < 4; ++i)
        {
            Vector4f color(0, 0, 0, 0);
            if (i < count)
            {
                const Light& light = *vertexLights[i]->light;
                float f = 2.0f * light.GetIntensity();
                // The first light takes the remainder of the pixel fade: at 0.75 it is scaled by
                // 0.25. The else keeps a single light, which is both first and last, from being
                // dimmed twice.
                if (i == 0 && block.lastAdditionalLightFade != 1.0f)
                    f *= 1.0f - block.lastAdditionalLightFade;
                else if (i == count - 1)
                    f *= block.lastVertexLightFade;
                const ColorRGBAf c = LightColorForPass(light);
                color = Vector4f(c.r * f, c.g * f, c.b * f, c.a * f);
                const Vector3f& p = light.GetWorldPosition();
                x[i] = p.x, y[i] = p.y, z[i] = p.z;
                atten[i] = QuadraticAttenuationForRange(light.GetRange());
            }
            SetVector(values, numbers.colors[i], color);
        }
        SetVector(values, numbers.posX, Vector4f(x[0], x[1], x[2], x[3]));
        SetVector(values, numbers.posY, Vector4f(y[0], y[1], y[2], y[3]));
        SetVector(values, numbers.posZ, Vector4f(z[0], z[1], z[2], z[3]));
        SetVector(values, numbers.atten, Vector4f(atten[0], atten[1], atten[2], atten[3]));
        // The keyword is global, so it is switched explicitly in both branches; otherwise an
        // object would inherit the previous one's state.
        GlobalShaderKeywords.Enable(VertexLightOnKeyword());
    }
    else
        GlobalShaderKeywords.Disable(VertexLightOnKeyword());

    // A black colour stands for no main light; position, matrix and light keyword are not touched.
    if (block.mainLight == nullptr)
    {
        SetVector(values, numbers.lightColor, Vector4f(0, 0, 0, 0));
        return;
    }
    const Light& light = *block.mainLight->light;
    const Vector3f towards = -light.GetWorldDirection();
    // w = 0 marks a direction rather than a position; the main light is always handled this way.
    SetVector(values, numbers.lightPos, Vector4f(towards.x, towards.y, towards.z, 0.0f));
    // The matrix is written directly into its slot, so the check that SetVector makes for vectors
    // is repeated here by hand.
    if (numbers.lightMatrix >= 0)
        light.ComputeLightTextureMatrix(light.GetWorldToLightMatrix(), values.matrices[numbers.lightMatrix]);
    light.SetLightKeyword();
    light.SetLightColorAndTexture(1.0f);
}

// Loads one pixel light for its additive pass. fade is passed on to the light's colour, while the
// main light uses a constant 1.
void SetupForwardAddLight(const ActiveLight& record, float fade)
{
    const BuiltinNumbers& numbers = Numbers();
    BuiltinShaderValues& values = GetGfxDevice().GetBuiltinParamValues();
    const Light& light = *record.light;
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f towards = -light.GetWorldDirection();
        SetVector(values, numbers.lightPos, Vector4f(towards.x, towards.y, towards.z, 0.0f));
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        // w = 1 marks a position, so the shader can tell it from the directions set above with w =
        // 0.
        SetVector(values, numbers.lightPos, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    if (numbers.lightMatrix >= 0)
        light.ComputeLightTextureMatrix(light.GetWorldToLightMatrix(), values.matrices[numbers.lightMatrix]);
    light.SetLightKeyword();
    light.SetLightColorAndTexture(fade);
}

// Light i of the list goes into device slot i, scaled through its own visibilityFade. The count is
// clamped again, as it may come from a caller that did not apply the device limit.
void SetupVertexLitLights(int32_t count, const ActiveLight* const* lights)
{
    const int32_t n = std::max(0, std::min(count, FixedFunctionLightLimit()));
    for (int32_t i = 0; i < n; ++i)
        lights[i]->light->SetupVertexLight(i, lights[i]->visibilityFade);
    // Called for n = 0 as well, so an object without lights does not keep those of the object
    // before it.
    GetGfxDevice().DisableLights(n);
}

namespace
{
// Turns a node index into that node's run of light indices. Offsets hold one entry more than there
// are runs: with 0, 3, 3, 5 node 1 has no lights and node 2 has the two at 3 and 4.
void HookSelectForwardLights(dynamic_array<uint8_t>& buffer, const CullResults& results, int32_t nodeIndex,
                             bool lightmapped, bool dualLightmaps, bool vertexFallback, int32_t pixelLightCount,
                             bool noAdditionalPasses, const ColorRGBAf& ambient)
{
    const int32_t* indices = nullptr;
    int32_t count = 0;
    const size_t runs = results.lightOffsets.size();
    if (nodeIndex >= 0 && (size_t)nodeIndex + 1 < runs)
    {
        const int32_t begin = results.lightOffsets[(size_t)nodeIndex];
        const int32_t end = results.lightOffsets[(size_t)nodeIndex + 1];
        // A run that is reversed or reaches past the index array is treated as empty; the object
        // then still gets a block with its ambient and probe light.
        if (begin >= 0 && begin <= end && (size_t)end <= results.lightIndices.size())
        {
            indices = results.lightIndices.data() + begin;
            count = end - begin;
        }
    }
    SelectForwardLights(buffer, indices, count, results.activeLights, results.visibleNodes[(size_t)nodeIndex],
                        lightmapped, dualLightmaps, vertexFallback, pixelLightCount, noAdditionalPasses, ambient);
}

void HookSelectVertexLights(dynamic_array<uint8_t>& buffer, const CullResults& results, int32_t nodeIndex)
{
    const int32_t* indices = nullptr;
    int32_t count = 0;
    const size_t runs = results.lightOffsets.size();
    if (nodeIndex >= 0 && (size_t)nodeIndex + 1 < runs)
    {
        const int32_t begin = results.lightOffsets[(size_t)nodeIndex];
        const int32_t end = results.lightOffsets[(size_t)nodeIndex + 1];
        // Same bounds as in the forward hook; a rejected run leads to a block holding just the
        // count 0.
        if (begin >= 0 && begin <= end && (size_t)end <= results.lightIndices.size())
        {
            indices = results.lightIndices.data() + begin;
            count = end - begin;
        }
    }
    SelectVertexLitLights(buffer, indices, count, results.activeLights, results.visibleNodes[(size_t)nodeIndex]);
}

void HookGetActiveLightInfo(const ActiveLight& record, ActiveLightInfo& out)
{
    const Light& light = *record.light;
    out.type = record.type;
    out.shadowType = light.GetShadowType();
    // Taken from the record's shadowedLight and not from the light's shadow type, so a light with
    // shadows enabled can still be reported as casting none.
    out.castsShadows = record.shadowedLight != nullptr;
    out.position = light.GetWorldPosition();
    out.range = light.GetRange();
    out.shadowStrength = light.GetShadowSettings().m_Strength;
    out.screenRect = record.screenRect;
}
} // namespace

// Only the two selection hooks need wrappers, to find a node's lights, and the info hook to gather
// its fields; the setup functions are installed as they are. Their signatures must match the hook
// types.
void InstallLightSelectionHooks(RenderLoopLightingHooks& hooks)
{
    hooks.selectForwardLights = &HookSelectForwardLights;
    hooks.getActiveLightInfo = &HookGetActiveLightInfo;
    hooks.setupForwardAddLight = &SetupForwardAddLight;
    hooks.setupForwardBaseLighting = &SetupForwardBaseLights;
    hooks.setupVertexLights = &SetupVertexLitLights;
    hooks.setSHCoefficients = &SetSHConstants;
    hooks.selectVertexLights = &HookSelectVertexLights;
}
