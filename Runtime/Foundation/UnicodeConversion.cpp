/*
 * Converts text between UTF-8 and UTF-16 with two cursor-based loops and a set of wrappers around
 * them. Each loop decodes one code point, checks that its output fits and only then writes it; the
 * caller's cursors are updated once at the end, so they rest on a character boundary. The wrappers
 * offer enough target space for the longest result, run the loops leniently and turn the result
 * code into a bool and a count, which the container versions use to trim their output.
 */
#include "Runtime/Foundation/UnicodeConversion.h"

namespace
{
const uint32_t kReplacementCharacter = 0xFFFD;
const uint32_t kMaxBMP = 0xFFFF;
const uint32_t kMaxUTF16 = 0x10FFFF;
const uint32_t kHighSurrogateStart = 0xD800;
const uint32_t kHighSurrogateEnd = 0xDBFF;
const uint32_t kLowSurrogateStart = 0xDC00;
const uint32_t kLowSurrogateEnd = 0xDFFF;

// Trailing bytes after a lead byte; 4 and 5 are never legal.
int TrailingBytes(uint8_t lead)
{
    // Continuation bytes (0x80 to 0xBF) also end up here as sequences of length one, which
    // IsLegalUTF8 then refuses.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// What the accumulation adds on top of the code point for each sequence length.
const uint32_t kLengthOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
// Indexed by sequence length in bytes, 1 to 4. Entry 1 is 0 because an ASCII byte carries no
// length mark.
const uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// One complete sequence of the given length: shortest form, no surrogates, nothing beyond U+10FFFF.
bool IsLegalUTF8(const uint8_t* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
    {
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    }
    const uint8_t lead = source[0];
    if (length == 1)
        return lead < 0x80;
    // C0 and C1 could only start an overlong form of ASCII, and F5 upwards would lie beyond
    // U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return false;
    // Four leads narrow the range of the second byte. After E0 a value below A0 would fit in two
    // bytes, and after F0 one below 90 would fit in three. ED A0 would begin the surrogates at
    // U+D800, and F4 90 would be U+110000.
    switch (lead)
    {
    case 0xE0:
        return source[1] >= 0xA0;
    case 0xED:
        return source[1] < 0xA0;
    case 0xF0:
        return source[1] >= 0x90;
    case 0xF4:
        return source[1] < 0x90;
    default:
        return true;
    }
}
}

UnicodeConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                           uint16_t* targetEnd, bool lenient)
{
    UnicodeConversionResult result = kUnicodeConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const int trailing = TrailingBytes(*source);
        // This must precede the legality check, which reads the whole sequence. With E2 82 at the
        // end, trailing is 2 and only 2 bytes are left, so the third byte is never touched.
        if (trailing >= sourceEnd - source)
        {
            result = kUnicodeSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, trailing + 1))
        {
            result = kUnicodeSourceIllegal;
            break;
        }
        uint32_t codePoint = 0;
        for (int i = 0; i <= trailing; ++i)
        {
            if (i != 0)
                codePoint <<= 6;
            codePoint += source[i];
        }
        // The loop adds whole bytes, marker bits included, and one subtraction removes them all.
        // For C3 A9: (0xC3 << 6) + 0xA9 = 0x3169, minus 0x3080 gives U+00E9.
        codePoint -= kLengthOffsets[trailing];

        if (codePoint <= kMaxBMP)
        {
            if (target >= targetEnd)
            {
                result = kUnicodeTargetExhausted;
                break;
            }
            if (codePoint >= kHighSurrogateStart && codePoint <= kLowSurrogateEnd)
            {
                if (!lenient)
                {
                    result = kUnicodeSourceIllegal;
                    break;
                }
                codePoint = kReplacementCharacter;
            }
            *target++ = (uint16_t)codePoint;
        }
        else if (codePoint > kMaxUTF16)
        {
            if (!lenient)
            {
                result = kUnicodeSourceIllegal;
                break;
            }
            if (target >= targetEnd)
            {
                result = kUnicodeTargetExhausted;
                break;
            }
            *target++ = (uint16_t)kReplacementCharacter;
        }
        else
        {
            // Room for both units is checked before either is written, so the output never ends in
            // half a pair.
            if (target + 1 >= targetEnd)
            {
                result = kUnicodeTargetExhausted;
                break;
            }
            // U+1F600 becomes 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            codePoint -= 0x10000;
            *target++ = (uint16_t)((codePoint >> 10) + kHighSurrogateStart);
            *target++ = (uint16_t)((codePoint & 0x3FF) + kLowSurrogateStart);
        }
        // The source moves only after its output is written, so each break above leaves it at the
        // start of the unconverted sequence.
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UnicodeConversionResult ConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                           uint8_t* targetEnd, bool lenient)
{
    UnicodeConversionResult result = kUnicodeConversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const uint16_t* characterStart = source;
        uint32_t codePoint = *source++;
        if (codePoint >= kHighSurrogateStart && codePoint <= kHighSurrogateEnd)
        {
            // A high surrogate in the last position sees 0 as its partner and counts as unpaired;
            // this direction does not report an exhausted source.
            const uint32_t next = source < sourceEnd ? *source : 0;
            if (next >= kLowSurrogateStart && next <= kLowSurrogateEnd)
            {
                // The constant removes both surrogate bases and adds back 0x10000 in one step:
                // D83D DE00 gives 0x361D200 - 0x35FDC00 = 0x1F600.
                codePoint = (codePoint << 10) + next - 0x35FDC00u;
                ++source;
            }
            else if (!lenient)
            {
                source = characterStart;
                result = kUnicodeSourceIllegal;
                break;
            }
            else
            {
                // Its own three bytes (ED A0 80 and up) would be rejected by the other direction,
                // emptying the whole text there.
                codePoint = kReplacementCharacter;
            }
        }
        else if (codePoint >= kLowSurrogateStart && codePoint <= kLowSurrogateEnd)
        {
            if (!lenient)
            {
                source = characterStart;
                result = kUnicodeSourceIllegal;
                break;
            }
            codePoint = kReplacementCharacter;
        }

        int length;
        if (codePoint < 0x80)
            length = 1;
        else if (codePoint < 0x800)
            length = 2;
        else if (codePoint <= kMaxBMP)
            length = 3;
        else
            length = 4;
        if (targetEnd - target < length)
        {
            // The units were consumed while decoding, so the cursor is rewound; a caller can
            // resume here with a new target without losing half a pair.
            source = characterStart;
            result = kUnicodeTargetExhausted;
            break;
        }
        // The bytes are written from last to first, as the low six bits come off first. U+20AC
        // yields AC, then 82, and the remaining 2 joins the mark E0 as E2.
        target += length;
        uint8_t* out = target;
        for (int i = length - 1; i > 0; --i)
        {
            *--out = (uint8_t)((codePoint | 0x80) & 0xBF);
            codePoint >>= 6;
        }
        *--out = (uint8_t)(codePoint | kLeadMarks[length]);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8ToUTF16Buffer(const char* utf8, size_t byteCount, uint16_t* out, size_t& outCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8);
    uint16_t* target = out;
    // One unit per input byte is enough, because even a four-byte sequence produces only two
    // units.
    const UnicodeConversionResult result = ConvertUTF8toUTF16(&source, source + byteCount, &target, out + byteCount, true);
    if (result == kUnicodeSourceIllegal)
    {
        outCount = 0;
        return false;
    }
    outCount = (size_t)(target - out);
    return true;
}

bool ConvertUTF8ToUTF16Array(const std::string& text, dynamic_array<uint16_t>& out)
{
    out.resize_uninitialized(text.size());
    size_t count = 0;
    const bool converted = ConvertUTF8ToUTF16Buffer(text.data(), text.size(), out.data(), count);
    out.resize_uninitialized(count);
    return converted;
}

bool ConvertUTF16ToUTF8Buffer(const uint16_t* units, size_t count, char* out, size_t& outCount)
{
    const uint16_t* source = units;
    uint8_t* target = reinterpret_cast<uint8_t*>(out);
    // Four bytes per unit cannot run out: a single unit needs at most three, and a surrogate pair
    // needs four for its two units.
    const UnicodeConversionResult result =
        ConvertUTF16toUTF8(&source, units + count, &target, target + count * 4, true);
    if (result != kUnicodeConversionOK)
    {
        outCount = 0;
        return false;
    }
    outCount = (size_t)(target - reinterpret_cast<uint8_t*>(out));
    return true;
}

bool ConvertUTF16ArrayToUTF8String(const dynamic_array<uint16_t>& units, std::string& out)
{
    out.resize(units.size() * 4);
    size_t count = 0;
    const bool converted = ConvertUTF16ToUTF8Buffer(units.data(), units.size(), out.data(), count);
    out.resize(count);
    return converted;
}

bool ConvertUTF16CharToUTF8String(uint16_t unit, std::string& out)
{
    // A single unit takes at most three bytes. Half of a surrogate pair has no partner here, so it
    // comes out as U+FFFD, the bytes EF BF BD.
    char bytes[4];
    size_t count = 0;
    const bool converted = ConvertUTF16ToUTF8Buffer(&unit, 1, bytes, count);
    out.assign(bytes, count);
    return converted;
}
