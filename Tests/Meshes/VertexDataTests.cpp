// The vertex container: layouts, re-layout and conversion, byte order, the stored form and its
// refusals, and the device's batching transform over its upload record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/GfxDeviceBatching.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Serialization/SerializationTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
// One bit per channel, in the order of the channel numbers: position 0x01, normal 0x02, colour
// 0x04, uv0 0x08, second uv 0x10, tangent 0x20. Masks written as literals in the tests combine
// these bits, so 0x23 is position, normal and tangent.
const uint32_t kAll = kVertexChannelMaskAll;

// One expected layout. The offset and stream arrays are indexed by channel number. Two strides are
// enough because the layouts used here fill at most two streams; the test expects the remaining
// stream records to be zero.
struct LayoutCase
{
    const char* name;
    const VertexStreamsLayout* streams;
    const VertexChannelsLayout* channels;
    uint32_t count;
    uint8_t offsets[kVertexChannelCount]; // channel offsets inside their stream
    uint8_t channelStream[kVertexChannelCount];
    uint8_t strides[2];
    uint32_t stream1Offset;
    uint32_t dataSize;
};

// Offsets are running sums of channel sizes within a stream. In the float form these are 12, 12,
// 4, 8, 8 and 16 bytes, so the single stream has stride 60 and three vertices take 180. Skinned,
// stream 0 holds position, normal and tangent (12 + 12 + 16 = 40) and stream 1 the rest (20).
// Three vertices end stream 0 at 120, stream 1 starts at 128 after padding, and the size is 128 +
// 60 = 188. The tail is not padded.
const LayoutCase kLayoutCases[] = {
    {"single float 0", &kVertexStreamsSingle, &kVertexChannelsFloat, 0, {0, 12, 24, 28, 36, 44}, {0, 0, 0, 0, 0, 0}, {60, 0}, 0, 0},
    {"single float 3", &kVertexStreamsSingle, &kVertexChannelsFloat, 3, {0, 12, 24, 28, 36, 44}, {0, 0, 0, 0, 0, 0}, {60, 0}, 0, 180},
    {"single half 0", &kVertexStreamsSingle, &kVertexChannelsHalf, 0, {0, 12, 20, 24, 28, 32}, {0, 0, 0, 0, 0, 0}, {40, 0}, 0, 0},
    {"single half 3", &kVertexStreamsSingle, &kVertexChannelsHalf, 3, {0, 12, 20, 24, 28, 32}, {0, 0, 0, 0, 0, 0}, {40, 0}, 0, 120},
    {"single byte 0", &kVertexStreamsSingle, &kVertexChannelsByte, 0, {0, 12, 16, 20, 24, 28}, {0, 0, 0, 0, 0, 0}, {32, 0}, 0, 0},
    {"single byte 3", &kVertexStreamsSingle, &kVertexChannelsByte, 3, {0, 12, 16, 20, 24, 28}, {0, 0, 0, 0, 0, 0}, {32, 0}, 0, 96},
    {"skinned float 0", &kVertexStreamsSkinned, &kVertexChannelsFloat, 0, {0, 12, 0, 4, 12, 24}, {0, 0, 1, 1, 1, 0}, {40, 20}, 0, 0},
    {"skinned float 3", &kVertexStreamsSkinned, &kVertexChannelsFloat, 3, {0, 12, 0, 4, 12, 24}, {0, 0, 1, 1, 1, 0}, {40, 20}, 128, 188},
    {"skinned half 0", &kVertexStreamsSkinned, &kVertexChannelsHalf, 0, {0, 12, 0, 4, 8, 20}, {0, 0, 1, 1, 1, 0}, {28, 12}, 0, 0},
    {"skinned half 3", &kVertexStreamsSkinned, &kVertexChannelsHalf, 3, {0, 12, 0, 4, 8, 20}, {0, 0, 1, 1, 1, 0}, {28, 12}, 96, 132},
    {"skinned byte 0", &kVertexStreamsSkinned, &kVertexChannelsByte, 0, {0, 12, 0, 4, 8, 16}, {0, 0, 1, 1, 1, 0}, {20, 12}, 0, 0},
    {"skinned byte 3", &kVertexStreamsSkinned, &kVertexChannelsByte, 3, {0, 12, 0, 4, 8, 16}, {0, 0, 1, 1, 1, 0}, {20, 12}, 64, 100},
};

// Fills every present Float channel of vertex v with recognisable values and colours with bytes.
void FillFloatVertices(VertexData& data)
{
    // Expects a float layout: apart from colours, components are written four bytes apart whatever
    // the channel's format, so a half or byte layout would be overrun. Tests that need compressed
    // data fill floats first and then convert with Resize.
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        // A channel missing from the mask gives a null pointer and is skipped, which lets the same
        // filler serve partial layouts such as 0x09.
        uint8_t* p = data.GetChannelPointer(c);
        if (p == nullptr)
            continue;
        const ChannelInfo& info = data.GetChannel(c);
        // The pointer steps by the stride of the stream that holds the channel, not by the
        // channel's own size, since the channels of a stream are interleaved. The step sits in the
        // loop header so that the colour branch's continue still advances it.
        for (uint32_t v = 0; v < data.GetVertexCount(); ++v, p += data.GetChannelStride(c))
        {
            // A colour is one four-byte element, so it is written as bytes and must not reach the
            // float loop below.
            if (info.format == kChannelFormatColor)
            {
                const uint8_t rgba[4] = {(uint8_t)(10 + v), (uint8_t)(20 + v), (uint8_t)(30 + v), 255};
                memcpy(p, rgba, 4);
                continue;
            }
            // Outside normals and tangents the values are multiples of 0.25. uv0 of vertex 1, for
            // example, is 0.25 * 10 - 3 + 3 = 2.5, then 2.75. Numbers this small and coarse fit a
            // half float exactly. The sines generally do not, so normals and tangents are what
            // exercise rounding.
            for (int k = 0; k < info.dimension; ++k)
            {
                // Unit-range values for normals and tangents, larger ones elsewhere.
                const float value = (c == kVertexChannelNormal || c == kVertexChannelTangent)
                                        ? std::sin(0.7f * (float)(v * 4 + k) + (float)c)
                                        : 0.25f * (float)(v * 10 + k) - 3.0f + (float)c;
                // The channel pointer is a byte pointer into an interleaved block, so the float is
                // copied in rather than stored through a cast.
                memcpy(p + 4 * k, &value, 4);
            }
        }
    }
}

// Reads a channel as tightly packed floats, components per vertex, whatever format it is stored
// in. Tests can therefore compare the same channel across layouts with different strides and
// formats.
std::vector<float> Channel(const VertexData& data, int channel, int components)
{
    std::vector<float> values((size_t)data.GetVertexCount() * components);
    // EXPECT and not ASSERT: the fatal macros return without a value, which a function returning a
    // vector cannot do.
    EXPECT_TRUE(ExtractVertexChannelFloats(data, channel, components, values.data()));
    return values;
}

// Reads a bare VertexData, with no enclosing object, from the start of the bytes. The result is
// the position at which the reader finished; comparing it with the size of the input shows that
// the stored form was consumed exactly.
template<class Reader>
size_t ReadVertexData(VertexData& data, dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader source(bytes);
    Reader reader(flags);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    data.Transfer(reader);
    return reader.GetCachedReader().End();
}

// A three-vertex, all-channel float layout written with the current form, followed by a marker word.
struct StoredWithMarker
{
    // Not owned: the holder points at a container of the test, which must outlive the transfer.
    VertexData* data;
    // Comes directly after the vertex data, so it reads back correctly only if the vertex data
    // consumed exactly its stored length. Tests that read start it at 0, so that the default
    // cannot pass for a value that was read.
    uint32_t marker = 0xC0FFEE;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(*data, "m_VertexData");
        transfer.Transfer(marker, "marker");
    }
};

// With the default arguments the result is 276 bytes: 92 before the vertex bytes, 3 * 60 = 180 of
// vertex bytes, then the four-byte marker at 272. The tests that patch the stored form rely on
// these positions.
dynamic_array<uint8_t> WriteThreeVertices(const VertexStreamsLayout& streams = kVertexStreamsSingle, uint32_t flags = 0)
{
    VertexData data;
    EXPECT_TRUE(data.Resize(3, kAll, streams, kVertexChannelsFloat));
    FillFloatVertices(data);
    StoredWithMarker holder{&data};
    return SerializationTest::WriteObject<DirectWriter>(holder, flags);
}

// Overwrites four bytes in the machine's own byte order, which suits bytes from DirectWriter but
// not from the swapping writer. The whole word must lie inside the array, as nothing here grows
// it.
void PutWord(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }

// Byte positions in the current stored form.
const size_t kCountAt = 4, kChannelsAt = 12, kStreamsAt = 40, kDataSizeAt = 88;
// m_CurrentChannels 0, three vertices, one stream of position and uv0, then 60 bytes.
struct OldForm
{
    // The first word, the current channels, is 0, so a reader has to find the channels in the
    // masks 0x08 and 0x01 further on. The 99 is a value that must not come back as a stride.
    uint32_t words[2 + 16] = {0, 3, 0x08, 0, 99, 16, 0x01, 0, 0, 0};
    uint32_t size = 60;
    float data[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char* GetTypeString() { return "Old"; }
    template<class T>
    void Transfer(T& transfer)
    {
        for (uint32_t& w : words)
            transfer.Transfer(w, "w");
        // The size goes before the bytes, and the same member gives the length of the untyped
        // block: 60 bytes, the fifteen floats of data.
        transfer.TransferUntyped(size, "m_DataSize");
        transfer.TransferUntypedData(size, data);
    }
};
} // namespace

// Checks the layout arithmetic against the table without touching vertex memory, including empty
// containers. With no vertices the offsets and strides are still worked out, while the data size
// and the start of stream 1 are 0.
TEST(VertexDataLayout, OffsetsStridesAndSizesOfEveryLayout)
{
    for (const LayoutCase& c : kLayoutCases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        ASSERT_TRUE(data.BuildLayout(kAll, c.count, *c.streams, *c.channels));
        EXPECT_EQ(kAll, data.GetChannelMask());
        EXPECT_EQ(c.count, data.GetVertexCount());
        EXPECT_EQ(c.dataSize, data.GetDataSize());
        EXPECT_EQ((uint32_t)c.strides[0] + c.strides[1], data.GetVertexSize());
        EXPECT_EQ(c.strides[0], data.GetStream(0).stride);
        EXPECT_EQ(c.strides[1], data.GetStream(1).stride);
        EXPECT_EQ(0u, data.GetStream(0).offset);
        EXPECT_EQ(c.stream1Offset, data.GetStream(1).offset);
        EXPECT_EQ(c.streams->channelMasks[0], data.GetStream(0).channelMask);
        EXPECT_EQ(c.streams->channelMasks[1], data.GetStream(1).channelMask);
        // The three fields are OR-ed together, so one comparison with zero covers them all.
        for (int s = 2; s < kMaxVertexStreams; ++s)
            EXPECT_EQ(0u, data.GetStream(s).channelMask | data.GetStream(s).offset | data.GetStream(s).stride);
        for (int ch = 0; ch < kVertexChannelCount; ++ch)
        {
            EXPECT_EQ(c.offsets[ch], data.GetChannel(ch).offset) << ch;
            EXPECT_EQ(c.channelStream[ch], data.GetChannel(ch).stream) << ch;
            EXPECT_EQ(c.channels->channels[ch].format, data.GetChannel(ch).format) << ch;
            EXPECT_EQ(c.channels->channels[ch].dimension, data.GetChannel(ch).dimension) << ch;
        }
        EXPECT_EQ(nullptr, data.GetDataPtr()); // a layout build allocates nothing
        EXPECT_TRUE(data.ConformsToStreamsLayout(*c.streams));
        EXPECT_TRUE(data.ConformsToChannelsLayout(*c.channels));
    }
}

// The channels kept are those both asked for and held by a stream. Asked for: 0x09, position and
// uv0. Held: position in stream 0, normal in stream 1. Only position is in both, so stream 1 ends
// up with an empty mask and the size is 5 * 12 = 60.
TEST(VertexDataLayout, ChannelsNoStreamHoldsAreDroppedAndAbsentRecordsAreZero)
{
    VertexData data;
    const VertexStreamsLayout positionsOnly = {{0x01, 0x02, 0, 0}};
    ASSERT_TRUE(data.BuildLayout(0x09, 5, positionsOnly, kVertexChannelsFloat));
    EXPECT_EQ(0x01u, data.GetChannelMask());
    EXPECT_EQ(12u, data.GetStream(0).stride);
    EXPECT_EQ(0u, data.GetStream(1).channelMask);
    EXPECT_EQ(60u, data.GetDataSize());
    for (int ch = 1; ch < kVertexChannelCount; ++ch)
        EXPECT_EQ(0, data.GetChannel(ch).dimension | data.GetChannel(ch).offset | data.GetChannel(ch).format);
    EXPECT_FALSE(data.ConformsToStreamsLayout({{0x02, 0, 0, 0}}));
}

// A refused BuildLayout leaves the previous layout in place. The three bad requests run against
// the same container, and the good layout of three vertices is checked once after them.
TEST(VertexDataLayout, LayoutsThatDoNotFitAreRefusedUnchanged)
{
    VertexData data;
    ASSERT_TRUE(data.BuildLayout(kAll, 3, kVertexStreamsSingle, kVertexChannelsFloat));
    VertexChannelsLayout wide = kVertexChannelsFloat;
    // The tangent starts at byte 44, so the stride would be 44 + 240 = 284, more than the 255 a
    // stride may reach.
    wide.channels[kVertexChannelTangent].dimension = 60; // 240 bytes: the stride passes 255
    EXPECT_FALSE(data.BuildLayout(kAll, 3, kVertexStreamsSingle, wide));
    VertexChannelsLayout badFormat = kVertexChannelsFloat;
    badFormat.channels[kVertexChannelNormal].format = 9;
    EXPECT_FALSE(data.BuildLayout(kAll, 3, kVertexStreamsSingle, badFormat));
    // 60 bytes times 2^27 vertices passes 32 bits.
    EXPECT_FALSE(data.BuildLayout(kAll, 1u << 27, kVertexStreamsSingle, kVertexChannelsFloat));
    EXPECT_EQ(3u, data.GetVertexCount());
    EXPECT_EQ(180u, data.GetDataSize());
    EXPECT_EQ(60u, data.GetStream(0).stride);
}

// Converts float to half and back, changing the stream layout on the way out and again on the way
// back, so moving channels between streams and converting them are tested together. The originals
// are extracted first because Resize rewrites the container in place.
TEST(VertexDataConversion, FloatToHalfAndBackKeepsValuesToHalfPrecision)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(4, kAll, kVertexStreamsSingle, kVertexChannelsFloat));
    FillFloatVertices(data);
    const std::vector<float> normals = Channel(data, kVertexChannelNormal, 3);
    const std::vector<float> uvs = Channel(data, kVertexChannelTexCoord0, 2);
    const std::vector<float> tangents = Channel(data, kVertexChannelTangent, 4);
    const std::vector<float> positions = Channel(data, kVertexChannelVertex, 3);

    // The capture starts before the first conversion and covers both, so the final count of zero
    // also rules out messages from the way back.
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(data.Resize(4, kAll, kVertexStreamsSkinned, kVertexChannelsHalf));
    EXPECT_EQ(0, log.Count("Unsupported conversion of vertex formats"));
    EXPECT_TRUE(data.ConformsToChannelsLayout(kVertexChannelsHalf));
    // Normals gain a padding component, which is 0.
    const std::vector<float> halfNormals = Channel(data, kVertexChannelNormal, 4);
    for (size_t v = 0; v < 4; ++v)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(normals[v * 3 + k], halfNormals[v * 4 + k], 1.0f / 1024);
        EXPECT_EQ(0.0f, halfNormals[v * 4 + 3]);
    }
    ASSERT_TRUE(data.Resize(4, kAll, kVertexStreamsSingle, kVertexChannelsFloat));
    const std::vector<float> back = Channel(data, kVertexChannelTexCoord0, 2);
    // Half precision is relative, so the tolerance scales with the value. The small constant keeps
    // it above zero for a uv that is exactly 0, such as the first one.
    for (size_t i = 0; i < uvs.size(); ++i)
        EXPECT_NEAR(uvs[i], back[i], std::fabs(uvs[i]) / 1024 + 1e-6f);
    EXPECT_EQ(positions, Channel(data, kVertexChannelVertex, 3)); // positions stay float
    const std::vector<float> tangentsBack = Channel(data, kVertexChannelTangent, 4);
    for (size_t i = 0; i < tangents.size(); ++i)
        EXPECT_NEAR(tangents[i], tangentsBack[i], 1.0f / 1024);
    EXPECT_EQ(0, log.Count());
}

// One vertex is enough, and it lets the values be copied straight to the channel pointers with no
// stride to step over. Position is in the mask but stays zero and unchecked.
TEST(VertexDataConversion, FloatToByteRoundsToTheNearestSignedNormalisedByte)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(1, 0x23, kVertexStreamsSingle, kVertexChannelsFloat));
    const float normal[3] = {1.0f, -1.0f, 0.3f};
    memcpy(data.GetChannelPointer(kVertexChannelNormal), normal, 12);
    const float tangent[4] = {0.0f, 0.5f, -0.25f, -1.0f};
    memcpy(data.GetChannelPointer(kVertexChannelTangent), tangent, 16);
    ASSERT_TRUE(data.Resize(1, 0x23, kVertexStreamsSingle, kVertexChannelsByte));
    const int8_t* n = (const int8_t*)data.GetChannelPointer(kVertexChannelNormal);
    // b = round((255 v - 1) / 2): 1 -> 127, -1 -> -128, 0.3 -> 38 (37.75).
    EXPECT_EQ(127, n[0]);
    // Both ends of the byte range are used: (-255 - 1) / 2 = -128. The way back gives (2 * -128 +
    // 1) / 255 = -1 exactly, so no clamping is needed to keep -1 and 1 intact.
    EXPECT_EQ(-128, n[1]);
    EXPECT_EQ(38, n[2]);
    // The float normal has no fourth component, so the padding byte is written as plain 0.
    EXPECT_EQ(0, n[3]);
    // Back to float by (2b + 1) / 255: within one step of 2/255 of the original.
    ASSERT_TRUE(data.Resize(1, 0x23, kVertexStreamsSingle, kVertexChannelsFloat));
    const std::vector<float> normalBack = Channel(data, kVertexChannelNormal, 3);
    const std::vector<float> tangentBack = Channel(data, kVertexChannelTangent, 4);
    EXPECT_FLOAT_EQ(1.0f, normalBack[0]);
    EXPECT_FLOAT_EQ(-1.0f, normalBack[1]);
    // The byte 38 comes back as (2 * 38 + 1) / 255 = 77 / 255, about 0.302 rather than 0.3.
    EXPECT_FLOAT_EQ(77.0f / 255.0f, normalBack[2]);
    // Rounding costs at most half a step, 1 / 255. The tangent's 0 reaches that limit: (0 - 1) / 2
    // = -0.5 lies midway between two bytes, and both of them, 0 and -1, decode to 1 / 255 away
    // from zero. The factor 1.01 leaves room for float error.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(tangent[k], tangentBack[k], 1.01f / 255.0f);
}

// Mask 0x0e is normal, colour and uv0, with no position, so the normal is the first channel in the
// stream. Only vertex 0 is filled in; the rest of the source keeps the zeros Resize gave it.
TEST(VertexDataConversion, HalfToFloatDropsTheNormalPaddingAndColourPairsAreRefused)
{
    VertexData half;
    ASSERT_TRUE(half.Resize(2, 0x0e, kVertexStreamsSingle, kVertexChannelsHalf));
    // The padding is set to 1 and not 0 so that a copy that carried it along would disturb the
    // colour, which directly follows the three float components.
    const uint16_t normal[4] = {0x3C00, 0xBC00, 0x3800, 0x3C00}; // 1, -1, 0.5, padding 1
    memcpy(half.GetChannelPointer(kVertexChannelNormal), normal, 8);
    const uint8_t colour[4] = {1, 2, 3, 4};
    memcpy(half.GetChannelPointer(kVertexChannelColor), colour, 4);
    VertexData copy;
    ASSERT_TRUE(copy.CopyWithLayout(half, 0x0e, kVertexStreamsSingle, kVertexChannelsFloat));
    const float* n = (const float*)copy.GetChannelPointer(kVertexChannelNormal);
    // Exact comparison is right here: 1, -1 and 0.5 have exact half and float forms.
    EXPECT_EQ(1.0f, n[0]);
    EXPECT_EQ(-1.0f, n[1]);
    EXPECT_EQ(0.5f, n[2]);
    EXPECT_EQ(0, memcmp(copy.GetChannelPointer(kVertexChannelColor), colour, 4));

    // Colours stored as floats have no conversion: logged, the channel left as it was (zero).
    VertexChannelsLayout floatColours = kVertexChannelsFloat;
    floatColours.channels[kVertexChannelColor] = {kChannelFormatFloat, 4};
    LogCapture log(LogCapture::kQuietConsole);
    VertexData refused;
    // The call still returns true with one channel unconverted, so the return value does not
    // report such a pair; the log does. It holds one message for two vertices, which makes it one
    // per channel and not one per vertex.
    ASSERT_TRUE(refused.CopyWithLayout(half, 0x0e, kVertexStreamsSingle, floatColours));
    EXPECT_EQ(1, log.Count("Unsupported conversion of vertex formats"));
    const float* c = (const float*)refused.GetChannelPointer(kVertexChannelColor);
    EXPECT_EQ(0.0f, c[0] + c[1] + c[2] + c[3]);
    // The refusal is limited to its own channel: the normal in the same copy is converted as
    // usual.
    EXPECT_EQ(0.5f, ((const float*)refused.GetChannelPointer(kVertexChannelNormal))[2]);
}

// Between the two compressed formats there is no conversion: a half uv0 copied into a byte uv0 (and
// a byte normal into a half one) is logged once and that channel of the destination keeps its bytes;
// the other channels are copied or converted.
TEST(VertexDataConversion, HalfAndByteChannelsDoNotConvertIntoEachOther)
{
    struct Case
    {
        const char* name;
        int channel;
        uint8_t sourceFormat, destFormat;
    } const cases[] = {
        {"half uv0 to byte", kVertexChannelTexCoord0, kChannelFormatFloat16, kChannelFormatByte},
        {"byte normal to half", kVertexChannelNormal, kChannelFormatByte, kChannelFormatFloat16},
    };
    const uint32_t mask = 0x0f; // position, normal, colour, uv0
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData source;
        ASSERT_TRUE(source.Resize(2, mask, kVertexStreamsSingle, kVertexChannelsFloat));
        FillFloatVertices(source);
        // The destination is float except for the channel under test, so the other compressed
        // channel has a valid conversion and only one pair in each case is refused.
        VertexChannelsLayout from = kVertexChannelsHalf, to = kVertexChannelsFloat;
        from.channels[c.channel].format = c.sourceFormat;
        to.channels[c.channel].format = c.destFormat;
        // The source is filled as floats and then converted, because the filler writes floats
        // only. Both steps use supported pairs.
        ASSERT_TRUE(source.Resize(2, mask, kVertexStreamsSingle, from));
        VertexData dest;
        ASSERT_TRUE(dest.Resize(2, mask, kVertexStreamsSingle, to));
        // The pattern is set after Resize, which zeroes new memory. An untouched channel can then
        // be told from one that was overwritten with zeros.
        memset(dest.GetDataPtr(), 0xAB, dest.GetDataSize());
        LogCapture log(LogCapture::kQuietConsole);
        // The copy is called directly on the two sets of records, so that it lands on the block
        // already holding the pattern.
        CopyVertexChannels(2, mask, source.GetChannels(), source.GetStreams(), source.GetDataPtr(), dest.GetChannels(),
                           dest.GetStreams(), dest.GetDataPtr());
        EXPECT_EQ(1, log.Count("Unsupported conversion of vertex formats")) << log.Text();
        const ChannelInfo& kept = dest.GetChannel(c.channel);
        // Counts the bytes the channel's components occupy per vertex: two byte components make 2
        // for uv0, and three halves make 6 for the normal. The normal has three here because the
        // destination keeps the dimension of the float layout.
        const int bytes = (c.destFormat == kChannelFormatByte ? 1 : 2) * kept.dimension;
        for (uint32_t v = 0; v < 2; ++v)
        {
            const uint8_t* p = dest.GetChannelPointer(c.channel) + v * dest.GetChannelStride(c.channel);
            for (int b = 0; b < bytes; ++b)
                EXPECT_EQ(0xAB, p[b]) << "vertex " << v << " byte " << b;
        }
        // The others: positions as stored, the remaining compressed channel as floats, colours as stored.
        EXPECT_EQ(Channel(source, kVertexChannelVertex, 3), Channel(dest, kVertexChannelVertex, 3));
        const int other = c.channel == kVertexChannelNormal ? kVertexChannelTexCoord0 : kVertexChannelNormal;
        EXPECT_EQ(Channel(source, other, 2), Channel(dest, other, 2));
        EXPECT_EQ(
            0, memcmp(source.GetChannelPointer(kVertexChannelColor), dest.GetChannelPointer(kVertexChannelColor), 4));
    }
}

// Runs one container through growth with unchanged records, then through a smaller count with a
// new channel and new streams. The values are extracted before the first Resize, as the reference
// for both steps.
TEST(VertexDataConversion, ResizeKeepsSharedChannelsAndZeroesWhatIsNew)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, 0x09, kVertexStreamsSingle, kVertexChannelsFloat));
    FillFloatVertices(data);
    const std::vector<float> positions = Channel(data, kVertexChannelVertex, 3);
    const std::vector<float> uvs = Channel(data, kVertexChannelTexCoord0, 2);
    // Same records, more vertices: one reallocation; the new vertices are zero.
    ASSERT_TRUE(data.Resize(5, 0x09, kVertexStreamsSingle, kVertexChannelsFloat));
    std::vector<float> grown = Channel(data, kVertexChannelVertex, 3);
    // Three vertices of three floats are the first 9 of the 15 values; the 6 that follow belong to
    // the two new vertices.
    EXPECT_EQ(positions, std::vector<float>(grown.begin(), grown.begin() + 9));
    for (size_t i = 9; i < 15; ++i)
        EXPECT_EQ(0.0f, grown[i]);
    // A new channel in another layout: the old ones move, the new one is zero.
    ASSERT_TRUE(data.Resize(2, 0x0b, kVertexStreamsSkinned, kVertexChannelsFloat));
    // The count falls from 5 to 2, so the first two vertices survive: 6 position floats and 4 uv
    // floats.
    EXPECT_EQ(std::vector<float>(positions.begin(), positions.begin() + 6), Channel(data, kVertexChannelVertex, 3));
    EXPECT_EQ(std::vector<float>(uvs.begin(), uvs.begin() + 4), Channel(data, kVertexChannelTexCoord0, 2));
    EXPECT_EQ(std::vector<float>(6, 0.0f), Channel(data, kVertexChannelNormal, 3));
    // The block is aligned to 32 bytes, also after a change of layout. The read test checks the
    // same for a block that came from stored bytes.
    EXPECT_EQ(0u, (uintptr_t)data.GetDataPtr() % 32);

    VertexData other;
    // Swapping with an empty container hands over the block and leaves the empty state behind,
    // which is why the pointer here becomes null.
    data.Swap(other);
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(2u, other.GetVertexCount());
    EXPECT_EQ(0x0bu, other.GetChannelMask());
}

TEST(VertexDataByteOrder, SwapReversesComponentsButNotColours)
{
    VertexData data;
    // The skinned byte layout brings together the element sizes that matter for swapping:
    // four-byte floats, two-byte halves, single bytes and colours.
    ASSERT_TRUE(data.Resize(2, kAll, kVertexStreamsSkinned, kVertexChannelsByte));
    // The block is at most 88 bytes long, so each byte gets a different value and shows where it
    // came from after the swap.
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = (uint8_t)i;
    std::vector<uint8_t> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    data.SwapByteOrder();
    const uint8_t* after = data.GetDataPtr();
    // Stream 0 vertex 1 (stride 20): position floats reversed, normal bytes kept.
    const size_t v1 = 20;
    EXPECT_EQ(before[v1 + 3], after[v1 + 0]);
    EXPECT_EQ(before[v1 + 0], after[v1 + 3]);
    EXPECT_EQ(before[v1 + 11], after[v1 + 8]);
    // Bytes 12 to 15 are the normal and 16 to 19 the tangent. Their components are one byte each,
    // so there is nothing to reverse.
    for (size_t k = 12; k < 20; ++k)
        EXPECT_EQ(before[v1 + k], after[v1 + k]);
    // Stream 1: colour kept, half uvs reversed in pairs.
    const size_t s1 = data.GetStream(1).offset;
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(before[s1 + k], after[s1 + k]);
    EXPECT_EQ(before[s1 + 5], after[s1 + 4]);
    EXPECT_EQ(before[s1 + 4], after[s1 + 5]);
    // Swapping is its own inverse. The second swap restores the whole block, which also covers the
    // vertices and the padding not looked at above.
    data.SwapByteOrder();
    EXPECT_EQ(0, memcmp(before.data(), data.GetDataPtr(), before.size()));
}

TEST(VertexDataStoredForm, RoundTripsThroughTheWriterAndBothDirectReaders)
{
    VertexData source;
    ASSERT_TRUE(source.Resize(3, kAll, kVertexStreamsSkinned, kVertexChannelsFloat));
    FillFloatVertices(source);
    dynamic_array<uint8_t> bytes = SerializationTest::WriteObject<DirectWriter>(source, 0);
    // The 92 bytes before the data are the current channels (4), the vertex count (4), a length
    // and six 4-byte channel records (4 + 24), a length and four 12-byte stream records (4 + 48),
    // and the data size (4). The vertex bytes follow, 188 of them.
    EXPECT_EQ(kDataSizeAt + 4 + 188, bytes.size());

    VertexData read;
    EXPECT_EQ(bytes.size(), ReadVertexData<DirectReader>(read, bytes, 0));
    EXPECT_EQ(kAll, read.GetChannelMask());
    EXPECT_EQ(188u, read.GetDataSize());
    EXPECT_EQ(128u, read.GetStream(1).offset);
    EXPECT_EQ(0, memcmp(source.GetDataPtr(), read.GetDataPtr(), 188));
    EXPECT_EQ(0u, (uintptr_t)read.GetDataPtr() % 32);

    // Big-endian records: the same layout, the data bytes as stored until swapped.
    dynamic_array<uint8_t> swapped = SerializationTest::WriteObject<SerializationTest::SwappingWriter>(source, 0);
    VertexData fromSwapped;
    EXPECT_EQ(swapped.size(), ReadVertexData<DirectReaderSwapped>(fromSwapped, swapped, 0));
    // Comparing the raw records works because they are rebuilt from the masks, formats and
    // dimensions on reading and so come out the same as in the source.
    EXPECT_EQ(0, memcmp(fromSwapped.GetChannels(), source.GetChannels(), sizeof(ChannelInfo) * kVertexChannelCount));
    EXPECT_EQ(0, memcmp(fromSwapped.GetStreams(), source.GetStreams(), sizeof(StreamInfo) * kMaxVertexStreams));

    // No vertices: a block of the spare bytes alone.
    VertexData empty, emptyRead;
    // The target starts with two vertices so that the read has something to clear. An empty stored
    // form must replace the old contents, not leave them standing.
    emptyRead.Resize(2, 1, kVertexStreamsSingle, kVertexChannelsFloat);
    dynamic_array<uint8_t> emptyBytes = SerializationTest::WriteObject<DirectWriter>(empty, 0);
    ReadVertexData<DirectReader>(emptyRead, emptyBytes, 0);
    EXPECT_EQ(0u, emptyRead.GetVertexCount());
    EXPECT_EQ(0u, emptyRead.GetDataSize());
    EXPECT_NE(nullptr, emptyRead.GetDataPtr());
}

// The type tree describes the stored form field by field, so names, types and order are part of
// the format. A rename or reorder in Transfer shows up here.
TEST(VertexDataStoredForm, TypeTreeNamesTypesAndFlags)
{
    VertexData data;
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.Transfer(data, "m_VertexData");
    const char* const names[] = {"m_CurrentChannels", "m_VertexCount", "m_Channels", "m_Streams", "m_DataSize"};
    const char* const types[] = {"unsigned int", "unsigned int", "vector", "vector", "TypelessData"};
    ASSERT_EQ(5u, root.m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : root.m_Children)
    {
        EXPECT_EQ(std::string(names[i]), child.m_Name.c_str());
        EXPECT_EQ(std::string(types[i]), child.m_Type.c_str());
        EXPECT_TRUE(child.m_MetaFlag & 1u);
        ++i;
    }
    EXPECT_EQ(std::string("VertexData"), root.m_Type.c_str());
    // Goes down from the fourth field, the streams, through the array node inside the vector to
    // the second child of that node, which describes one element. The first child is the array's
    // size.
    const TypeTree& streams = *std::next(root.m_Children.begin(), 3);
    const TypeTree& element = *std::next(streams.m_Children.front().m_Children.begin(), 1);
    EXPECT_EQ(std::string("StreamInfo"), element.m_Type.c_str());
    const char* const streamFields[] = {"channelMask", "offset", "stride", "dividerOp", "frequency"};
    i = 0;
    for (const TypeTree& field : element.m_Children)
        EXPECT_EQ(std::string(streamFields[i++]), field.m_Name.c_str());
    // Mask and offset take 4 bytes each, stride and divider one each, which leaves two for the
    // frequency. The patches at kStreamsAt + 12 * s depend on this size.
    EXPECT_EQ(12, element.m_ByteSize);
}

// What counts in the stored records is masks, formats and dimensions; the rest is derived again. A
// channel record has its offset at byte 1, format at 2 and dimension at 3, and a stream record has
// its stride at byte 8 and divider at 9.
TEST(VertexDataStoredForm, StoredRecordsAreRebuiltNotTaken)
{
    dynamic_array<uint8_t> bytes = WriteThreeVertices();
    // Stale offsets, strides, divider and frequency in the records: recomputed.
    bytes[kChannelsAt + 4 * kVertexChannelTangent + 1] = 3;
    bytes[kStreamsAt + 8] = 99;
    bytes[kStreamsAt + 9] = 7;
    VertexData read;
    StoredWithMarker holder{&read, 0};
    MemoryCacheReader source(bytes);
    DirectReader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    holder.Transfer(reader);
    EXPECT_EQ(0xC0FFEEu, holder.marker);
    // 44 and 60 are the values of the single float layout, not the 3 and 99 patched in.
    EXPECT_EQ(44, read.GetChannel(kVertexChannelTangent).offset);
    EXPECT_EQ(60, read.GetStream(0).stride);
    EXPECT_EQ(0, read.GetStream(0).dividerOp);

    // No stream masks at all: the stored channels in one float stream.
    dynamic_array<uint8_t> noMasks = WriteThreeVertices();
    // The current-channels word is left alone, so it still names all six channels. With the masks
    // gone, that word is the only source for them.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        PutWord(noMasks, kStreamsAt + 12 * s, 0);
    VertexData fallback;
    ReadVertexData<DirectReader>(fallback, noMasks, 0);
    EXPECT_EQ(kAll, fallback.GetChannelMask());
    EXPECT_EQ(60, fallback.GetStream(0).stride);
}

// Each case changes one value in an otherwise valid form. A refusal logs once and leaves the
// container empty, unlike BuildLayout, which keeps what was there.
TEST(VertexDataStoredForm, DataThatDoesNotFitItsLayoutIsRefused)
{
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t word;
        bool byte;
    };
    const Case cases[] = {
        // The stored size is less than three 60-byte vertices.
        {"short data size", kDataSizeAt, 100, false},
        // A format code outside the four-entry table.
        {"format code 7", kChannelsAt + 4 * kVertexChannelNormal + 2, 7, true},
        // Dimensions that would push the stride past 255 bytes.
        {"dimension 200", kChannelsAt + 4 * kVertexChannelTangent + 3, 200, true},
        // A colour of four colours.
        {"colour dimension 4", kChannelsAt + 4 * kVertexChannelColor + 3, 4, true},
        // Count x stride past 32 bits.
        {"huge count", kCountAt, 0x08000000, false},
        // Two streams that hold the same channel.
        {"overlapping masks", kStreamsAt + 12, 0x01, false},
        // Channel bits no vertex has.
        {"unknown channel bits", kStreamsAt + 12, 0x40, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The bytes are written afresh for each case, so one patch cannot carry over into the
        // next.
        dynamic_array<uint8_t> bytes = WriteThreeVertices();
        if (c.byte)
            bytes[c.at] = (uint8_t)c.word;
        else
            PutWord(bytes, c.at, c.word);
        VertexData read;
        // The container starts with two vertices, so the empty state checked below has to come
        // from the refusal and not from the default.
        read.Resize(2, 1, kVertexStreamsSingle, kVertexChannelsFloat);
        StoredWithMarker holder{&read, 0};
        LogCapture log(LogCapture::kQuietConsole);
        MemoryCacheReader source(bytes);
        DirectReader reader(0);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        holder.Transfer(reader);
        EXPECT_EQ(1, log.Count("Vertex data refused"));
        EXPECT_EQ(0u, read.GetVertexCount());
        EXPECT_EQ(0u, read.GetChannelMask());
        EXPECT_EQ(0u, read.GetDataSize());
        EXPECT_EQ(nullptr, read.GetDataPtr());
        // The bytes were skipped: the next field is read where it is (but for a size the reader
        // itself bounds, which the short-size case shifts).
        if (c.at != kDataSizeAt)
        {
            EXPECT_EQ(0xC0FFEEu, holder.marker);
        }
    }
}

// A stored size above what the layout needs is accepted and kept as it is, 188 and not 180. The
// surplus belongs to the vertex data, so the field after it is still found.
TEST(VertexDataStoredForm, ALargerStoredSizeIsKept)
{
    dynamic_array<uint8_t> bytes = WriteThreeVertices();
    // Eight more bytes than the layout needs (the writer pads to 4, so the block stays aligned).
    PutWord(bytes, kDataSizeAt, 188);
    bytes.resize_initialized(bytes.size() + 8, 0);
    // The marker moves from 272 to 280, directly after the enlarged block. The bytes it leaves
    // behind become part of the surplus.
    memmove(&bytes[kDataSizeAt + 4 + 188], &bytes[kDataSizeAt + 4 + 180], 4);
    VertexData read;
    StoredWithMarker holder{&read, 0};
    MemoryCacheReader source(bytes);
    DirectReader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    holder.Transfer(reader);
    EXPECT_EQ(188u, read.GetDataSize());
    EXPECT_EQ(3u, read.GetVertexCount());
    EXPECT_EQ(0xC0FFEEu, holder.marker);
}

// The flag selects the old form for reading and for writing. The channels are the union of the
// stored masks, 0x08 | 0x01 = 0x09, and the stride is derived as 12 + 8 = 20, with uv0 at byte 12
// after the position.
TEST(VertexDataStoredForm, OldFormTakesChannelsFromTheStreamMasks)
{
    OldForm old;
    dynamic_array<uint8_t> bytes = SerializationTest::WriteObject<DirectWriter>(old, 0);
    VertexData read;
    EXPECT_EQ(bytes.size(), ReadVertexData<DirectReader>(read, bytes, TransferInstructionFlags::kLoadOldMeshLayout));
    EXPECT_EQ(0x09u, read.GetChannelMask());
    EXPECT_EQ(20, read.GetStream(0).stride);
    EXPECT_EQ(12, read.GetChannel(kVertexChannelTexCoord0).offset);
    EXPECT_EQ(0, memcmp(read.GetDataPtr(), old.data, 60));

    // Written back in the old form and read again: the same.
    dynamic_array<uint8_t> again = SerializationTest::WriteObject<DirectWriter>(read, TransferInstructionFlags::kLoadOldMeshLayout);
    VertexData reread;
    ReadVertexData<DirectReader>(reread, again, TransferInstructionFlags::kLoadOldMeshLayout);
    EXPECT_EQ(0x09u, reread.GetChannelMask());
    EXPECT_EQ(0, memcmp(reread.GetDataPtr(), old.data, 60));
}

// Mask 0x2f leaves out the second uv. The source has two streams, yet the output is a single
// packed run per vertex, so the test also covers gathering channels from both. Colour and uv0 are
// left at zero and not checked.
TEST(VertexDataBatching, TheDeviceTransformScalesPositionsAndKeepsNormalsUnit)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, 0x2f, kVertexStreamsSkinned, kVertexChannelsFloat));
    const float positions[6] = {1, 2, 3, -1, 0, 0.5f};
    const float normals[6] = {0, 0, 1, 0.6f, 0.8f, 0};
    const float tangents[8] = {1, 0, 0, -1, 0, 1, 0, 1};
    for (int v = 0; v < 2; ++v)
    {
        memcpy(data.GetChannelPointer(0) + v * data.GetChannelStride(0), positions + 3 * v, 12);
        memcpy(data.GetChannelPointer(1) + v * data.GetChannelStride(1), normals + 3 * v, 12);
        memcpy(data.GetChannelPointer(5) + v * data.GetChannelStride(5), tangents + 4 * v, 16);
    }
    Matrix4x4f m;
    // A uniform scale of 2 doubles the positions and would double the normals too, so unchanged
    // unit normals show that they are normalised after the transform.
    m.SetScale(Vector3f(2, 2, 2));
    const VertexUploadData upload = data.GetUploadData();
    ASSERT_TRUE(IsVertexRangeInUploadData(upload, 0, 2));
    // position 12, normal 12, colour 4, uv0 8, tangent 16.
    float out[2 * 13];
    // The 52 bytes per vertex are 13 floats: position at 0, normal at 3, colour at 6, uv0 at 7 and
    // tangent at 9. Its fourth component, at 12, is carried over unscaled, and the two vertices
    // use -1 and 1 there to show that the sign survives.
    TransformBatchVertices(upload, 0, 2, 0x2f, m, (uint8_t*)out);
    for (int v = 0; v < 2; ++v)
    {
        const float* o = out + 13 * v;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(2 * positions[3 * v + k], o[k]);
            EXPECT_FLOAT_EQ(normals[3 * v + k], o[3 + k]);
            EXPECT_FLOAT_EQ(tangents[4 * v + k], o[9 + k]);
        }
        EXPECT_FLOAT_EQ(tangents[4 * v + 3], o[12]);
    }
}

TEST(VertexDataStoredForm, TheConvertingReaderReadsTheSameInBothByteOrders)
{
    // The tables are set up before the first ConvertingReader is used.
    InitializeConvertingReaderTables();
    VertexData source;
    ASSERT_TRUE(source.Resize(3, kAll, kVertexStreamsSkinned, kVertexChannelsFloat));
    FillFloatVertices(source);
    StoredWithMarker written{&source};
    // The tree is built from the holder that is written, so it describes the marker as well as the
    // vertex data. The inner scope ends the builder before the tree is used for reading.
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0);
        builder.Transfer(written, "Base");
    }
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        dynamic_array<uint8_t> bytes = bigEndian ? SerializationTest::WriteObject<SerializationTest::SwappingWriter>(written, 0)
                                                 : SerializationTest::WriteObject<DirectWriter>(written, 0);
        VertexData read;
        StoredWithMarker holder{&read, 0};
        MemoryCacheReader memory(bytes);
        ConvertingReader reader;
        reader.Init(&tree, 0, bytes.size(), bigEndian ? (uint32_t)TransferInstructionFlags::kSwapEndianess : 0u)
            .InitRead(memory, 0, bytes.size());
        // The root is opened with the name given to the tree builder and the type string of the
        // holder. EndTransfer closes it after the fields have been read.
        ASSERT_NE((int)kNotFound, reader.BeginTransfer("Base", "Holder", &holder, 0));
        holder.Transfer(reader);
        reader.EndTransfer();
        EXPECT_EQ(0xC0FFEEu, holder.marker);
        EXPECT_EQ(kAll, read.GetChannelMask());
        EXPECT_EQ(188u, read.GetDataSize());
        EXPECT_EQ(0, memcmp(read.GetChannels(), source.GetChannels(), sizeof(ChannelInfo) * kVertexChannelCount));
        EXPECT_EQ(0, memcmp(read.GetDataPtr(), source.GetDataPtr(), 188)); // data bytes as stored
    }
}

// Vertices without any channel hold no bytes: the file cannot bound their count, and a channel
// added later (white colours at upload) would be sized by it.
TEST(VertexDataStoredForm, VerticesWithoutChannelsAreRefused)
{
    dynamic_array<uint8_t> bytes = WriteThreeVertices();
    // Both sources of channels have to be cleared. With the masks alone at zero, the reader would
    // fall back to this word and find channels again.
    PutWord(bytes, 0, 0); // current channels
    // With stride 0 this count needs no bytes, so the size test cannot catch it. At four bytes per
    // colour it would come to 4,269,801,472 bytes, which still fits in 32 bits, so an overflow
    // test on a later colour channel would let it through too.
    PutWord(bytes, kCountAt, 0x3FA00000);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        PutWord(bytes, kStreamsAt + 12 * s, 0);
    VertexData read;
    LogCapture log(LogCapture::kQuietConsole);
    ReadVertexData<DirectReader>(read, bytes, 0);
    EXPECT_EQ(1, log.Count("Vertex data refused"));
    EXPECT_EQ(0u, read.GetVertexCount());
    EXPECT_EQ(nullptr, read.GetDataPtr());
}
