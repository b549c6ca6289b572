/*
 * Converts pixels between layouts described by channel masks or float component numbers, and
 * copies, crops or scales whole surfaces. Blit checks both surfaces and then copies, converts row
 * by row, or scales; ConvertTexel handles a single texel. When the layouts differ, a RowConverter
 * picks one row function up front: a float path, a written-out layout pair, or a generic mask
 * shifter. Scaling works out the column positions once, so the per-texel loops only look them up.
 * The helpers do not check formats themselves and rely on IsUsable having passed at the two entry
 * points.
 */
#include "PixelConvert.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <vector>

namespace pixelconvert
{
namespace
{
// Load and Store copy 2 and 4 byte texels straight from memory but assemble 3 byte ones low byte
// first; the two ways agree only on a little-endian host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "texels are read as little-endian words");

// Holds the sampling products and the sums of channels wider than 16 bits, which can exceed 64
// bits.
__extension__ typedef unsigned __int128 uint128;
// Four 32-bit texels at once: the 8-bit reorders are shifts and masks, which the compiler turns
// into vector instructions of the baseline instruction set.
typedef uint32_t TexelQuad __attribute__((vector_size(16)));

// Both bit searches are undefined for a zero mask, so callers test for an absent channel first.
// For 0x0F00 HighBit gives 11 and LowBit gives 8.
int HighBit(uint32_t mask) { return 31 - __builtin_clz(mask); }
int LowBit(uint32_t mask) { return __builtin_ctz(mask); }
// Luminance texels are described by bit masks too, so they share the integer paths.
bool IsIntegerKind(PixelKind kind) { return kind == kPixelInteger || kind == kPixelLuminance; }

// Reads exactly N bytes from an address of any alignment and zero-extends them, so the last 24-bit
// texel of an image does not cause a read past its end.
template<int N>
inline uint32_t Load(const uint8_t* p)
{
    if constexpr (N == 1)
        return p[0];
    else if constexpr (N == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (N == 3)
        return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// Writes exactly N bytes and drops the higher bits of v, so a 24-bit store leaves the following
// byte untouched.
template<int N>
inline void Store(uint8_t* p, uint32_t v)
{
    if constexpr (N == 1)
        p[0] = (uint8_t)v;
    else if constexpr (N == 2)
    {
        const uint16_t w = (uint16_t)v;
        std::memcpy(p, &w, 2);
    }
    else if constexpr (N == 3)
    {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}

// Run-time size version for the float path. The default case stands for 4 bytes, since usable
// integer formats have 1 to 4.
uint32_t LoadAny(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
        case 1: return Load<1>(p);
        case 2: return Load<2>(p);
        case 3: return Load<3>(p);
        default: return Load<4>(p);
    }
}

void StoreAny(uint8_t* p, int bytes, uint32_t v)
{
    switch (bytes)
    {
        case 1: Store<1>(p, v); break;
        case 2: Store<2>(p, v); break;
        case 3: Store<3>(p, v); break;
        default: Store<4>(p, v); break;
    }
}

// The order is relied on elsewhere: index 3 is treated as alpha, which gets a different default
// from the colours. For float formats the values are component numbers counted from 1, with 0 for
// an absent channel.
void ChannelMasks(const PixelFormat& f, uint32_t out[4])
{
    out[0] = f.red;
    out[1] = f.green;
    out[2] = f.blue;
    out[3] = f.alpha;
}

// The four numbers are the red, green, blue and alpha masks. This 16-bit name reads from the top
// bits down, while the 8-bit names below follow the bytes in memory: kR8G8B8A8 has red in the
// lowest, first byte.
constexpr PixelFormat kA4R4G4B4 = {16, kPixelInteger, 0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr PixelFormat kB8G8R8A8 = {32, kPixelInteger, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr PixelFormat kR8G8B8 = {24, kPixelInteger, 0xFF, 0xFF00, 0xFF0000, 0};
constexpr PixelFormat kR8G8B8A8 = {32, kPixelInteger, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr PixelFormat kA8R8G8B8 = {32, kPixelInteger, 0xFF00, 0xFF0000, 0xFF000000, 0xFF};

// The 32-bit reorders that only move whole bytes, 32 texels at a time with AVX2 byte shuffles where
// the processor has them. The shift-and-mask quads run at half the speed of a copy on a block larger
// than the L2 (one load at a time waits on the line); four 32-byte loads in flight keep up with it.
// order[k] is the source byte of destination byte k. Returns the texels done (a multiple of 32).
__attribute__((target("avx2"))) int ShuffleBytes32AVX2(const uint8_t* source, uint8_t* dest, int count,
                                                        const uint8_t order[4])
{
    // The shuffle works inside each 16-byte half of the register, so its indices run from 0 to 15.
    // i & 12 is the start of the texel within its half, and order adds the byte within the texel.
    // With order 3, 0, 1, 2, entry 21 is 4 + order[1] = 4.
    alignas(32) uint8_t lanes[32];
    for (int i = 0; i < 32; ++i)
        lanes[i] = (uint8_t)((i & 12) + order[i & 3]);
    const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    int i = 0;
    // Runs only on full blocks of 128 bytes; the caller finishes the remaining texels from the
    // returned index.
    for (; i + 32 <= count; i += 32)
    {
        const uint8_t* s = source + (size_t)i * 4;
        uint8_t* d = dest + (size_t)i * 4;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_shuffle_epi8(a, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_shuffle_epi8(b, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), _mm256_shuffle_epi8(c, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 96), _mm256_shuffle_epi8(e, mask));
    }
    return i;
}

bool HasAVX2()
{
    // The processor is asked once and the answer kept. ShuffleBytes32AVX2 must not run without
    // this check, because its instructions would fault on a processor lacking them.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Ops that are byte permutations name their order; others have none.
template<class Op>
concept ByteShuffleOp = requires { Op::kByteOrder[0]; };

// Integer to integer: each channel shifted from its source mask onto its destination mask.
struct IntConverter
{
    struct Move
    {
        uint32_t sourceMask;
        // Lines up the top bits of the two channels, so the value lies between -31 and 31. Going
        // from 0xF800 to 0xFF it is 7 - 15 = -8.
        int shift; // left when positive
        uint32_t destMask;
    };
    Move moves[4] = {};
    int count = 0;
    uint32_t fixedBits = 0; // alpha of a source without alpha
    // When set, alpha skips the moves and is widened by repeating its four bits.
    bool replicateAlpha = false;
    uint32_t alphaSourceMask = 0;
    int alphaSourceLow = 0;
    int alphaDestLow = 0;

    // Works out the per-channel moves once, so that converting a texel needs only masks and
    // shifts. Channels absent from the destination are dropped.
    IntConverter(const PixelFormat& dest, const PixelFormat& source)
    {
        uint32_t d[4], s[4];
        ChannelMasks(dest, d);
        ChannelMasks(source, s);
        // Only this exact pair of layouts repeats the alpha bits; its colours still go through the
        // plain shifts, so a 4-bit 0xA becomes 0xA0 in red but 0xAA in alpha.
        const bool pairException = source == kA4R4G4B4 && dest == kB8G8R8A8;
        for (int c = 0; c < 4; ++c)
        {
            if (d[c] == 0)
                continue;
            if (s[c] == 0)
            {
                // A missing alpha becomes fully set, which means opaque, while a missing colour
                // stays zero. Leaving here also keeps a zero mask away from the bit searches.
                if (c == 3)
                    fixedBits |= d[c];
                continue;
            }
            if (c == 3 && pairException)
            {
                replicateAlpha = true;
                alphaSourceMask = s[c];
                alphaSourceLow = LowBit(s[c]);
                alphaDestLow = LowBit(d[c]);
                continue;
            }
            // moves is packed from the front, so count can be lower than the number of channels
            // and the conversion loop skips the absent ones.
            moves[count++] = Move{s[c], HighBit(d[c]) - HighBit(s[c]), d[c]};
        }
    }

    uint32_t operator()(uint32_t texel) const
    {
        uint32_t out = fixedBits;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t v = texel & moves[i].sourceMask;
            // The destination mask trims the low bits when a channel narrows: 0xFF shifted left by
            // 8 and masked with 0xF800 gives 0xF800. When a channel widens, the new low bits stay
            // zero.
            out |= (moves[i].shift >= 0 ? v << moves[i].shift : v >> -moves[i].shift) & moves[i].destMask;
        }
        // Multiplying a 4-bit value by 17 repeats it in both halves of a byte: 0xA * 17 = 0xAA,
        // and 15 * 17 = 255, so opaque stays opaque.
        if (replicateAlpha)
            out |= (((texel & alphaSourceMask) >> alphaSourceLow) * 17u) << alphaDestLow;
        return out;
    }
};

// Any description to normalised red, green, blue, alpha and back (the float conversions).
void Unpack(const PixelFormat& f, const uint8_t* p, float out[4])
{
    uint32_t masks[4];
    ChannelMasks(f, masks);
    if (f.kind == kPixelFloat)
    {
        // A float mask is a component number, so component 1 lies at byte 0 and component 3 at
        // byte 8. Values are copied as they are, without limiting them to 0 to 1.
        for (int c = 0; c < 4; ++c)
        {
            if (masks[c] != 0)
                std::memcpy(&out[c], p + 4 * (masks[c] - 1), 4);
            else
                out[c] = c == 3 ? 1.0f : 0.0f;
        }
        return;
    }
    const uint32_t texel = LoadAny(p, f.GetBytesPerTexel());
    for (int c = 0; c < 4; ++c)
    {
        if (masks[c] != 0)
        {
            const int low = LowBit(masks[c]);
            // Divides by the largest value of the channel, so a full channel gives exactly 1. With
            // mask 0x0F00 the texel 0x0A00 gives 10 / 15. Double holds even a 32-bit channel
            // exactly before the final rounding to float.
            out[c] = (float)((double)((texel & masks[c]) >> low) / (double)(masks[c] >> low));
        }
        else
            out[c] = c == 3 ? 1.0f : 0.0f;
    }
}

void Pack(const PixelFormat& f, const float in[4], uint8_t* p)
{
    uint32_t masks[4];
    ChannelMasks(f, masks);
    if (f.kind == kPixelFloat)
    {
        // Clears the whole texel first, so components that no channel refers to are written as
        // zero rather than left with old contents.
        std::memset(p, 0, (size_t)f.GetBytesPerTexel());
        for (int c = 0; c < 4; ++c)
            if (masks[c] != 0)
                std::memcpy(p + 4 * (masks[c] - 1), &in[c], 4);
        return;
    }
    uint32_t texel = 0;
    for (int c = 0; c < 4; ++c)
    {
        if (masks[c] == 0)
            continue;
        const int low = LowBit(masks[c]);
        const double top = (double)(masks[c] >> low);
        // The test is written as a negation so that NaN also becomes 0; a plain comparison with
        // zero would let it reach the integer cast, which is undefined for it.
        const double v = !(in[c] > 0.0f) ? 0.0 : (in[c] > 1.0f ? 1.0 : (double)in[c]);
        // Adding 0.5 rounds to nearest: 0.5 in an 8-bit channel gives 127.5 + 0.5 = 128. After the
        // clamp the result cannot exceed the channel's maximum.
        texel |= ((uint32_t)(v * top + 0.5) << low) & masks[c];
    }
    StoreAny(p, f.GetBytesPerTexel(), texel);
}

// Rows of texels from one description into another. With offsets the source texels are picked
// (point sampling), else read one after the other.
class RowConverter
{
public:
    // The integer converter is built even for float formats, whose numbers are not bit masks;
    // FloatRow does not read it. PickRow runs in the body because it needs the formats and texel
    // sizes already set.
    RowConverter(const PixelFormat& dest, const PixelFormat& source)
        : m_Dest(dest), m_Source(source), m_Int(dest, source), m_DestBytes(dest.GetBytesPerTexel()),
          m_SourceBytes(source.GetBytesPerTexel())
    {
        m_Row = PickRow();
    }

    // Offsets are bytes from source, not texel indices, and there must be count of them. A null
    // pointer means consecutive texels.
    void Convert(const uint8_t* source, const int32_t* offsets, uint8_t* dest, int count) const
    {
        m_Row(*this, source, offsets, dest, count);
    }

private:
    // The converter is passed explicitly, so static template functions can be stored in one plain
    // pointer and the choice is made once instead of per texel.
    typedef void RowFunction(const RowConverter&, const uint8_t*, const int32_t*, uint8_t*, int);

    // Runs fn over a row with texel sizes known at compile time. The fast loops need consecutive
    // texels and advance a shared index, and the last loop takes over from there. For a byte
    // shuffle of 75 texels with AVX2, 64 go through the shuffles, 8 through two quads and 3
    // singly.
    template<int SB, int DB, class Fn>
    static void FixedRow(const uint8_t* source, const int32_t* offsets, uint8_t* dest, int count, Fn fn)
    {
        int i = 0;
        if constexpr (SB == 3)
        {
            // Four 24-bit texels from three 32-bit words.
            for (; offsets == nullptr && i + 4 <= count; i += 4)
            {
                // Four texels fill these 12 bytes exactly, so the word loads stay within the row.
                const uint8_t* s = source + (size_t)i * 3;
                const uint32_t w0 = Load<4>(s), w1 = Load<4>(s + 4), w2 = Load<4>(s + 8);
                uint8_t* d = dest + (size_t)i * DB;
                Store<DB>(d, fn(w0 & 0xFFFFFFu));
                // Texel 1 occupies bytes 3 to 5: its first byte is the top of w0 and the other two
                // are the bottom of w1. Texel 2 is split the same way between w1 and w2.
                Store<DB>(d + DB, fn((w0 >> 24) | ((w1 & 0xFFFFu) << 8)));
                Store<DB>(d + 2 * DB, fn((w1 >> 16) | ((w2 & 0xFFu) << 16)));
                Store<DB>(d + 3 * DB, fn(w2 >> 8));
            }
        }
        if constexpr (SB == 4 && DB == 4 && ByteShuffleOp<Fn>)
        {
            // Source and destination may be one buffer (in-place reorders): each load precedes its store.
            if (offsets == nullptr && count >= 32 && HasAVX2())
                i = ShuffleBytes32AVX2(source, dest, count, Fn::kByteOrder);
        }
        // The written-out operations accept a quad as readily as a single texel. The lambda from
        // IntRow takes only a uint32_t, so generic conversions skip this block and go one at a
        // time.
        if constexpr (SB == 4 && DB == 4 && std::is_invocable_v<Fn, TexelQuad>)
        {
            for (; offsets == nullptr && i + 4 <= count; i += 4)
            {
                TexelQuad quad;
                std::memcpy(&quad, source + (size_t)i * 4, sizeof(quad));
                quad = fn(quad);
                std::memcpy(dest + (size_t)i * 4, &quad, sizeof(quad));
            }
        }
        // With offsets none of the loops above have run, so the sampled loop starts at texel 0
        // with its own index.
        if (offsets == nullptr)
            for (; i < count; ++i)
                Store<DB>(dest + (size_t)i * DB, fn(Load<SB>(source + (size_t)i * SB)));
        else
            for (int i = 0; i < count; ++i)
                Store<DB>(dest + (size_t)i * DB, fn(Load<SB>(source + offsets[i])));
    }

    template<int SB, int DB>
    static void IntRow(const RowConverter& self, const uint8_t* source, const int32_t* offsets, uint8_t* dest, int count)
    {
        // The generic path for integer layouts without a written-out operation; masks and shifts
        // are read from m_Int at run time.
        const IntConverter& cv = self.m_Int;
        FixedRow<SB, DB>(source, offsets, dest, count, [&cv](uint32_t t) { return cv(t); });
    }

    // The frequent 8-bit layouts, written out so the compiler sees constant shifts. Each takes one
    // texel or a quad of them (the 32-bit to 32-bit rows go four at a time).
    template<int SB, int DB, class Op>
    static void HotRow(const RowConverter&, const uint8_t* source, const int32_t* offsets, uint8_t* dest, int count)
    {
        // The operations hold no state, so the converter argument is there only to match
        // RowFunction.
        FixedRow<SB, DB>(source, offsets, dest, count, Op{});
    }

// The operator is a template so that one expression serves a single uint32_t and a TexelQuad,
// where it applies to the four texels separately.
#define KAVRA_TEXEL_OP(Name, expression)                                                                            \
    struct Name                                                                                                     \
    {                                                                                                               \
        template<class T>                                                                                           \
        T operator()(T t) const                                                                                     \
        {                                                                                                           \
            return expression;                                                                                      \
        }                                                                                                           \
    };
    // A byte permutation: destination byte k is source byte order[k].
#define KAVRA_SHUFFLE_OP(Name, expression, b0, b1, b2, b3)                                                          \
    struct Name                                                                                                     \
    {                                                                                                               \
        static constexpr uint8_t kByteOrder[4] = {b0, b1, b2, b3};                                                  \
        template<class T>                                                                                           \
        T operator()(T t) const                                                                                     \
        {                                                                                                           \
            return expression;                                                                                      \
        }                                                                                                           \
    };
    // For the shuffle operations the expression and the byte order must describe the same
    // permutation, because one row can use both: the order for its AVX2 blocks, the expression for
    // the rest. In RGBAToARGB, t >> 24 brings source byte 3 to byte 0 and t << 8 moves bytes 0 to
    // 2 up by one, which is the order 3, 0, 1, 2.
    KAVRA_TEXEL_OP(RGBToRGBA, t | 0xFF000000u)
    KAVRA_TEXEL_OP(RGBToARGB, (t << 8) | 0xFFu)
    KAVRA_TEXEL_OP(RGBToBGRA, ((t & 0xFFu) << 16) | (t & 0xFF00u) | ((t >> 16) & 0xFFu) | 0xFF000000u)
    KAVRA_SHUFFLE_OP(RGBAToARGB, (t << 8) | (t >> 24), 3, 0, 1, 2)
    KAVRA_SHUFFLE_OP(ARGBToRGBA, (t >> 8) | (t << 24), 1, 2, 3, 0)
    KAVRA_SHUFFLE_OP(SwapRedBlue, (t & 0xFF00FF00u) | ((t & 0xFFu) << 16) | ((t >> 16) & 0xFFu), 2, 1, 0, 3)
    KAVRA_SHUFFLE_OP(Reverse, (t << 24) | ((t & 0xFF00u) << 8) | ((t >> 8) & 0xFF00u) | (t >> 24), 3, 2, 1, 0)
    KAVRA_TEXEL_OP(Low24, t & 0xFFFFFFu)
    KAVRA_TEXEL_OP(ARGBToRGB, t >> 8)
    KAVRA_TEXEL_OP(BGRAToRGB, ((t >> 16) & 0xFFu) | (t & 0xFF00u) | ((t & 0xFFu) << 16))
#undef KAVRA_TEXEL_OP
#undef KAVRA_SHUFFLE_OP

    static void FloatRow(const RowConverter& self, const uint8_t* source, const int32_t* offsets, uint8_t* dest, int count)
    {
        // Serves any pair in which at least one side is float. Each texel is fully unpacked before
        // it is packed, with the four channels held as floats in between.
        float rgba[4];
        for (int i = 0; i < count; ++i)
        {
            Unpack(self.m_Source, offsets != nullptr ? source + offsets[i] : source + (size_t)i * self.m_SourceBytes, rgba);
            Pack(self.m_Dest, rgba, dest + (size_t)i * self.m_DestBytes);
        }
    }

    // Turns the run-time destination size into a template argument; together with the switch in
    // PickRow this covers the 16 combinations of 1 to 4 byte texels.
    template<int SB>
    static RowFunction* IntRowFor(int destBytes)
    {
        switch (destBytes)
        {
            case 1: return &IntRow<SB, 1>;
            case 2: return &IntRow<SB, 2>;
            case 3: return &IntRow<SB, 3>;
            default: return &IntRow<SB, 4>;
        }
    }

    RowFunction* PickRow() const
    {
        const PixelFormat& s = m_Source;
        const PixelFormat& d = m_Dest;
        // Must come first: the choices below treat the format numbers as bit masks and the sizes
        // as at most 4 bytes, and neither holds for float formats.
        if (!IsIntegerKind(s.kind) || !IsIntegerKind(d.kind))
            return &FloatRow;
        // The pairs from here on give the same result as IntConverter would, only faster, so
        // removing one changes speed and not output. A new pair has to keep that, including full
        // alpha for a source without any.
        if (s == kR8G8B8 && d == kR8G8B8A8)
            return &HotRow<3, 4, RGBToRGBA>;
        if (s == kR8G8B8 && d == kA8R8G8B8)
            return &HotRow<3, 4, RGBToARGB>;
        if (s == kR8G8B8 && d == kB8G8R8A8)
            return &HotRow<3, 4, RGBToBGRA>;
        if (s == kR8G8B8A8 && d == kA8R8G8B8)
            return &HotRow<4, 4, RGBAToARGB>;
        if (s == kA8R8G8B8 && d == kR8G8B8A8)
            return &HotRow<4, 4, ARGBToRGBA>;
        // Swapping the first and third bytes is its own inverse, so one operation serves both
        // directions. The same holds for Reverse below.
        if ((s == kR8G8B8A8 && d == kB8G8R8A8) || (s == kB8G8R8A8 && d == kR8G8B8A8))
            return &HotRow<4, 4, SwapRedBlue>;
        if ((s == kA8R8G8B8 && d == kB8G8R8A8) || (s == kB8G8R8A8 && d == kA8R8G8B8))
            return &HotRow<4, 4, Reverse>;
        if (s == kR8G8B8A8 && d == kR8G8B8)
            return &HotRow<4, 3, Low24>;
        if (s == kA8R8G8B8 && d == kR8G8B8)
            return &HotRow<4, 3, ARGBToRGB>;
        if (s == kB8G8R8A8 && d == kR8G8B8)
            return &HotRow<4, 3, BGRAToRGB>;
        switch (m_SourceBytes)
        {
            case 1: return IntRowFor<1>(m_DestBytes);
            case 2: return IntRowFor<2>(m_DestBytes);
            case 3: return IntRowFor<3>(m_DestBytes);
            default: return IntRowFor<4>(m_DestBytes);
        }
    }

    PixelFormat m_Dest;
    PixelFormat m_Source;
    IntConverter m_Int;
    int m_DestBytes;
    int m_SourceBytes;
    RowFunction* m_Row = nullptr;
};

bool IsUsableSurface(const Surface& s)
{
    // The product is taken in 64 bits because width times up to 16 bytes can exceed an int. As it
    // is positive, a zero or negative pitch is refused too.
    return s.image != nullptr && s.width > 0 && s.height > 0 && s.format.IsUsable() &&
           (int64_t)s.pitch >= (int64_t)s.width * s.format.GetBytesPerTexel();
}

// A plain copy, or a move when a surface is blitted onto itself.
inline void CopyBytes(uint8_t* dest, const uint8_t* source, size_t bytes)
{
    // memcpy is undefined for overlapping ranges, so it is used only when one range ends at or
    // before the start of the other.
    if (dest + bytes <= source || source + bytes <= dest)
        std::memcpy(dest, source, bytes);
    else
        std::memmove(dest, source, bytes);
}

// Multiplies in size_t, since the row offset of a large image can exceed an int.
inline uint8_t* RowOf(const Surface& s, int y)
{
    return s.image + (size_t)y * (size_t)s.pitch;
}

// Source column (or row) of destination index i: floor((i + 0.5) * sourceSize / destSize) in
// 16.16 fixed point.
// Wide arithmetic: surfaces of any int size must not overflow the products.
inline int PointSample(int i, int sourceSize, int destSize)
{
    // Doubling i + 0.5 keeps it whole, and shifting by 15 instead of 16 takes the factor back out.
    // Shrinking 4 columns to 2, index 0 gives (1 * 4 << 15) / 2 = 65536, which is column 1, and
    // index 1 gives column 3.
    const uint128 position = (((uint128)(2 * (uint64_t)i + 1) * (uint64_t)sourceSize) << 15) / (uint64_t)destSize;
    const uint128 index = position >> 16;
    return index < (uint128)sourceSize ? (int)index : sourceSize - 1;
}

// A bilinear sample position in 16.16 fixed point.
inline int64_t BilinearPosition(int i, int sourceSize, int destSize)
{
    // Shrinking matches texel centres, hence the half texel, 32768, taken off. From 4 to 2, index
    // 0 gives 65536 - 32768 = 32768, midway between texels 0 and 1. The comparison comes before
    // the subtraction because the unsigned value would wrap.
    if (destSize < sourceSize)
    {
        const uint128 position = (((uint128)(2 * (uint64_t)i + 1) * (uint64_t)sourceSize) << 15) / (uint64_t)destSize;
        return position < 32768 ? 0 : (int64_t)(position - 32768);
    }
    // Here the source size is 1 as well, so texel 0 is the only choice; the division below would
    // be by zero.
    if (destSize == 1)
        return 0;
    // Enlarging puts the first and last destination texels exactly on the first and last source
    // texels. From 3 to 5, index 1 gives (1 * 2 << 16) / 4 = 32768, halfway between texels 0 and
    // 1, and index 4 gives 131072, texel 2.
    return (int64_t)((((uint128)(uint64_t)i * (uint64_t)(sourceSize - 1)) << 16) / (uint64_t)(destSize - 1));
}

// The two source texels that one destination column or row blends. The first one's weight is 65536
// minus the stored weight, so the pair sums to 65536.
struct Tap
{
    int first; // index of the lower texel
    int second; // the next one, or the last texel itself
    uint32_t weight; // of the second, 0 to 65535
};

void MakeTaps(std::vector<Tap>& taps, int sourceSize, int destSize)
{
    taps.resize((size_t)destSize);
    for (int i = 0; i < destSize; ++i)
    {
        const int64_t position = BilinearPosition(i, sourceSize, destSize);
        int first = (int)(position >> 16);
        if (first > sourceSize - 1)
            first = sourceSize - 1;
        // At the edge both taps name the last texel, so nothing past it is read and the weight no
        // longer matters.
        const int second = first + 1 < sourceSize ? first + 1 : first;
        taps[(size_t)i] = Tap{first, second, (uint32_t)(position & 0xFFFF)};
    }
}

// Blends four texels channel by channel, in one format shared by source and destination. Acc must
// hold a channel's maximum times 65536 twice over, plus the rounding term.
template<int B, class Acc>
void BilinearIntRows(const Surface& dest, const Surface& source, const std::vector<Tap>& columns,
                     const std::vector<Tap>& rows)
{
    uint32_t masks[4];
    ChannelMasks(source.format, masks);
    // Gathers the channels that are present so the inner loop visits only those; bits outside the
    // masks are written as zero.
    uint32_t channelMask[4];
    int channelLow[4];
    int channels = 0;
    for (int c = 0; c < 4; ++c)
    {
        if (masks[c] != 0)
        {
            channelMask[channels] = masks[c];
            channelLow[channels] = LowBit(masks[c]);
            ++channels;
        }
    }
    // The horizontal and vertical weights together scale a value by 2 to the power 32, so this is
    // one half at that scale and makes the final shift round to nearest. Blending 10 and 21
    // equally gives 15.5, which becomes 16.
    const Acc half = (Acc)1 << 31;
    for (int y = 0; y < dest.height; ++y)
    {
        const Tap& r = rows[(size_t)y];
        const uint8_t* top = RowOf(source, r.first);
        const uint8_t* bottom = RowOf(source, r.second);
        const Acc wy1 = r.weight, wy0 = 65536 - r.weight;
        uint8_t* out = RowOf(dest, y);
        for (int x = 0; x < dest.width; ++x)
        {
            const Tap& c = columns[(size_t)x];
            const uint32_t t00 = Load<B>(top + (size_t)c.first * B), t01 = Load<B>(top + (size_t)c.second * B);
            const uint32_t t10 = Load<B>(bottom + (size_t)c.first * B), t11 = Load<B>(bottom + (size_t)c.second * B);
            const Acc wx1 = c.weight, wx0 = 65536 - c.weight;
            uint32_t texel = 0;
            for (int k = 0; k < channels; ++k)
            {
                // The channel is moved down to bit 0 before weighting, so that neighbouring
                // channels cannot carry into it, and moved back afterwards.
                const uint32_t m = channelMask[k];
                const int low = channelLow[k];
                const Acc upper = (Acc)((t00 & m) >> low) * wx0 + (Acc)((t01 & m) >> low) * wx1;
                const Acc lower = (Acc)((t10 & m) >> low) * wx0 + (Acc)((t11 & m) >> low) * wx1;
                const uint32_t v = (uint32_t)((upper * wy0 + lower * wy1 + half) >> 32);
                texel |= (v << low) & m;
            }
            Store<B>(out + (size_t)x * B, texel);
        }
    }
}

void BilinearFloatRows(const Surface& dest, const Surface& source, const std::vector<Tap>& columns,
                       const std::vector<Tap>& rows)
{
    // Components are blended by position, without regard to which channel they hold, so unmapped
    // ones are blended as well. The source's texel size also steps through the destination, which
    // requires equal formats.
    const int bytes = source.format.GetBytesPerTexel();
    const int components = bytes / 4;
    for (int y = 0; y < dest.height; ++y)
    {
        const Tap& r = rows[(size_t)y];
        const uint8_t* top = RowOf(source, r.first);
        const uint8_t* bottom = RowOf(source, r.second);
        const float fy = (float)r.weight / 65536.0f;
        uint8_t* out = RowOf(dest, y);
        for (int x = 0; x < dest.width; ++x)
        {
            const Tap& c = columns[(size_t)x];
            const float fx = (float)c.weight / 65536.0f;
            for (int k = 0; k < components; ++k)
            {
                float v00, v01, v10, v11;
                std::memcpy(&v00, top + (size_t)c.first * bytes + 4 * k, 4);
                std::memcpy(&v01, top + (size_t)c.second * bytes + 4 * k, 4);
                std::memcpy(&v10, bottom + (size_t)c.first * bytes + 4 * k, 4);
                std::memcpy(&v11, bottom + (size_t)c.second * bytes + 4 * k, 4);
                const float upper = v00 + (v01 - v00) * fx;
                const float lower = v10 + (v11 - v10) * fx;
                const float v = upper + (lower - upper) * fy;
                std::memcpy(out + (size_t)x * bytes + 4 * k, &v, 4);
            }
        }
    }
}

template<int B>
void BilinearIntRowsFor(const Surface& dest, const Surface& source, const std::vector<Tap>& columns,
                        const std::vector<Tap>& rows)
{
    // Channels of up to 16 bits fit the weighted sums in 64 bits.
    const uint32_t wide = 0xFFFF0000u;
    uint32_t masks[4];
    ChannelMasks(source.format, masks);
    bool narrow = true;
    // Moving a mask down to bit 0 gives the channel's largest value. 0xFFFF0000 becomes 0xFFFF and
    // stays narrow; 0xFFFFFFFF has bits above 15 and needs the 128-bit sums.
    for (uint32_t m : masks)
        if (m != 0 && ((m >> LowBit(m)) & wide) != 0)
            narrow = false;
    if (narrow)
        BilinearIntRows<B, uint64_t>(dest, source, columns, rows);
    else
        BilinearIntRows<B, uint128>(dest, source, columns, rows);
}

// Requires equal formats on both surfaces, which Blit checks before calling. The taps of an axis
// depend only on its two sizes, so they are made once and reused for the whole image.
void BilinearScale(const Surface& dest, const Surface& source)
{
    std::vector<Tap> columns, rows;
    MakeTaps(columns, source.width, dest.width);
    MakeTaps(rows, source.height, dest.height);
    if (source.format.kind == kPixelFloat)
    {
        BilinearFloatRows(dest, source, columns, rows);
        return;
    }
    switch (source.format.GetBytesPerTexel())
    {
        case 1: BilinearIntRowsFor<1>(dest, source, columns, rows); break;
        case 2: BilinearIntRowsFor<2>(dest, source, columns, rows); break;
        case 3: BilinearIntRowsFor<3>(dest, source, columns, rows); break;
        default: BilinearIntRowsFor<4>(dest, source, columns, rows); break;
    }
}

// A constant B lets each memcpy become a plain load and store.
template<int B>
void CopySampledRow(const uint8_t* source, const int32_t* offsets, uint8_t* dest, int count)
{
    for (int i = 0; i < count; ++i)
        std::memcpy(dest + (size_t)i * B, source + offsets[i], B);
}

void PointScale(const Surface& dest, const Surface& source)
{
    const int sourceBytes = source.format.GetBytesPerTexel();
    const int destBytes = dest.format.GetBytesPerTexel();
    // The columns sampled are the same in every row, so their byte offsets are worked out once;
    // only the source row is looked up per destination row.
    std::vector<int32_t> offsets((size_t)dest.width);
    for (int x = 0; x < dest.width; ++x)
        offsets[(size_t)x] = PointSample(x, source.width, dest.width) * sourceBytes;
    const bool same = dest.format == source.format;
    // Built in either case but used only when the formats differ; equal formats copy texels
    // unchanged below.
    const RowConverter converter(dest.format, source.format);
    for (int y = 0; y < dest.height; ++y)
    {
        const uint8_t* in = RowOf(source, PointSample(y, source.height, dest.height));
        uint8_t* out = RowOf(dest, y);
        if (!same)
        {
            converter.Convert(in, offsets.data(), out, dest.width);
            continue;
        }
        switch (destBytes)
        {
            case 1: CopySampledRow<1>(in, offsets.data(), out, dest.width); break;
            case 2: CopySampledRow<2>(in, offsets.data(), out, dest.width); break;
            case 3: CopySampledRow<3>(in, offsets.data(), out, dest.width); break;
            case 4: CopySampledRow<4>(in, offsets.data(), out, dest.width); break;
            case 16: CopySampledRow<16>(in, offsets.data(), out, dest.width); break;
            default:
                // Reached by the 8 and 12 byte float texels, the usable sizes without a case of
                // their own.
                for (int x = 0; x < dest.width; ++x)
                    std::memcpy(out + (size_t)x * destBytes, in + offsets[(size_t)x], (size_t)destBytes);
                break;
        }
    }
}
} // namespace

bool PixelFormat::IsUsable() const
{
    // Integer texels must be 1 to 4 whole bytes, since Load and Store handle no other size.
    if (IsIntegerKind(kind))
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (kind != kPixelFloat || bits < 32 || bits > 128 || bits % 32 != 0)
        return false;
    // Component numbers above the count would reach past the texel: in a 96-bit format, alpha 4
    // would be read at byte 12 of a 12-byte texel. Zero passes, as it marks an absent channel.
    const uint32_t components = bits / 32;
    return red <= components && green <= components && blue <= components && alpha <= components;
}

void ConvertTexel(const PixelFormat& destFormat, void* dest, const PixelFormat& sourceFormat, const void* source)
{
    // An unusable format leaves dest unchanged, and the caller gets no signal of it.
    if (!destFormat.IsUsable() || !sourceFormat.IsUsable())
        return;
    if (destFormat == sourceFormat)
    {
        std::memmove(dest, source, (size_t)destFormat.GetBytesPerTexel());
        return;
    }
    // The row function is chosen again on each call, so converting many texels is cheaper through
    // Blit, which builds one converter per surface.
    const RowConverter converter(destFormat, sourceFormat);
    converter.Convert(static_cast<const uint8_t*>(source), nullptr, static_cast<uint8_t*>(dest), 1);
}

bool Blit(const Surface& dest, const Surface& source, BlitMode mode)
{
    // Nothing has been written when false is returned.
    if (!IsUsableSurface(dest) || !IsUsableSurface(source))
        return false;
    const bool same = dest.format == source.format;
    // Copy mode crops to the smaller width and height, starting at the first texel of the first
    // row. Equal sizes come here in any mode, as there is nothing to scale.
    if (mode == kBlitCopy || (dest.width == source.width && dest.height == source.height))
    {
        const int width = std::min(dest.width, source.width);
        const int height = std::min(dest.height, source.height);
        if (same)
        {
            const size_t rowBytes = (size_t)width * (size_t)dest.format.GetBytesPerTexel();
            // With equal pitches and no padding the rows touch, so the image is copied as one
            // block. Otherwise it goes row by row, which leaves the destination's padding and
            // uncovered columns as they were.
            if (dest.pitch == source.pitch && (int64_t)rowBytes == dest.pitch)
                CopyBytes(dest.image, source.image, rowBytes * (size_t)height);
            else
                for (int y = 0; y < height; ++y)
                    CopyBytes(RowOf(dest, y), RowOf(source, y), rowBytes);
            return true;
        }
        const RowConverter converter(dest.format, source.format);
        for (int y = 0; y < height; ++y)
            converter.Convert(RowOf(source, y), nullptr, RowOf(dest, y), width);
        return true;
    }
    // Bilinear scaling works within one format, so a bilinear request between different formats is
    // carried out by point sampling, which converts as it samples.
    if (mode == kBlitBilinear && same)
        BilinearScale(dest, source);
    else
        PointScale(dest, source);
    return true;
}
} // namespace pixelconvert
