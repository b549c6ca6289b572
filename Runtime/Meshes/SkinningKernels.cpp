/*
 * Skins runs of vertices with SSE, through one template specialised by bone count and channel set.
 * Per vertex it blends the palette matrices into four column registers, multiplies the position by
 * them, and puts the normal and tangent through the 3x3 part before rescaling them. Nine plain
 * functions instantiate the template so that their addresses can sit in a table. A caller picks
 * one with SelectSkinKernel and steps through influence records by the size SkinInfluenceSize
 * gives. Nothing is kept between calls.
 */
#include "Runtime/Meshes/SkinningKernels.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include "Runtime/Meshes/BoneInfluence.h"

namespace
{
// One vertex per turn, everything in registers. The arithmetic order is fixed (no fused
// multiply-add, products and sums rounded one by one) so that a scalar loop of the same order
// reproduces the positions bit for bit.
struct Columns
{
    // The matrix columns, four floats each; c3 is the translation.
    __m128 c0, c1, c2, c3;
};

inline const float* MatrixData(const Matrix4x4f* palette, int32_t bone)
{
    return &palette[bone][0];
}

// A matrix is 64 bytes, fetched here as two touches 32 bytes apart. A prefetch is only a hint and
// changes no result.
inline void PrefetchMatrix(const Matrix4x4f* palette, int32_t bone)
{
    const char* m = reinterpret_cast<const char*>(MatrixData(palette, bone));
    _mm_prefetch(m, _MM_HINT_NTA);
    _mm_prefetch(m + 32, _MM_HINT_NTA);
}

// The aligned loads fault on an address that is not a multiple of 16, hence the palette's
// alignment rule.
inline Columns LoadMatrix(const Matrix4x4f* palette, int32_t bone)
{
    const float* m = MatrixData(palette, bone);
    return Columns{_mm_load_ps(m), _mm_load_ps(m + 4), _mm_load_ps(m + 8), _mm_load_ps(m + 12)};
}

inline Columns Weighted(const Matrix4x4f* palette, int32_t bone, float weight)
{
    const Columns m = LoadMatrix(palette, bone);
    const __m128 w = _mm_set1_ps(weight);
    return Columns{_mm_mul_ps(m.c0, w), _mm_mul_ps(m.c1, w), _mm_mul_ps(m.c2, w), _mm_mul_ps(m.c3, w)};
}

inline Columns Add(const Columns& a, const Columns& b)
{
    return Columns{_mm_add_ps(a.c0, b.c0), _mm_add_ps(a.c1, b.c1), _mm_add_ps(a.c2, b.c2), _mm_add_ps(a.c3, b.c3)};
}

// Sums from left to right, ((w0 M0 + w1 M1) + w2 M2) + w3 M3, the same order as the portable
// BlendMatrix, so both round alike. Regrouping the additions would change low bits.
template<int Bones>
inline Columns BlendColumns(const Matrix4x4f* palette, const uint8_t* influence)
{
    if constexpr (Bones == 1)
    {
        return LoadMatrix(palette, *reinterpret_cast<const int32_t*>(influence));
    }
    else if constexpr (Bones == 2)
    {
        const BoneInfluence2* b = reinterpret_cast<const BoneInfluence2*>(influence);
        // Both matrices are requested before either is loaded, so that their cache misses can
        // overlap.
        PrefetchMatrix(palette, b->boneIndex[0]);
        PrefetchMatrix(palette, b->boneIndex[1]);
        return Add(Weighted(palette, b->boneIndex[0], b->weight[0]), Weighted(palette, b->boneIndex[1], b->weight[1]));
    }
    else
    {
        const BoneInfluence* b = reinterpret_cast<const BoneInfluence*>(influence);
        // All four slots are fetched and loaded whatever their weights, so an unused slot still
        // needs an index inside the palette.
        for (int k = 0; k < 4; ++k)
            PrefetchMatrix(palette, b->boneIndex[k]);
        Columns sum = Add(Weighted(palette, b->boneIndex[0], b->weight[0]), Weighted(palette, b->boneIndex[1], b->weight[1]));
        sum = Add(sum, Weighted(palette, b->boneIndex[2], b->weight[2]));
        return Add(sum, Weighted(palette, b->boneIndex[3], b->weight[3]));
    }
}

// The shuffle needs its lane pattern as a compile-time constant, hence a switch rather than a
// computed mask. Any lane other than 0 or 1 yields lane 2.
inline __m128 Splat(__m128 v, int lane)
{
    switch (lane)
    {
    case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    }
}

// The 3x3 part of the blend applied to (x, y, z): (x C0) + ((y C1) + (z C2)).
inline __m128 TransformDirectionSimd(const Columns& m, __m128 v)
{
    // c3 is left out so that the translation does not bend a direction. Lane 3 of v is never used:
    // for a normal it holds whatever four bytes follow it in the vertex.
    return _mm_add_ps(_mm_mul_ps(Splat(v, 0), m.c0),
                      _mm_add_ps(_mm_mul_ps(Splat(v, 1), m.c1), _mm_mul_ps(Splat(v, 2), m.c2)));
}

// v scaled by the approximate reciprocal of its length. A vector of zero length stays zero:
// the plain reciprocal would make 0 x inf = NaN of it.
inline __m128 Renormalize(__m128 v)
{
    // Only lanes 0 to 2 enter the length. For (0, 3, 4) the squares are 0, 9 and 16, yz is 25, the
    // length 5 and the scale about 0.2, which gives roughly (0, 0.6, 0.8).
    const __m128 sq = _mm_mul_ps(v, v);
    const __m128 yz = _mm_add_ss(_mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1)), _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 2, 2, 2)));
    const __m128 q = _mm_add_ss(sq, yz);
    const __m128 length = _mm_sqrt_ss(q);
    const __m128 lengths = _mm_shuffle_ps(length, length, _MM_SHUFFLE(0, 0, 0, 0));
    // The comparison gives all ones for a positive length and all zeros otherwise, so the infinite
    // reciprocal of 0 is masked to a scale of 0. The reciprocal is an estimate of about 12 bits,
    // so results are only nearly of unit length.
    const __m128 scale = _mm_and_ps(_mm_rcp_ps(lengths), _mm_cmpgt_ps(lengths, _mm_setzero_ps()));
    return _mm_mul_ps(v, scale);
}

inline __m128i XyzMask()
{
    // The arguments run from the highest lane down, so the leading 0 is lane 3.
    return _mm_set_epi32(0, -1, -1, -1);
}

inline __m128i WMask()
{
    return _mm_set_epi32(-1, 0, 0, 0);
}

// Lanes 0-2 as an 8-byte and a 4-byte plain store: the 4 bytes after them stay untouched. Plain
// stores keep the written lines in cache; the byte-masked streaming store cost several times more.
inline void StoreXyz(uint8_t* destination, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(destination), v);
    // movehl brings lane 2 down to lane 0, where the single-float store can take it.
    _mm_store_ss(reinterpret_cast<float*>(destination + 8), _mm_movehl_ps(v, v));
}

template<int Bones, bool Normals, bool Tangents>
void SkinVertices(const uint8_t* source, uint8_t* destination, int32_t count, const Matrix4x4f* palette,
                  const void* influences, int32_t sourceStride, int32_t destinationStride)
{
    // Has to match SkinInfluenceSize, which SkinLastVertex uses to find the last record of the
    // same array.
    constexpr int32_t influenceSize = Bones == 1 ? 4 : (Bones == 2 ? 16 : 32);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    const __m128 xyzFloat = _mm_castsi128_ps(XyzMask());
    const __m128 wFloat = _mm_castsi128_ps(WMask());
    _mm_prefetch(reinterpret_cast<const char*>(influence), _MM_HINT_NTA);
    _mm_prefetch(reinterpret_cast<const char*>(source), _MM_HINT_NTA);
    _mm_prefetch(reinterpret_cast<const char*>(source) + 32, _MM_HINT_NTA);
    do
    {
        // Asks for data 64 bytes ahead of the current vertex. Near the end of the buffer this may
        // point past it, which a prefetch tolerates.
        _mm_prefetch(reinterpret_cast<const char*>(source) + 64, _MM_HINT_NTA);
        const Columns m = BlendColumns<Bones>(palette, influence);
        const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(source));
        // Computes (x C0 + C3) + (y C1 + z C2), which treats the position as having w = 1; the
        // lane 3 loaded with it is ignored.
        const __m128 position =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat(p, 0), m.c0), m.c3),
                       _mm_add_ps(_mm_mul_ps(Splat(p, 1), m.c1), _mm_mul_ps(Splat(p, 2), m.c2)));
        StoreXyz(destination, position);
        if constexpr (Normals)
        {
            const __m128 n = _mm_loadu_ps(reinterpret_cast<const float*>(source + 12));
            StoreXyz(destination + 12, Renormalize(TransformDirectionSimd(m, n)));
        }
        if constexpr (Tangents)
        {
            const __m128 t = _mm_loadu_ps(reinterpret_cast<const float*>(source + 24));
            const __m128 skinned = Renormalize(TransformDirectionSimd(m, t));
            // Takes x, y and z from the skinned vector and the bits of w from the source, so the
            // full 16-byte store below writes w back unchanged.
            const __m128 merged = _mm_or_ps(_mm_and_ps(skinned, xyzFloat), _mm_and_ps(t, wFloat));
            _mm_storeu_ps(reinterpret_cast<float*>(destination + 24), merged);
        }
        source += sourceStride;
        destination += destinationStride;
        // The count is tested after the body, so a count of 0 would step to -1 and keep running.
        influence += influenceSize;
    } while (--count != 0);
}
} // namespace

// In this name and the eight that follow, the final digit is the number of bones per vertex, not
// an SSE level.
void SkinPositionSSE1(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i, int32_t ss, int32_t ds)
{
    SkinVertices<1, false, false>(s, d, n, m, i, ss, ds);
}
void SkinPositionSSE2(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i, int32_t ss, int32_t ds)
{
    SkinVertices<2, false, false>(s, d, n, m, i, ss, ds);
}
void SkinPositionSSE4(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i, int32_t ss, int32_t ds)
{
    SkinVertices<4, false, false>(s, d, n, m, i, ss, ds);
}
void SkinPositionNormalSSE1(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i, int32_t ss,
                            int32_t ds)
{
    SkinVertices<1, true, false>(s, d, n, m, i, ss, ds);
}
void SkinPositionNormalSSE2(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i, int32_t ss,
                            int32_t ds)
{
    SkinVertices<2, true, false>(s, d, n, m, i, ss, ds);
}
void SkinPositionNormalSSE4(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i, int32_t ss,
                            int32_t ds)
{
    SkinVertices<4, true, false>(s, d, n, m, i, ss, ds);
}
void SkinPositionNormalTangentSSE1(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i,
                                   int32_t ss, int32_t ds)
{
    SkinVertices<1, true, true>(s, d, n, m, i, ss, ds);
}
void SkinPositionNormalTangentSSE2(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i,
                                   int32_t ss, int32_t ds)
{
    SkinVertices<2, true, true>(s, d, n, m, i, ss, ds);
}
void SkinPositionNormalTangentSSE4(const uint8_t* s, uint8_t* d, int32_t n, const Matrix4x4f* m, const void* i,
                                   int32_t ss, int32_t ds)
{
    SkinVertices<4, true, true>(s, d, n, m, i, ss, ds);
}

SkinKernel SelectSkinKernel(int32_t bonesPerVertex, bool normals, bool tangents)
{
    // Rows go by channel set, columns by bone count 1, 2, 4. Normals with 4 bones, for example, is
    // row 1, column 2.
    static const SkinKernel kKernels[3][3] = {
        {&SkinPositionSSE1, &SkinPositionSSE2, &SkinPositionSSE4},
        {&SkinPositionNormalSSE1, &SkinPositionNormalSSE2, &SkinPositionNormalSSE4},
        {&SkinPositionNormalTangentSSE1, &SkinPositionNormalTangentSSE2, &SkinPositionNormalTangentSSE4},
    };
    // Without this test, tangents alone would pick row 2, whose kernels also rewrite bytes 12 to
    // 23 as a normal.
    if (tangents && !normals)
        return nullptr;
    const int row = tangents ? 2 : (normals ? 1 : 0);
    switch (bonesPerVertex)
    {
    case 1: return kKernels[row][0];
    case 2: return kKernels[row][1];
    case 4: return kKernels[row][2];
    default: return nullptr;
    }
}

int32_t SkinInfluenceSize(int32_t bonesPerVertex)
{
    switch (bonesPerVertex)
    {
    case 1: return 4;
    case 2: return 16;
    case 4: return 32;
    default: return 0;
    }
}
