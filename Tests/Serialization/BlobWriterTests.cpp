/*
 * Serializes small object graphs into a byte array and checks the exact layout that results. The
 * structs describe themselves through a templated Transfer method, which the writer drives from
 * the root; WriteBlob runs one such pass into a caller's array. Blocks pointed to are appended
 * behind the root in the order their pointers are transferred, and each pointer becomes a signed
 * distance from its own position. The tests then read the bytes back, either raw through
 * StoredOffset or by casting the blob to the root type.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialization/BlobWriter.h"
#include "SerializationTestSupport.h"

namespace
{
struct NullRoot
{
    OffsetPtr<uint32_t> pointer;
    static const char* GetTypeString() { return "NullRoot"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(pointer, "pointer");
    }
};

// The array length lives in a separate field that TransferOffsetPtrArray reads while writing, so
// count must be set before the root is serialized, although it is itself transferred after the
// pointer.
struct ArrayRoot
{
    OffsetPtr<uint32_t> values;
    uint32_t count = 0;
    static const char* GetTypeString() { return "ArrayRoot"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.TransferOffsetPtrArray(values, count, "values");
        transfer.Transfer(count, "count");
    }
};

// Five bytes of data, but the float's alignment pads the struct to 8, which is the stride between
// array elements in the blob.
struct Leaf
{
    float weight = 0;
    uint8_t flag = 0;
    static const char* GetTypeString() { return "Leaf"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(weight, "weight");
        transfer.Transfer(flag, "flag");
    }
};

// Mixes an inline struct, a single pointee, an array and an 8-aligned double. The one-byte tag
// forces padding before inlineLeaf, so a writer that packed fields tightly would fail the native
// cast.
struct Node
{
    uint8_t tag = 0;
    Leaf inlineLeaf;
    OffsetPtr<Leaf> leaf;
    OffsetPtr<Leaf> leaves;
    uint32_t leafCount = 0;
    OffsetPtr<double> value;
    static const char* GetTypeString() { return "Node"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(tag, "tag");
        transfer.Transfer(inlineLeaf, "inlineLeaf");
        transfer.Transfer(leaf, "leaf");
        transfer.TransferOffsetPtrArray(leaves, leafCount, "leaves");
        transfer.Transfer(leafCount, "leafCount");
        transfer.Transfer(value, "value");
    }
};

template<class T>
void WriteBlob(T& root, dynamic_array<uint8_t>& blob)
{
    BlobWriter writer(blob);
    writer.Transfer(root, "Base");
    EXPECT_FALSE(writer.HasError());
}

// Copies the four bytes out, so position needs no particular alignment. The caller must keep
// position + 4 within the blob.
int32_t StoredOffset(const dynamic_array<uint8_t>& blob, size_t position)
{
    int32_t value;
    memcpy(&value, blob.data() + position, 4);
    return value;
}
} // namespace

TEST(BlobWriter, NullPointerRoot)
{
    NullRoot root;
    dynamic_array<uint8_t> blob(kMemDynamicArray);
    WriteBlob(root, blob);
    EXPECT_EQ(blob.size(), sizeof(NullRoot));
    EXPECT_EQ(blob.size(), 16u);
    for (uint8_t b : blob)
        EXPECT_EQ(b, 0);
}

TEST(BlobWriter, ArrayPointeeFollowsTheRoot)
{
    uint32_t values[3] = {7, 8, 9};
    ArrayRoot root;
    root.values.Set(values);
    root.count = 3;
    dynamic_array<uint8_t> blob(kMemDynamicArray);
    WriteBlob(root, blob);
    // Rounds up to the 4-byte alignment of uint32_t: 16 stays 16, 17 would become 20. The pointer
    // sits at position 0, so its relative offset equals this absolute position.
    const size_t arrayStart = (sizeof(ArrayRoot) + 3) & ~size_t(3);
    EXPECT_EQ(StoredOffset(blob, 0), (int32_t)arrayStart);
    ASSERT_EQ(blob.size(), arrayStart + 12);
    uint32_t copied[3];
    memcpy(copied, blob.data() + arrayStart, 12);
    EXPECT_EQ(copied[2], 9u);

    // The blob is a usable graph wherever it lies.
    const ArrayRoot* inBlob = reinterpret_cast<const ArrayRoot*>(blob.data());
    EXPECT_EQ(inBlob->count, 3u);
    EXPECT_EQ(inBlob->values[1], 8u);

    // An empty array adds no block and stores 0.
    ArrayRoot empty;
    // The pointer is set while count keeps its default 0, so the count alone has to suppress the
    // block.
    empty.values.Set(values);
    dynamic_array<uint8_t> emptyBlob(kMemDynamicArray);
    WriteBlob(empty, emptyBlob);
    EXPECT_EQ(emptyBlob.size(), sizeof(ArrayRoot));
    EXPECT_EQ(StoredOffset(emptyBlob, 0), 0);
}

TEST(BlobWriter, GraphCopyKeepsNativeLayoutAndRelocates)
{
    // Sources in separate heap blocks, possibly far apart.
    Leaf* single = new Leaf{2.5f, 1};
    Leaf* many = new Leaf[3]{{1, 1}, {2, 0}, {3, 1}};
    double* number = new double(6.25);
    Node root;
    root.tag = 5;
    root.inlineLeaf = {0.5f, 9};
    root.leaf.Set(single);
    root.leaves.Set(many);
    root.leafCount = 3;
    root.value.Set(number);

    dynamic_array<uint8_t> blob(kMemDynamicArray);
    WriteBlob(root, blob);
    // Freeing the sources before the blob is read means the values checked below must come from
    // copies inside it.
    delete single;
    delete[] many;
    delete number;

    // Copy the blob to 16-aligned storage elsewhere and walk it there.
    void* moved = aligned_alloc(16, (blob.size() + 15) & ~size_t(15));
    memcpy(moved, blob.data(), blob.size());
    const Node* node = static_cast<const Node*>(moved);
    EXPECT_EQ(node->tag, 5);
    EXPECT_EQ(node->inlineLeaf.weight, 0.5f);
    EXPECT_EQ(node->inlineLeaf.flag, 9);
    EXPECT_EQ(node->leaf->weight, 2.5f);
    EXPECT_EQ(node->leafCount, 3u);
    EXPECT_EQ(node->leaves[2].weight, 3.0f);
    EXPECT_EQ(node->leaves[1].flag, 0);
    EXPECT_EQ(*node->value, 6.25);
    // Pointees follow in transfer order, aligned, after the root.
    const uint8_t* base = static_cast<const uint8_t*>(moved);
    EXPECT_EQ((const uint8_t*)node->leaf.Get() - base, (ptrdiff_t)sizeof(Node));
    EXPECT_EQ((const uint8_t*)node->leaves.Get() - base, (ptrdiff_t)(sizeof(Node) + sizeof(Leaf)));
    // One Leaf plus three make 32 bytes, already a multiple of 8, so the double needs no padding
    // in front.
    EXPECT_EQ((const uint8_t*)node->value.Get() - base, (ptrdiff_t)(sizeof(Node) + 4 * sizeof(Leaf)));
    EXPECT_EQ(blob.size(), sizeof(Node) + 4 * sizeof(Leaf) + sizeof(double));
    free(moved);
}

TEST(BlobWriter, PushAlignsAndOffsetsAreRelative)
{
    dynamic_array<uint8_t> blob(kMemDynamicArray);
    BlobWriter writer(blob);
    writer.Push(20, nullptr, 16);
    // Nothing has been written to the block yet, so this adds no bytes, and five 4-byte values
    // fill the 20 exactly.
    writer.Align(3);
    uint32_t filler = 0;
    for (int i = 0; i < 5; ++i)
        writer.TransferBasicData(filler);
    EXPECT_EQ(blob.size(), 20u);
    writer.Pop();
    // A pointer written at position 32 whose target lands at 64 holds 32.
    writer.Push(40, nullptr, 8);
    uint64_t pad = 0;
    writer.TransferBasicData(pad);
    writer.Push(0, nullptr, 1); // nothing
    writer.Pop();
    // The target asks for 16-byte alignment, and 64 already satisfies it.
    writer.WriteOffsetPtr(true, nullptr, 16);
    EXPECT_EQ(StoredOffset(blob, 32), 64 - 32);
    writer.Pop();
    EXPECT_TRUE(writer.IsNativeTarget());
}
