// libFuzzer entry: arbitrary bytes as a package pushed into the stand-in kit's linker, every output
// selected and shuffled, linked, a handle made on the linked bytes and small graphs computed; the
// same bytes also handed to the handle creation as linked data. Nothing may crash or read outside
// the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ProceduralKit/ProceduralKit.h"
#include "ProceduralKit/ProceduralKitPackage.h"

namespace
{
// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up first:
// 100 bytes at alignment 16 become 115 / 16 * 16 = 112. The alignment is a divisor here and must
// not be 0.
void* Allocate(size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void Free(void* p)
{
    std::free(p);
}
void Collision(void*, uint32_t, uint32_t, uint32_t) {}
// Takes the finished texture out of the handle and frees its buffer at once, through the same
// function the context has for freeing. If either lookup fails there is no texture to release.
void Completed(SubstanceHandle* handle, uint32_t index)
{
    SubstanceOutputDesc desc;
    SubstanceTexture texture{};
    if (substanceHandleGetOutputDesc(handle, index, &desc) == 0 && substanceHandleGetOutputs(handle, 2, desc.uid, 1, &texture) == 0)
        Free(texture.buffer);
}
// 32768 zero bytes: 64 x 64 pixels of 8 bytes, matching the largest graph size the entry point
// lets through to Compute.
uint8_t s_Pixels[64 * 64 * 8];
SubstanceTextureInput s_Image{};
// Answers an image request by pointing the shared descriptor at the pixel buffer, in the size and
// format asked for. Compute pushes the address of this same descriptor, so it has static storage
// and outlives the handle.
void Image(SubstanceHandle*, void*, uint32_t, void*, const SubstanceTextureInputRequest* request)
{
    s_Image.buffer = s_Pixels;
    s_Image.level0Width = (uint16_t)request->level0Width;
    s_Image.level0Height = (uint16_t)request->level0Height;
    s_Image.pixelFormat = request->pixelFormat;
}

void Compute(SubstanceContext* context, const uint8_t* data, size_t size)
{
    SubstanceHandle* handle = nullptr;
    if (substanceHandleInit(&handle, context, data, size, nullptr) != 0)
        return;
    SubstanceInputDesc in;
    // The descriptor call doubles as the loop's end: the first index it refuses stops the walk.
    for (uint32_t i = 0; substanceHandleGetInputDesc(handle, i, &in) == 0; ++i)
        if (in.type == kSubstanceInputImage)
            substanceHandlePushSetInput(handle, 0, i, in.type, &s_Image, nullptr);
    SubstanceOutputDesc out;
    std::vector<uint32_t> uids;
    for (uint32_t i = 0; substanceHandleGetOutputDesc(handle, i, &out) == 0; ++i)
        uids.push_back(out.uid);
    substanceHandlePushOutputs(handle, 2, uids.data(), (uint32_t)uids.size(), nullptr);
    substanceHandleCompute(handle, 0);
    substanceHandleFlush(handle);
    substanceHandleRelease(handle);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubstanceContext* context = nullptr;
    substanceContextInit(&context, nullptr, kSubstanceEngineAPIVersion, 0);
    substanceContextSetCallback(context, 5, (void*)&Allocate);
    substanceContextSetCallback(context, 6, (void*)&Free);
    substanceContextSetCallback(context, 2, (void*)&Completed);
    substanceContextSetCallback(context, 9, (void*)&Image);
    // Large graphs are correct but slow: only those up to 64 x 64 are computed.
    proceduralkit::Assembly parsed;
    // The second reading, with the flag set, runs only if the first fails. Bytes that neither
    // accepts are still pushed to the linker below, but never computed.
    const bool small = proceduralkit::ReadAssembly(data, size, false, parsed) || proceduralkit::ReadAssembly(data, size, true, parsed);
    bool computable = small;
    for (const proceduralkit::Graph& g : parsed.graphs)
    {
        // Sizes are powers of two, so 6 stands for 64. One larger graph, or one whose $outputsize
        // input starts above 6, rules out computing the whole package.
        computable = computable && g.log2Width <= 6 && g.log2Height <= 6;
        for (const proceduralkit::Input& i : g.inputs)
            computable = computable && (i.name != "$outputsize" || (i.value[0] <= 6 && i.value[1] <= 6));
    }
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    substanceLinkerContextInit(&linkerContext, kSubstanceLinkerAPIVersion, 19);
    substanceLinkerContextSetCallback(linkerContext, 4, (void*)&Collision);
    substanceLinkerHandleInit(&linker, linkerContext);
    // Pushed twice: the second copy's UIDs all collide.
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) == 0 &&
        substanceLinkerHandlePushAssemblyMemory(linker, data, size) == 0)
    {
        for (const proceduralkit::Graph& g : parsed.graphs)
            for (const proceduralkit::Output& o : g.outputs)
            {
                SubstanceChannelShuffle shuffle{};
                // The source channel rotates with the parameter: for 5 the four channels take 1,
                // 2, 3, 0, levels are on (bit 0) and the format argument is 0 (bit 1 clear).
                for (uint32_t c = 0; c < 4; ++c)
                    shuffle.channels[c] = {o.uid, (c + o.param) & 3, 0, 1};
                shuffle.useLevels = o.param & 1;
                uint32_t uid = 0;
                substanceLinkerHandleCreateOutputCopy(linker, &uid, (o.param & 2) ? 17 : 0, 0, 2, &shuffle);
                substanceLinkerHandleSelectOutputs(linker, 1, o.uid);
            }
        const uint8_t* linked = nullptr;
        size_t linkedSize = 0;
        // Linking comes first in the condition, so packages too large to compute still go through
        // the linker.
        if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0 && computable)
            Compute(context, linked, linkedSize);
    }
    // The linked bytes came from this linker handle, so it is released only after Compute has
    // finished with them.
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    if (computable)
        Compute(context, data, size);
    substanceContextRelease(context);
    return 0;
}
