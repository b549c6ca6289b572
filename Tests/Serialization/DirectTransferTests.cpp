/*
 * Checks the binary stream that the direct writer produces and the direct readers consume, in
 * native and in swapped byte order. Small record types each isolate one layout rule, while the
 * larger fixture object goes through whole round trips over memory, block lists and files. A
 * typical test writes an object to a byte array, wraps the array in a cache source, reads a second
 * object from it and compares values, bytes and the final position. Other tests build the bytes by
 * hand to reach bad counts, short ranges and arrays held in a resource image, and count the
 * captured log messages.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/FileCacheReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "SerializationTestSupport.h"

using namespace SerializationTest;

namespace
{
// Reads one object from the range of size bytes that begins at start. The result is a position in
// the whole source, not a length: an object of 6 bytes at offset 2 gives 8.
template<class Reader, class T>
size_t ReadObject(T& object, CacheReaderBase& source, size_t start, size_t size, uint32_t flags)
{
    Reader reader(flags);
    reader.GetCachedReader().InitRead(source, start, size);
    object.Transfer(reader);
    return reader.GetCachedReader().End();
}

// Aligns explicitly between its fields, so the position of b shows what the padding is counted
// from.
struct ByteThenInt
{
    uint8_t a = 0;
    int32_t b = 0;
    static const char* GetTypeString() { return "ByteThenInt"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Align();
        transfer.Transfer(b, "b");
    }
};

// Has no Align call of its own: the padding between s and i comes from the transfer of the string.
struct StringThenInt
{
    std::string s;
    int32_t i = 0;
    static const char* GetTypeString() { return "StringThenInt"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(s, "s");
        transfer.Transfer(i, "i");
    }
};

// A byte, an empty typeless block, then an int.
struct EmptyBlock
{
    uint8_t a = 0;
    dynamic_array<uint8_t> data;
    int32_t b = 0;
    static const char* GetTypeString() { return "EmptyBlock"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(a, "a");
        uint32_t size = data.size();
        // size goes in as the length to write and comes back as the stored length when reading.
        transfer.TransferUntyped(size, "data");
        // The buffer has to be resized between the two calls, since data.data() below must already
        // point at room for size bytes.
        if (transfer.IsReading())
            data.resize_uninitialized(size);
        // This call is made for a size of 0 as well, because the alignment that follows the block
        // is part of the stream even when the block is empty.
        transfer.TransferUntypedData(size, data.data());
        transfer.Transfer(b, "b");
    }
};

// A lone reference, stored as two 32-bit words whose meaning depends on the serialized-file flag.
struct Reference
{
    PPtr<SerializationTest::GameObject> target;
    static const char* GetTypeString() { return "Reference"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(target, "target");
    }
};

struct Values
{
    int32_t i = 0;
    float f = 0;
    static const char* GetTypeString() { return "Values"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(i, "i");
        transfer.Transfer(f, "f");
    }
};

// Stored inline as a count and its floats, or as a count and a byte offset while a resource image
// is active.
struct FloatArray
{
    dynamic_array<float> values;
    static const char* GetTypeString() { return "FloatArray"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(values, "values");
    }
};

struct Containers
{
    std::vector<int32_t> ints;
    std::string text;
    std::vector<std::string> strings;
    std::map<int32_t, int32_t> table;
    static const char* GetTypeString() { return "Containers"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(ints, "ints");
        transfer.Transfer(text, "text");
        transfer.Transfer(strings, "strings");
        transfer.Transfer(table, "table");
    }
};

dynamic_array<uint8_t> Bytes(std::initializer_list<uint8_t> values)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    for (uint8_t v : values)
        bytes.push_back(v);
    return bytes;
}

// Appends the value lowest byte first, whatever the byte order of the host. The cast to unsigned
// keeps the shifts well defined for negative values: -1 gives four bytes of 0xFF.
void PutInt(dynamic_array<uint8_t>& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)((uint32_t)value >> (8 * i)));
}
} // namespace

TEST(DirectTransfer, FixtureRoundTripsThroughMemory)
{
    Fixture source = MakeFixture();
    dynamic_array<uint8_t> bytes = WriteObject<DirectWriter>(source, 0);
    // The finished array has no spare capacity left from growing while it was written.
    EXPECT_EQ(bytes.size(), bytes.capacity());
    MemoryCacheReader memory(bytes);
    Fixture copy;
    EXPECT_EQ(ReadObject<DirectReader>(copy, memory, 0, bytes.size(), 0), bytes.size());
    ExpectFixturesEqual(source, copy);

    // Written again, the bytes are identical.
    dynamic_array<uint8_t> again = WriteObject<DirectWriter>(copy, 0);
    // An ASSERT, since memcmp reads bytes.size() bytes from both arrays.
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(memcmp(again.data(), bytes.data(), bytes.size()), 0);
}

TEST(DirectTransfer, FixtureRoundTripsThroughBlockMemoryAndFile)
{
    Fixture source = MakeFixture();
    // 3000 points of three floats are 36000 bytes, well above the 21504 required below, so the
    // object cannot fit in two file blocks of 7168 bytes.
    for (int i = 0; i < 3000; ++i)
        source.m_Points.push_back({(float)i, (float)-i, 0.5f});
    source.m_Name.assign(9000, 'n');
    dynamic_array<uint8_t> bytes = WriteObject<DirectWriter>(source, 0);
    ASSERT_GT(bytes.size(), 3u * 7168u);

    // Small blocks, so fields cross many block boundaries.
    const uint32_t blockSize = 64;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += blockSize)
        blocks.push_back(bytes.data() + at);
    // The blocks point into bytes, which must stay alive and must not grow while this reader is in
    // use. The last block may be shorter than 64 bytes; the total size passed here keeps the
    // reader inside it.
    BlockMemoryCacheReader blockMemory(blocks.data(), bytes.size(), blockSize);
    Fixture fromBlocks;
    EXPECT_EQ(ReadObject<DirectReader>(fromBlocks, blockMemory, 0, bytes.size(), 0), bytes.size());
    ExpectFixturesEqual(source, fromBlocks);

    TempFile file(bytes.data(), bytes.size());
    FileCacheReader fileReader(file.Path(), FileCacheReader::kSerializedFileBlockSize, FileCacheReader::kSerializedFileMaxResidentBlocks);
    Fixture fromFile;
    EXPECT_EQ(ReadObject<DirectReader>(fromFile, fileReader, 0, bytes.size(), 0), bytes.size());
    ExpectFixturesEqual(source, fromFile);
    // Reading the whole object must have released earlier blocks: no more than two stay in memory.
    EXPECT_LE(fileReader.GetResidentBlockCount(), 2u);
}

TEST(DirectTransfer, FixtureRoundTripsSwapped)
{
    Fixture source = MakeFixture();
    dynamic_array<uint8_t> swapped = WriteObject<SwappingWriter>(source, 0);
    dynamic_array<uint8_t> native = WriteObject<DirectWriter>(source, 0);
    // Swapping changes the order of bytes within values but not the layout, so the sizes match
    // while the contents differ.
    ASSERT_EQ(swapped.size(), native.size());
    EXPECT_NE(memcmp(swapped.data(), native.data(), native.size()), 0);

    MemoryCacheReader memory(swapped);
    Fixture copy;
    EXPECT_EQ(ReadObject<DirectReaderSwapped>(copy, memory, 0, swapped.size(), 0), swapped.size());
    ExpectFixturesEqual(source, copy);

    TempFile file(swapped.data(), swapped.size());
    FileCacheReader fileReader(file.Path(), 7168, 2);
    Fixture fromFile;
    ReadObject<DirectReaderSwapped>(fromFile, fileReader, 0, swapped.size(), 0);
    ExpectFixturesEqual(source, fromFile);
}

TEST(DirectTransfer, SwappedReaderReversesValues)
{
    // Highest byte first: 00 00 00 05 is the int 5, and 3F 80 00 00 is 0x3F800000, the float 1.0.
    dynamic_array<uint8_t> bytes = Bytes({0x00, 0x00, 0x00, 0x05, 0x3F, 0x80, 0x00, 0x00});
    MemoryCacheReader memory(bytes);
    Values v;
    ReadObject<DirectReaderSwapped>(v, memory, 0, bytes.size(), 0);
    EXPECT_EQ(v.i, 5);
    EXPECT_EQ(v.f, 1.0f);
}

TEST(DirectTransfer, FileRelativeReferencesGoThroughTheResolver)
{
    FakeInstanceIDResolver resolver;
    // The arguments are instance ID, file ID and path ID: 10 stands for (0, 7), the pair expected
    // in the first two words below.
    resolver.Add(10, 0, 7);
    resolver.Add(12, 1, 3);
    resolver.Add(14, 2, 99);
    resolver.Add(16, 0, 8);
    Fixture source = MakeFixture();
    dynamic_array<uint8_t> bytes = WriteObject<DirectWriter>(source, TransferInstructionFlags::kReadWriteFromSerializedFile);
    // m_GameObject is first: (file ID 0, path ID 7).
    int32_t words[2];
    memcpy(words, bytes.data(), 8);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 7);

    MemoryCacheReader memory(bytes);
    Fixture copy;
    // The reader needs the same flag as the writer. Without it the first word, here file ID 0,
    // would be taken for the instance ID.
    ReadObject<DirectReader>(copy, memory, 0, bytes.size(), TransferInstructionFlags::kReadWriteFromSerializedFile);
    ExpectFixturesEqual(source, copy);

    // Without the flag: the instance ID and a 0 word.
    dynamic_array<uint8_t> plain = WriteObject<DirectWriter>(source, 0);
    memcpy(words, plain.data(), 8);
    EXPECT_EQ(words[0], 10);
    EXPECT_EQ(words[1], 0);
}

TEST(DirectTransfer, NullReferenceWithFileFlag)
{
    FakeInstanceIDResolver resolver;
    Reference r;
    // The resolver has no entries, so a null reference has to be written as two zero words without
    // needing one.
    dynamic_array<uint8_t> bytes = WriteObject<DirectWriter>(r, TransferInstructionFlags::kReadWriteFromSerializedFile);
    ASSERT_EQ(bytes.size(), 8u);
    for (uint8_t b : bytes)
        EXPECT_EQ(b, 0);
    Reference back;
    // Starts from a non-null ID, so the 0 below shows that the read replaced it.
    back.target.SetInstanceID(99);
    MemoryCacheReader memory(bytes);
    ReadObject<DirectReader>(back, memory, 0, bytes.size(), TransferInstructionFlags::kReadWriteFromSerializedFile);
    EXPECT_EQ(back.target.GetInstanceID(), 0);
}

TEST(DirectTransfer, StreamLayout)
{
    // A two-byte string then an int: count, 2 bytes, 2 bytes of padding, the int.
    StringThenInt si;
    si.s = "ab";
    si.i = 0x01020304;
    dynamic_array<uint8_t> bytes = WriteObject<DirectWriter>(si, 0);
    const uint8_t expected[] = {2, 0, 0, 0, 'a', 'b', 0, 0, 4, 3, 2, 1};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(memcmp(bytes.data(), expected, sizeof(expected)), 0);

    Containers c;
    c.ints = {1, 2};
    c.text = "x";
    c.strings = {"", "yz"};
    c.table = {{3, 4}};
    bytes = WriteObject<DirectWriter>(c, 0);
    // Row by row: the ints with their count, then "x" padded to four bytes; two strings, of which
    // the empty one is a bare count without padding and "yz" gets two bytes of it; one map entry
    // as key and value. That makes 20 + 16 + 12 = 48 bytes.
    const uint8_t layout[] = {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0,
                              2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'y', 'z', 0, 0,
                              1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    ASSERT_EQ(bytes.size(), sizeof(layout));
    EXPECT_EQ(memcmp(bytes.data(), layout, sizeof(layout)), 0);
    MemoryCacheReader memory(bytes);
    Containers back;
    ReadObject<DirectReader>(back, memory, 0, bytes.size(), 0);
    EXPECT_EQ(back.ints, c.ints);
    EXPECT_EQ(back.text, c.text);
    EXPECT_EQ(back.strings, c.strings);
    EXPECT_EQ(back.table, c.table);
}

TEST(DirectTransfer, AlignmentCountsFromTheStartOfTheStream)
{
    ByteThenInt value;
    value.a = 9;
    value.b = 77;
    dynamic_array<uint8_t> atZero = WriteObject<DirectWriter>(value, 0);
    EXPECT_EQ(atZero.size(), 8u); // 1 + 3 padding + 4
    // The last argument is the offset at which the object starts, and the array includes the two
    // bytes before it. Here b lands at 4; padding counted from the object's own start would put it
    // at 6.
    dynamic_array<uint8_t> atTwo = WriteObject<DirectWriter>(value, 0, 2);
    EXPECT_EQ(atTwo.size(), 2u + 6u); // object at 2: 1 + 1 padding + 4
    EXPECT_EQ(atTwo[2], 9);
    int32_t b;
    memcpy(&b, atTwo.data() + 4, 4);
    EXPECT_EQ(b, 77);

    MemoryCacheReader memory(atTwo);
    ByteThenInt back;
    // The size leaves out the two leading bytes, while the returned position includes them.
    EXPECT_EQ(ReadObject<DirectReader>(back, memory, 2, atTwo.size() - 2, 0), atTwo.size());
    EXPECT_EQ(back.a, 9);
    EXPECT_EQ(back.b, 77);

    // The whole fixture at offset 2, native and swapped.
    Fixture source = MakeFixture();
    dynamic_array<uint8_t> shifted = WriteObject<DirectWriter>(source, 0, 2);
    MemoryCacheReader shiftedMemory(shifted);
    Fixture copy;
    // Reader and writer must count alignment from the same origin, or the fields after the first
    // padding would be read from shifted positions.
    EXPECT_EQ(ReadObject<DirectReader>(copy, shiftedMemory, 2, shifted.size() - 2, 0), shifted.size());
    ExpectFixturesEqual(source, copy);
    dynamic_array<uint8_t> shiftedSwapped = WriteObject<SwappingWriter>(source, 0, 2);
    MemoryCacheReader swappedMemory(shiftedSwapped);
    Fixture swappedCopy;
    ReadObject<DirectReaderSwapped>(swappedCopy, swappedMemory, 2, shiftedSwapped.size() - 2, 0);
    ExpectFixturesEqual(source, swappedCopy);
}

TEST(DirectTransfer, EmptyTypelessDataAlignsOnBothSides)
{
    EmptyBlock value;
    value.a = 3;
    value.b = 0x11223344;
    dynamic_array<uint8_t> bytes = WriteObject<DirectWriter>(value, 0);
    // a, count at 1..5, padding to 8, b.
    ASSERT_EQ(bytes.size(), 12u);
    MemoryCacheReader memory(bytes);
    EmptyBlock back;
    EXPECT_EQ(ReadObject<DirectReader>(back, memory, 0, bytes.size(), 0), bytes.size());
    EXPECT_EQ(back.a, 3);
    EXPECT_TRUE(back.data.empty());
    // If the reader skipped no padding, it would take b from byte 5 and get 0x44000000, from three
    // zero bytes and the first byte of b.
    EXPECT_EQ(back.b, 0x11223344);
}

TEST(DirectTransfer, HostileCountsAreErrorsNotAllocations)
{
    struct Case
    {
        const char* name;
        int32_t count;
    };
    // As unsigned, -1 is 0xFFFFFFFF; 0x7FFFFFFF floats need more bytes than 32 bits can count; 3
    // floats need 12 bytes where 8 remain.
    const Case cases[] = {{"negative", -1}, {"huge", 0x7FFFFFFF}, {"just past the end", 3}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes(kMemSerialization);
        PutInt(bytes, c.count);
        PutInt(bytes, 1);
        PutInt(bytes, 2); // room for two floats only
        MemoryCacheReader memory(bytes);
        FloatArray a;
        // A new capture for each case, so the count below does not include messages of the case
        // before.
        LogCapture log(LogCapture::kQuietConsole);
        // The steps of ReadObject are written out here because the out-of-bounds state is asked
        // for before End closes the read.
        DirectReader reader(0);
        reader.GetCachedReader().InitRead(memory, 0, bytes.size());
        a.Transfer(reader);
        EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds()) << c.name;
        reader.GetCachedReader().End();
        EXPECT_TRUE(a.values.empty()) << c.name;
        EXPECT_GE(log.Count("is corrupted!"), 1) << c.name;
    }

    // Strings, vectors of records, maps and typeless data are bounded the same way.
    dynamic_array<uint8_t> bytes(kMemSerialization);
    // As a count of 4-byte ints this is 0x100000000 bytes, which is 0 when cut to 32 bits, so a
    // check on the wrapped product would let it through. The whole stream is 36 bytes.
    PutInt(bytes, 0x40000000);
    for (int i = 0; i < 8; ++i)
        PutInt(bytes, 0);
    MemoryCacheReader memory(bytes);
    {
        LogCapture log(LogCapture::kQuietConsole);
        Fixture f;
        // Nothing is compared for the fixture; it is enough that both readers get through the
        // input and return.
        ReadObject<DirectReader>(f, memory, 0, bytes.size(), 0);
        ReadObject<DirectReaderSwapped>(f, memory, 0, bytes.size(), 0);
        Containers c;
        ReadObject<DirectReader>(c, memory, 0, bytes.size(), 0);
        EXPECT_TRUE(c.ints.empty());
        EmptyBlock e;
        // Here the first byte goes to a, so the count is read from bytes 1 to 4 as 0x00400000,
        // still far more than the stream holds. TransferUntyped has to reject it before the record
        // resizes its buffer to size.
        ReadObject<DirectReader>(e, memory, 0, bytes.size(), 0);
        EXPECT_TRUE(e.data.empty());
    }
}

TEST(DirectTransfer, ReadingPastTheObjectYieldsZeros)
{
    Values v;
    v.i = 5;
    v.f = 2.0f;
    dynamic_array<uint8_t> bytes = WriteObject<DirectWriter>(v, 0);
    MemoryCacheReader memory(bytes);
    Values back;
    // A non-zero start value, so that the 0.0 below must have been stored by the reader rather
    // than left over.
    back.f = 9;
    LogCapture log(LogCapture::kQuietConsole);
    // Only the int lies inside the range.
    EXPECT_EQ(ReadObject<DirectReader>(back, memory, 0, 4, 0), 4u);
    EXPECT_EQ(back.i, 5);
    EXPECT_EQ(back.f, 0.0f);
    // The float would end at position 8 while the range ends at 4. It is reported once, and the
    // int before it keeps its value.
    EXPECT_EQ(log.Count("[Position out of bounds! 8 > 4]"), 1);
}

TEST(DirectTransfer, ResourceImageArrays)
{
    // An image of 16 floats beside the data.
    std::vector<float> image(16);
    for (int i = 0; i < 16; ++i)
        image[i] = (float)i;
    TempFile imageFile(image.data(), image.size() * sizeof(float));
    // With false the image's bytes are loaded into memory; with true the image has a path but no
    // data pointer.
    ResourceImage loaded(imageFile.Path(), false);
    ResourceImage streamed(imageFile.Path(), true);
    ASSERT_EQ(loaded.GetSize(), 64u);
    EXPECT_EQ(streamed.GetData(), nullptr);
    EXPECT_EQ(streamed.GetPath(), imageFile.Path());
    ResourceImageGroup group;
    group.images[kResourceImageDefault] = &loaded;
    group.images[kResourceImageStreamed] = &streamed;

    struct Case
    {
        uint32_t count, offset;
        bool ok;
    };
    // Count in floats, offset in bytes, image of 64 bytes. 4 at 8 covers bytes 8 to 24, the floats
    // 2 to 5. An empty array may start right at the end. 4 at 52 would end at 68. The fourth
    // starts far outside, and the last needs 0x100000000 bytes, which is 0 in 32 bits.
    const Case cases[] = {{4, 8, true}, {0, 64, true}, {4, 52, false}, {1, 0xFFFFFFF0u, false}, {0x40000000u, 0, false}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes(kMemSerialization);
        PutInt(bytes, (int32_t)c.count);
        PutInt(bytes, (int32_t)c.offset);
        PutInt(bytes, 1);
        PutInt(bytes, 0); // a following inline array of one float
        MemoryCacheReader memory(bytes);
        DirectReader reader(0);
        CachedReader& cache = reader.GetCachedReader();
        cache.InitRead(memory, 0, bytes.size());
        // The group has to be set before an image is activated, since activation picks from its
        // slots.
        cache.SetResourceImageGroup(group);
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_TRUE(cache.ActivateResourceImage(kResourceImageDefault));
        FloatArray fromImage;
        fromImage.Transfer(reader);
        // One array uses up the activation. If the image stayed active, the next two words, 1 and
        // 0, would be read as a count and an offset instead of a count and a float.
        EXPECT_EQ(cache.GetActiveResourceImage(), nullptr);
        FloatArray inlineArray;
        inlineArray.Transfer(reader);
        // The count and offset are consumed even when the image range is refused, so the fields
        // that follow still read correctly.
        EXPECT_EQ(cache.End(), bytes.size());
        EXPECT_EQ(inlineArray.values.size(), 1u);
        if (c.ok)
        {
            ASSERT_EQ(fromImage.values.size(), c.count);
            // The array refers to memory it does not own, so the image must outlive it; loaded is
            // declared outside the loop.
            EXPECT_FALSE(fromImage.values.owns_data());
            for (uint32_t i = 0; i < c.count; ++i)
                EXPECT_EQ(fromImage.values[i], (float)(c.offset / 4 + i));
            EXPECT_EQ(log.Count("couldn't be loaded"), 0);
        }
        else
        {
            EXPECT_TRUE(fromImage.values.empty());
            EXPECT_EQ(log.Count("Resource image for 'MemoryStream' couldn't be loaded!"), 1);
        }
    }

    // The streamed kind gives its path and range; fetching data from it fails cleanly.
    dynamic_array<uint8_t> none(kMemSerialization);
    MemoryCacheReader memory(none);
    CachedReader cache;
    cache.InitRead(memory, 0, 0);
    cache.SetResourceImageGroup(group);
    // No image was put in the group's GPU slot, so there is nothing to activate.
    EXPECT_FALSE(cache.ActivateResourceImage(kResourceImageGPU));
    ASSERT_TRUE(cache.ActivateResourceImage(kResourceImageStreamed));
    StreamedResourceInfo info;
    cache.GetStreamedResourceInfo(12, 34, info);
    EXPECT_EQ(info.offset, 12u);
    EXPECT_EQ(info.size, 34u);
    EXPECT_EQ(info.path, imageFile.Path());
    {
        LogCapture log(LogCapture::kQuietConsole);
        // The active image has no data in memory to point to.
        EXPECT_EQ(cache.FetchResourceImageData(0, 4), nullptr);
        cache.ClearActiveResourceImage();
        // Without an active image even a fetch of zero bytes fails, which makes the second of the
        // two messages.
        EXPECT_EQ(cache.FetchResourceImageData(0, 0), nullptr);
        EXPECT_EQ(log.Count("Resource image for 'MemoryStream' couldn't be loaded!"), 2);
    }
    cache.End();
}

TEST(DirectTransfer, ResourceImageFileShorterThanItsLengthIsReported)
{
    LogCapture log(LogCapture::kQuietConsole);
    // The capture above must exist first, because the constructor itself reports the failed load.
    // The image is then left with size 0.
    ResourceImage missing("/nonexistent/kavra/image.resS", false);
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(log.Count("Resource image couldn't be loaded completely"), 1);
}
