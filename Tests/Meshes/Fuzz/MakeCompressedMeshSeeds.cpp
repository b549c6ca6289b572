// Writes the compressed-mesh fuzz target's seeds into the folder given: compressed meshes at the three
// levels (with uv1, colours, skin and bind poses, in both byte orders) and stored vertex data in the
// current form (one stream and skinned, half and byte formats) and the old one. Each file is the mode
// byte the target reads first, then the record as the writer stores it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "CompressedMeshFuzzBody.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Support/FuzzSeedProgram.h"

namespace
{
// The writer's stream in the other byte order: every 2- and 4-byte scalar reversed.
class SwappedWriter : public TransferBase
{
public:
    // The base gets zero, and WriteSeed builds this writer without its flags argument, so flags
    // passed for a swapped seed have no effect.
    SwappedWriter() : TransferBase(0) {}
    CachedWriter& GetCachedWriter() { return m_Cache; }
    bool IsWriting() const { return true; }
    // The field name and flags are dropped, since the stream holds values only. TransferFieldValue
    // gets this writer back and picks the path for the type.
    template<class T>
    void Transfer(T& data, const char*, uint32_t = 0) { TransferFieldValue(data, *this); }
    template<class T>
    void TransferBasicData(T& data)
    {
        // The swap is done on a copy because the caller goes on using the record: main writes the
        // same CompressedMesh natively first and then through this writer.
        T copy = data;
        SwapEndianBytes(copy);
        m_Cache.Write(copy);
    }
    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t)
    {
        // The element count goes out first as a swapped 4-byte integer, then each element in
        // order. An empty container is stored as the count alone.
        int32_t count = (int32_t)data.size();
        TransferBasicData(count);
        for (auto& element : data)
            Transfer(element, "data");
    }
    void Align() { m_Cache.Align(); }
    void TransferUntyped(uint32_t& count, const char*, uint32_t = 0) { TransferBasicData(count); }
    // These bytes are copied as they are, because their element sizes are unknown here. The caller
    // must already hold them in the other byte order, which is why main calls SwapByteOrder on
    // vertex data before writing a swapped seed. A zero count writes no bytes but still aligns.
    void TransferUntypedData(uint32_t count, const void* data)
    {
        if (count)
            m_Cache.Write(data, count);
        m_Cache.Align();
    }

private:
    CachedWriter m_Cache;
};

// The sink is local and the writer is handed it in InitWrite, so CompleteWriting has to run before
// this returns. Its result is the only report of a failed write.
template<class Writer, class Record>
bool WriteRecord(Writer& writer, Record& record, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheWriter sink(bytes);
    writer.GetCachedWriter().InitWrite(sink);
    record.Transfer(writer);
    return writer.GetCachedWriter().CompleteWriting();
}

template<class Writer, class Record>
bool WriteSeed(const std::string& folder, const char* name, uint8_t mode, Record& record, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bool ok;
    // DirectWriter is the one writer here that takes flags, which the old vertex form needs. Other
    // writers are default-constructed.
    if constexpr (std::is_same_v<Writer, DirectWriter>)
    {
        DirectWriter writer(flags);
        ok = WriteRecord(writer, record, bytes);
    }
    else
    {
        Writer writer;
        ok = WriteRecord(writer, record, bytes);
    }
    FILE* file = fopen((folder + "/" + name).c_str(), "wb");
    if (!ok || file == nullptr)
        return false;
    // The mode byte precedes the record, and RunInput strips it again before reading. Comparing
    // both counts catches a short write.
    ok = fwrite(&mode, 1, 1, file) == 1 && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even when a write failed. It
    // also flushes buffered data, so its own failure counts as a failed seed.
    return fclose(file) == 0 && ok;
}

// Channels are laid out as floats because the values below are copied in as raw floats. A seed in
// another format must be filled here first and resized afterwards.
void FillMesh(VertexData& vertices, uint32_t n, uint32_t channels, const VertexStreamsLayout& streams)
{
    vertices.Resize(n, channels, streams, kVertexChannelsFloat);
    for (uint32_t v = 0; v < n; ++v)
    {
        const float a = 0.5f * (float)v;
        // Rows are indexed by channel number. The colour channel never reads its row, as it is
        // stored as four bytes instead of floats.
        const float values[kVertexChannelCount][4] = {{std::cos(a), std::sin(a), 0.1f * (float)v, 0},
                                                      {0, std::sin(a), std::cos(a), 0},
                                                      {0, 0, 0, 0},
                                                      {0.1f * (float)v, 1.0f - 0.05f * (float)v, 0, 0},
                                                      {-0.2f * (float)v, 0.3f, 0, 0},
                                                      {std::cos(a), 0, -std::sin(a), (v & 1) ? 1.0f : -1.0f}};
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            uint8_t* p = vertices.GetChannelPointer(c);
            if (p == nullptr)
                continue;
            // Stepping by the channel's own stride works for one interleaved stream as well as for
            // several. Outside colour, only as many floats as the channel's dimension are copied,
            // so the unused tail of a row stays out of the next channel.
            p += (size_t)v * vertices.GetChannelStride(c);
            if (c == kVertexChannelColor)
            {
                // The red value wraps at a byte: vertex 7 gives 280, stored as 24.
                const uint8_t rgba[4] = {(uint8_t)(v * 40), 128, (uint8_t)(255 - v), 255};
                memcpy(p, rgba, 4);
            }
            else
                memcpy(p, values[c], 4u * vertices.GetChannel(c).dimension);
        }
    }
}
} // namespace

// Exits with 2 when the program cannot start, 1 when a seed was not written and 0 otherwise.
int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 2;
    const std::string folder = argv[1];
    using namespace CompressedMeshFuzz;
    bool ok = true;

    // Compressed meshes.
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3, 3, 4, 5, 5, 6, 7};
    // Vertex 0 hangs on a single bone with weight 1. The others split 0.25, 0.25 and 0.5 over
    // three bones, so the weights sum to 1 in both cases.
    BoneInfluence skin[8];
    for (int v = 0; v < 8; ++v)
        skin[v] = BoneInfluence{{v == 0 ? 1.0f : 0.25f, v == 0 ? 0.0f : 0.25f, v == 0 ? 0.0f : 0.5f, 0.0f},
                                {v, v + 1, v + 2, v + 3}};
    // Each level varies the content too: level 1 has every channel, the others mask 0x2b (bits 0,
    // 1, 3 and 5), and level 2 has no skin.
    for (int level = 1; level <= 3; ++level)
    {
        VertexData vertices;
        FillMesh(vertices, 8, level == 1 ? kVertexChannelMaskAll : 0x2b, kVertexStreamsSingle);
        CompressedMeshSource source;
        source.vertices = &vertices;
        source.indices = indices;
        source.indexCount = 12;
        source.skin = level != 2 ? skin : nullptr;
        CompressedMesh compressed;
        compressed.Compress(source, level);
        if (level == 3)
        {
            // The pose is packed straight into the record once Compress has filled it. The matrix
            // is 16 floats, or 64 bytes.
            Matrix4x4f pose;
            pose.SetScale(Vector3f(1, 2, 3));
            compressed.m_BindPoses.PackFloats(pose.GetPtr(), 16, 64, 1, 16, false);
        }
        const std::string name = "compressed-level" + std::to_string(level);
        // Storing level - 1 in bits 4-5 makes the target recompress at the seed's own level. Level
        // 3 gives 1 + 4 + 32 = 37, and 1 + ((37 >> 4) % 3) is 3 again. Failures gather in ok, so
        // the remaining seeds are still tried.
        ok &= WriteSeed<DirectWriter>(folder, name.c_str(), kReadCompressedMesh | (level == 3 ? kSkinned : 0) |
                                                                 (uint8_t)((level - 1) << 4), compressed);
        if (level == 1)
            ok &= WriteSeed<SwappedWriter>(folder, "compressed-level1-big-endian", kReadCompressedMesh | kSwapped,
                                           compressed);
    }

    // Stored vertex data.
    struct VertexSeed
    {
        const char* name;
        uint32_t channels;
        const VertexStreamsLayout* streams;
        const VertexChannelsLayout* layout;
        // Must agree with the streams, the form and the byte order written, because the target
        // reads the record by this byte alone.
        uint8_t mode;
    };
    const VertexSeed vertexSeeds[] = {
        {"vertices-single-float", kVertexChannelMaskAll, &kVertexStreamsSingle, &kVertexChannelsFloat, 0},
        {"vertices-skinned-half", kVertexChannelMaskAll, &kVertexStreamsSkinned, &kVertexChannelsHalf, kSkinned},
        {"vertices-single-byte", 0x2f, &kVertexStreamsSingle, &kVertexChannelsByte, 0},
        {"vertices-skinned-big-endian", 0x0b, &kVertexStreamsSkinned, &kVertexChannelsFloat, kSwapped | kSkinned},
        {"vertices-old-form", 0x0b, &kVertexStreamsSingle, &kVertexChannelsFloat, kOldForm},
    };
    for (const VertexSeed& seed : vertexSeeds)
    {
        VertexData vertices;
        FillMesh(vertices, 5, seed.channels, *seed.streams);
        // FillMesh leaves floats behind, so this second Resize is what brings the block into the
        // seed's own channel formats.
        vertices.Resize(5, seed.channels, *seed.streams, *seed.layout);
        if ((seed.mode & kSwapped) != 0)
        {
            // The scalars are swapped by the writer but the untyped block is not, so the block is
            // swapped in place beforehand.
            vertices.SwapByteOrder();
            ok &= WriteSeed<SwappedWriter>(folder, seed.name, seed.mode, vertices);
        }
        else
            ok &= WriteSeed<DirectWriter>(folder, seed.name, seed.mode, vertices,
                                          (seed.mode & kOldForm) != 0 ? (uint32_t)TransferInstructionFlags::kLoadOldMeshLayout : 0u);
    }
    if (!ok)
    {
        fprintf(stderr, "could not write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
