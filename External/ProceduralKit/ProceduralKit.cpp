/*
 * Links procedural texture packages into one assembly, then renders the outputs of a linked
 * assembly on the CPU into mipmapped RGBA8 or DXT5 textures. On the linker side, packages are
 * pushed into a handle, outputs are selected or copied with shuffled channels, inputs may be
 * fixed, and linking serialises the result. On the engine side, a handle reads those bytes, takes
 * input values and a list of outputs, and a compute call evaluates, encodes and stores each one
 * until the caller collects it. UIDs tie graphs, inputs, outputs and results together. A context
 * carries the callbacks and allocator and has to outlive the engine handles made from it.
 */
#include "ProceduralKit/ProceduralKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "ProceduralKit/ProceduralKitPackage.h"

using namespace proceduralkit;

namespace
{
// Counts the packages accepted by any linker handle in the process; it is atomic because handles
// on different threads share it.
std::atomic<uint32_t> s_PushCount{0};

// The callback slots take a plain void pointer and cast it to one of these types. Nothing checks
// the signature, so a registered function has to match its slot's type exactly.
typedef void UIDCollisionFunction(void*, uint32_t, uint32_t, uint32_t);
typedef void OutputCompletedFunction(SubstanceHandle*, uint32_t);
typedef void RaiseBudgetFunction(SubstanceHandle*);
typedef void* MallocFunction(size_t, size_t);
typedef void FreeFunction(void*);
typedef void InputImageFunction(SubstanceHandle*, void*, uint32_t, void*, const SubstanceTextureInputRequest*);

// Saturating, NaN to 0: package values come from files.
int32_t Truncate(float v)
{
    // NaN is the one value that differs from itself.
    if (!(v == v))
        return 0;
    // As a float this constant rounds up to 2147483648, so the comparison catches everything an
    // int32_t cannot hold; the next float below, 2147483520, still converts exactly.
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return (int32_t)v;
}

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 and so 128.
uint8_t ToByte(float c)
{
    // Written as a negated comparison so that NaN takes this branch together with zero and
    // negative values.
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return (uint8_t)std::lround(c * 255.0f);
}
} // namespace

struct SubstanceLinkerContext
{
    UIDCollisionFunction* collision = nullptr;
};

// State of one link job. The context is borrowed, not owned, and is read on every UID collision,
// so it must stay alive while packages are pushed.
struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context = nullptr;
    Assembly assembly;
    // Holds every UID in use by inputs, outputs and shuffled copies alike; they share one number
    // space.
    std::set<uint32_t> uids;
    // Where the search for an unused UID starts. It moves up past UIDs as they are taken, but is
    // still checked against the set before use.
    uint32_t nextUID = 1;
    // Owns the bytes handed out by the link call; the caller's pointer is valid until the next
    // link or the release of the handle.
    std::vector<uint8_t> linked;
};

struct SubstanceContext
{
    void* userData = nullptr;
    OutputCompletedFunction* outputCompleted = nullptr;
    RaiseBudgetFunction* raiseBudget = nullptr;
    MallocFunction* allocate = nullptr;
    FreeFunction* release = nullptr;
    InputImageFunction* inputImage = nullptr;
};

// One instance of a linked assembly with its current input values, pending work and finished
// textures.
struct SubstanceHandle
{
    // An input the caller can still change. The pointers lead into the handle's own assembly,
    // whose graphs must therefore not be altered after the handle is set up.
    struct HandleInput
    {
        const Graph* graph;
        const Input* input;
        // Both forms are filled from the package's defaults, but a later set call writes just the
        // one that matches the input's type. Colours and blend factors read the floats, sizes and
        // seeds the integers.
        float floats[4];
        int32_t ints[4];
        // Borrowed from the caller and read during compute, so the descriptor and its pixels must
        // live at least until then.
        const SubstanceTextureInput* image = nullptr;
    };
    SubstanceContext* context = nullptr;
    Assembly assembly;
    std::vector<HandleInput> inputs;
    std::vector<uint32_t> outputs; // selected output UIDs, in link order
    // UIDs waiting for the next compute call, without duplicates.
    std::vector<uint32_t> toCompute;
    // Finished textures by UID. The handle owns their buffers until the caller fetches them, or
    // until a flush, a recompute of the same UID or the release frees them.
    std::map<uint32_t, SubstanceTexture> results;
    SubstanceHardResources resources{};
    SubstanceHandleStats stats{};
};

// ---------------------------------------------------------------- linker

int32_t substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t)
{
    if (context == nullptr)
        return kSubstanceInvalidArgument;
    if (apiVersion != kSubstanceLinkerAPIVersion)
        return kSubstanceVersionMismatch;
    *context = new (std::nothrow) SubstanceLinkerContext();
    return *context != nullptr ? kSubstanceOK : kSubstanceNoMemory;
}

int32_t substanceLinkerContextSetCallback(SubstanceLinkerContext* context, uint32_t slot, void* function)
{
    if (context == nullptr || slot != kSubstanceCallbackLinkerUIDCollision)
        return kSubstanceInvalidArgument;
    context->collision = reinterpret_cast<UIDCollisionFunction*>(function);
    return kSubstanceOK;
}

int32_t substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    delete context;
    return kSubstanceOK;
}

int32_t substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceInvalidArgument;
    *handle = new (std::nothrow) SubstanceLinkerHandle();
    if (*handle == nullptr)
        return kSubstanceNoMemory;
    (*handle)->context = context;
    (*handle)->assembly.linked = true;
    return kSubstanceOK;
}

int32_t substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    delete handle;
    return kSubstanceOK;
}

uint32_t substanceLinkerPushCount()
{
    return s_PushCount.load();
}

// Adds the graphs of one package to the handle. The package is parsed into a local assembly first,
// so invalid data leaves the handle unchanged.
int32_t substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t size)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    Assembly package;
    if (!ReadAssembly(static_cast<const uint8_t*>(data), size, false, package))
        return kSubstanceInvalidData;
    s_PushCount.fetch_add(1);
    // UIDs already used by earlier pushes get new ones; the callback tells the caller (kind 0
    // outputs, 1 inputs).
    std::map<uint32_t, uint32_t> renamed;
    // Keeps a UID that is still free and otherwise assigns a new one. With 1 and 2 in use and
    // nextUID at 3, an incoming 2 becomes 3; an incoming 7 stays 7 and moves nextUID to 8.
    auto rename = [&](uint32_t uid, uint32_t kind) {
        if (handle->uids.count(uid) == 0)
        {
            handle->uids.insert(uid);
            handle->nextUID = std::max(handle->nextUID, uid + 1);
            return;
        }
        while (handle->uids.count(handle->nextUID) != 0)
            ++handle->nextUID;
        const uint32_t fresh = handle->nextUID++;
        handle->uids.insert(fresh);
        renamed[uid] = fresh;
        if (handle->context->collision != nullptr)
            handle->context->collision(nullptr, kind, uid, fresh);
    };
    // All UIDs are settled before any reference is rewritten, because an output may refer to one
    // that comes later in the package.
    for (Graph& g : package.graphs)
    {
        for (Input& in : g.inputs)
            rename(in.uid, 1);
        for (Output& o : g.outputs)
            rename(o.uid, 0);
    }
    // Looks a UID up once and does not follow chains. If 2 became 3 and the package's own 3 became
    // 4, a reference to 2 must end at 3, not at 4.
    auto map = [&](uint32_t& uid) {
        auto it = renamed.find(uid);
        if (it != renamed.end())
            uid = it->second;
    };
    for (Graph& g : package.graphs)
    {
        for (Input& in : g.inputs)
            map(in.uid);
        for (Output& o : g.outputs)
        {
            // Besides its own UID, an output refers to up to two inputs and two sources; all of
            // them have to follow the renaming or they would point at another package's items.
            map(o.uid);
            map(o.inputA);
            map(o.inputB);
            map(o.sourceA);
            map(o.sourceB);
        }
        handle->assembly.graphs.push_back(std::move(g));
    }
    return kSubstanceOK;
}

namespace
{
// Shuffled copies count as outputs too, so they can be selected and can feed further copies.
bool IsOutputUID(const Assembly& a, uint32_t uid)
{
    for (const Graph& g : a.graphs)
        for (const Output& o : g.outputs)
            if (o.uid == uid)
                return true;
    for (const ShuffledOutput& s : a.shuffled)
        if (s.uid == uid)
            return true;
    return false;
}
} // namespace

// Mode 1 adds one output to the selection; mode 2 with UID 0 empties it. Other combinations are
// rejected.
int32_t substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, uint32_t mode, uint32_t uid)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (mode == 2 && uid == 0)
    {
        handle->assembly.selected.clear();
        return kSubstanceOK;
    }
    if (mode != 1)
        return kSubstanceInvalidArgument;
    if (!IsOutputUID(handle->assembly, uid))
        return kSubstanceUnknownUID;
    std::vector<uint32_t>& selected = handle->assembly.selected;
    // A repeated selection is ignored. The order of first selection is kept, and it later becomes
    // the output index on the engine side.
    if (std::find(selected.begin(), selected.end(), uid) == selected.end())
        selected.push_back(uid);
    return kSubstanceOK;
}

// Registers an output whose four channels are each taken from a channel of some existing output.
// The copy is not selected here; linking adds it when all its sources are kept.
int32_t substanceLinkerHandleCreateOutputCopy(SubstanceLinkerHandle* handle, uint32_t* newUID, uint32_t format,
                                              uint32_t, uint32_t, const SubstanceChannelShuffle* shuffle)
{
    if (handle == nullptr || newUID == nullptr || shuffle == nullptr)
        return kSubstanceInvalidArgument;
    // These are the two layouts that the encoder in this file writes.
    if (format != kSubstancePixelRGBA8 && format != kSubstancePixelDXT5)
        return kSubstanceInvalidArgument;
    // Sources must already exist, so a copy made here can refer only to earlier outputs or copies
    // and never to itself.
    for (const SubstanceChannelSource& c : shuffle->channels)
        if (c.channel > 3 || !IsOutputUID(handle->assembly, c.outputUID))
            return kSubstanceUnknownUID;
    while (handle->uids.count(handle->nextUID) != 0)
        ++handle->nextUID;
    ShuffledOutput s;
    s.uid = handle->nextUID++;
    s.format = format;
    s.shuffle = *shuffle;
    handle->uids.insert(s.uid);
    handle->assembly.shuffled.push_back(s);
    *newUID = s.uid;
    return kSubstanceOK;
}

// Ties an input to a constant. The engine leaves such inputs out of its input list, so the indices
// of the inputs after it move down by one. Four values are read whatever the input's type.
int32_t substanceLinkerHandleSetFixedInputValue(SubstanceLinkerHandle* handle, uint32_t uid, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kSubstanceInvalidArgument;
    for (const Graph& g : handle->assembly.graphs)
        for (const Input& in : g.inputs)
            if (in.uid == uid)
            {
                // An image has no four-number value to fix.
                if (in.type == kSubstanceInputImage)
                    return kSubstanceTypeMismatch;
                // Fixing the same input again overwrites its entry, which keeps one entry per UID.
                for (FixedValue& f : handle->assembly.fixed)
                    if (f.uid == uid)
                    {
                        std::memcpy(f.values, values, sizeof(f.values));
                        return kSubstanceOK;
                    }
                FixedValue f;
                f.uid = uid;
                std::memcpy(f.values, values, sizeof(f.values));
                handle->assembly.fixed.push_back(f);
                return kSubstanceOK;
            }
    return kSubstanceUnknownUID;
}

// Serialises the assembly and returns a pointer into the handle. It needs at least one graph and
// one selected output.
int32_t substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const uint8_t** data, size_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kSubstanceInvalidArgument;
    if (handle->assembly.graphs.empty() || handle->assembly.selected.empty())
        return kSubstanceInvalidData;
    // A shuffled copy whose sources are all kept is kept too.
    Assembly linked = handle->assembly;
    std::set<uint32_t> kept(linked.selected.begin(), linked.selected.end());
    for (const ShuffledOutput& s : linked.shuffled)
    {
        // Starts false for a copy that was selected by hand, so that it is not added a second
        // time. Each added copy joins the kept set, and copies are visited in creation order, so a
        // copy of a kept copy is kept as well.
        bool sourcesKept = kept.count(s.uid) == 0;
        for (const SubstanceChannelSource& c : s.shuffle.channels)
            sourcesKept = sourcesKept && kept.count(c.outputUID) != 0;
        if (sourcesKept)
        {
            kept.insert(s.uid);
            linked.selected.push_back(s.uid);
        }
    }
    handle->linked = WriteAssembly(linked);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kSubstanceOK;
}

// ---------------------------------------------------------------- engine

int32_t substanceContextInit(SubstanceContext** context, void* userData, uint32_t apiVersion, uint32_t)
{
    if (context == nullptr)
        return kSubstanceInvalidArgument;
    if (apiVersion != kSubstanceEngineAPIVersion)
        return kSubstanceVersionMismatch;
    *context = new (std::nothrow) SubstanceContext();
    if (*context == nullptr)
        return kSubstanceNoMemory;
    (*context)->userData = userData;
    return kSubstanceOK;
}

// Installs one callback. The empty slot is accepted and ignored, while an unknown slot is an
// error.
int32_t substanceContextSetCallback(SubstanceContext* context, uint32_t slot, void* function)
{
    if (context == nullptr)
        return kSubstanceInvalidArgument;
    switch (slot)
    {
        case kSubstanceCallbackOutputCompleted: context->outputCompleted = reinterpret_cast<OutputCompletedFunction*>(function); break;
        case kSubstanceCallbackRaiseBudget: context->raiseBudget = reinterpret_cast<RaiseBudgetFunction*>(function); break;
        // The allocate and free slots belong together: a buffer from one is handed to the other,
        // so set both or neither, and do not change them while textures are outstanding.
        case kSubstanceCallbackMalloc: context->allocate = reinterpret_cast<MallocFunction*>(function); break;
        case kSubstanceCallbackFree: context->release = reinterpret_cast<FreeFunction*>(function); break;
        case kSubstanceCallbackInputImage: context->inputImage = reinterpret_cast<InputImageFunction*>(function); break;
        case kSubstanceCallbackEmpty: break;
        default: return kSubstanceInvalidArgument;
    }
    return kSubstanceOK;
}

int32_t substanceContextRelease(SubstanceContext* context)
{
    delete context;
    return kSubstanceOK;
}

void* substanceContextGetUserData(const SubstanceContext* context)
{
    return context != nullptr ? context->userData : nullptr;
}

namespace
{
void* KitAllocate(SubstanceContext* context, size_t size)
{
    if (context->allocate != nullptr)
        return context->allocate(size, 16);
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: 344
    // bytes become 352.
    return std::aligned_alloc(16, (size + 15) & ~(size_t)15);
}

void KitFree(SubstanceContext* context, void* p)
{
    if (p == nullptr)
        return;
    if (context->release != nullptr)
        context->release(p);
    else
        std::free(p);
}

// Frees the buffers still owned by the handle. It goes through the context, which must not have
// been released yet.
void FreeResults(SubstanceHandle* handle)
{
    for (auto& entry : handle->results)
        KitFree(handle->context, entry.second.buffer);
    handle->results.clear();
}
} // namespace

// Builds a handle from linked bytes. The caller's pointer is written only when everything
// succeeded, and the bytes are parsed into the handle's own assembly.
int32_t substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const uint8_t* data, size_t size, void*)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceInvalidArgument;
    SubstanceHandle* h = new (std::nothrow) SubstanceHandle();
    if (h == nullptr)
        return kSubstanceNoMemory;
    if (!ReadAssembly(data, size, true, h->assembly))
    {
        delete h;
        return kSubstanceInvalidData;
    }
    h->context = context;
    for (const Graph& g : h->assembly.graphs)
        for (const Input& in : g.inputs)
        {
            bool fixed = false;
            // A fixed input gets no entry, so it is neither listed nor settable; its value is then
            // looked up in the assembly's fixed list.
            for (const FixedValue& f : h->assembly.fixed)
                fixed = fixed || f.uid == in.uid;
            if (fixed)
                continue;
            // The addresses of the graph and input stay valid because the assembly lives in the
            // heap-allocated handle and its vectors no longer grow.
            SubstanceHandle::HandleInput hi{&g, &in, {}, {}, nullptr};
            for (int i = 0; i < 4; ++i)
            {
                hi.floats[i] = in.value[i];
                // Package defaults are floats, so an integer input's default is converted here:
                // 8.0 becomes 8.
                hi.ints[i] = Truncate(in.value[i]);
            }
            h->inputs.push_back(hi);
        }
    // Index i in later calls and in the completion callback means position i of this list.
    h->outputs = h->assembly.selected;
    *handle = h;
    return kSubstanceOK;
}

// Results that were never fetched are freed first, since that step needs the context stored in the
// handle. Textures already fetched belong to the caller and are not touched.
int32_t substanceHandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    FreeResults(handle);
    delete handle;
    return kSubstanceOK;
}

SubstanceContext* substanceHandleGetContext(const SubstanceHandle* handle)
{
    return handle != nullptr ? handle->context : nullptr;
}

int32_t substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceInvalidArgument;
    if (index >= handle->inputs.size())
        return kSubstanceOutOfRange;
    const Input& in = *handle->inputs[index].input;
    desc->uid = in.uid;
    desc->type = in.type;
    // Points into the handle's assembly, so the name is valid only as long as the handle.
    desc->name = in.name.c_str();
    return kSubstanceOK;
}

namespace
{
// Finds an ordinary output by UID and, if asked, the graph that holds it, which evaluation needs
// for the size and the seed.
const Output* FindBaseOutput(const Assembly& a, uint32_t uid, const Graph** graph)
{
    for (const Graph& g : a.graphs)
        for (const Output& o : g.outputs)
            if (o.uid == uid)
            {
                if (graph != nullptr)
                    *graph = &g;
                return &o;
            }
    return nullptr;
}

const ShuffledOutput* FindShuffled(const Assembly& a, uint32_t uid)
{
    for (const ShuffledOutput& s : a.shuffled)
        if (s.uid == uid)
            return &s;
    return nullptr;
}
} // namespace

int32_t substanceHandleGetOutputDesc(SubstanceHandle* handle, uint32_t index, SubstanceOutputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceInvalidArgument;
    if (index >= handle->outputs.size())
        return kSubstanceOutOfRange;
    desc->uid = handle->outputs[index];
    if (const ShuffledOutput* s = FindShuffled(handle->assembly, desc->uid))
        desc->format = s->format;
    else if (const Output* o = FindBaseOutput(handle->assembly, desc->uid, nullptr))
        desc->format = o->format;
    return kSubstanceOK;
}

// Sets one input's current value, which stays in force for later computes until it is set again.
// The type passed must equal the input's declared type, since it decides how many bytes are read.
int32_t substanceHandlePushSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t inputIndex, uint32_t type,
                                    const void* value, void*)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (inputIndex >= handle->inputs.size())
        return kSubstanceOutOfRange;
    SubstanceHandle::HandleInput& in = handle->inputs[inputIndex];
    if (in.input->type != type)
        return kSubstanceTypeMismatch;
    // A hint only announces a coming change: it is counted, the value is not read and may be null.
    if ((flags & kSubstanceFlagHint) != 0)
    {
        ++handle->stats.hintsSet;
        return kSubstanceOK;
    }
    if (value == nullptr)
        return kSubstanceInvalidArgument;
    // Only the pointer is kept here; no pixels are copied.
    if (type == kSubstanceInputImage)
        in.image = static_cast<const SubstanceTextureInput*>(value);
    else if (type <= kSubstanceInputFloat4)
    {
        // The float types are numbered from 0 by component count, so type 0 copies one float and
        // type 3 copies four.
        std::memcpy(in.floats, value, sizeof(float) * (type + 1));
    }
    else
    {
        // A single integer is its own case; for the vector types the count follows from the
        // number, so 8 gives 2 and 10 gives 4.
        const int count = type == kSubstanceInputInteger ? 1 : (int)type - 6;
        std::memcpy(in.ints, value, sizeof(int32_t) * count);
    }
    ++handle->stats.valuesSet;
    return kSubstanceOK;
}

// Queues outputs for the next compute. All UIDs are checked before any is queued, so one unknown
// UID leaves the queue as it was.
int32_t substanceHandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, void*)
{
    if (handle == nullptr || (count != 0 && uids == nullptr))
        return kSubstanceInvalidArgument;
    for (uint32_t i = 0; i < count; ++i)
        if (std::find(handle->outputs.begin(), handle->outputs.end(), uids[i]) == handle->outputs.end())
            return kSubstanceUnknownUID;
    // A hint stops here, with its UIDs checked but nothing queued.
    if ((flags & kSubstanceFlagHint) != 0)
        return kSubstanceOK;
    if ((flags & kSubstanceFlagByUID) == 0)
        return kSubstanceInvalidArgument;
    // Queuing an output twice still computes it once.
    for (uint32_t i = 0; i < count; ++i)
        if (std::find(handle->toCompute.begin(), handle->toCompute.end(), uids[i]) == handle->toCompute.end())
            handle->toCompute.push_back(uids[i]);
    return kSubstanceOK;
}

int32_t substanceHandleSetHardResources(SubstanceHandle* handle, uint32_t, const SubstanceHardResources* resources, void*,
                                        void*)
{
    if (handle == nullptr || resources == nullptr)
        return kSubstanceInvalidArgument;
    handle->resources = *resources;
    handle->stats.memoryBudget = resources->memoryBudget;
    uint32_t used = 0;
    for (uint8_t code : resources->processors)
        used += code == 9 ? 1 : 0;
    handle->stats.processorsUsed = used;
    return kSubstanceOK;
}

// Hashes seed and position into one byte, using wrapping 32-bit arithmetic. The result depends on
// the arguments alone, so noise repeats exactly between runs, and a larger image shows more of the
// same pattern rather than a stretched one.
uint8_t substanceNoiseByte(uint32_t seed, uint32_t x, uint32_t y)
{
    uint32_t h = seed * 0x9E3779B1u ^ x * 0x85EBCA77u ^ y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The top byte is taken because the multiplications carry the influence of the low bits
    // upwards.
    return (uint8_t)(h >> 24);
}

namespace
{
// Texels of one level-0 image, RGBA8.
struct Texels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Evaluates outputs to level-0 texels. It lives for one compute call, so the cache serves outputs
// that share sources but never carries over stale pixels once inputs have changed.
class Computer
{
public:
    explicit Computer(SubstanceHandle& handle) : m_Handle(handle) {}

    // Produces the texels of an output or a shuffled copy, calling itself for their sources by way
    // of the blend and shuffle steps.
    bool Evaluate(uint32_t uid, Texels& out, int depth = 0)
    {
        // Ends the recursion when sources refer to each other in a circle; a legitimate chain may
        // be nested 17 levels deep, depths 0 to 16.
        if (depth > 16)
            return false;
        auto cached = m_Done.find(uid);
        if (cached != m_Done.end())
        {
            out = cached->second;
            return true;
        }
        bool ok = false;
        if (const ShuffledOutput* s = FindShuffled(m_Handle.assembly, uid))
            ok = Shuffle(*s, out, depth);
        else
        {
            const Graph* graph = nullptr;
            if (const Output* o = FindBaseOutput(m_Handle.assembly, uid, &graph))
                ok = Generate(*graph, *o, out, depth);
        }
        // Only successes are cached, so a failed output is tried again if something else needs it.
        if (ok)
            m_Done[uid] = out;
        return ok;
    }

private:
    const SubstanceHandle::HandleInput* FindInput(uint32_t uid) const
    {
        for (const SubstanceHandle::HandleInput& in : m_Handle.inputs)
            if (in.input->uid == uid)
                return &in;
        return nullptr;
    }
    // An integer input's value: fixed in the assembly, else current.
    bool IntegerInput(const Graph& g, const char* name, int32_t out[4]) const
    {
        for (const Input& in : g.inputs)
        {
            if (in.name != name)
                continue;
            // The fixed list comes first because a fixed input has no entry among the handle's
            // inputs.
            for (const FixedValue& f : m_Handle.assembly.fixed)
                if (f.uid == in.uid)
                {
                    std::memcpy(out, f.values, sizeof(f.values));
                    return true;
                }
            if (const SubstanceHandle::HandleInput* hi = FindInput(in.uid))
            {
                std::memcpy(out, hi->ints, sizeof(hi->ints));
                return true;
            }
        }
        return false;
    }
    // Sizes are given as powers of two: 8 means 256. The graph's own size applies unless it has a
    // "$outputsize" input.
    void Size(const Graph& g, int& w, int& h) const
    {
        int32_t size[4];
        int32_t lw = (int32_t)g.log2Width, lh = (int32_t)g.log2Height;
        if (IntegerInput(g, "$outputsize", size))
        {
            lw = size[0];
            lh = size[1];
        }
        // The clamp keeps the shift valid and limits each side to 1..4096 texels whatever the
        // input holds.
        w = 1 << std::clamp(lw, 0, 12);
        h = 1 << std::clamp(lh, 0, 12);
    }
    // UID 0 means that no input is attached; then, or when the handle lists no such input, the
    // output's own constant is used.
    void Colour(uint32_t inputUID, const float constant[4], uint8_t out[4]) const
    {
        const float* c = constant;
        if (inputUID != 0)
            if (const SubstanceHandle::HandleInput* hi = FindInput(inputUID))
                c = hi->floats;
        for (int i = 0; i < 4; ++i)
            out[i] = ToByte(c[i]);
    }
    float Scalar(uint32_t inputUID, const float constant[4]) const
    {
        if (inputUID != 0)
            if (const SubstanceHandle::HandleInput* hi = FindInput(inputUID))
                return hi->floats[0];
        return constant[0];
    }

    // Fills the image by the output's generator. The buffer starts as zeros, which is what an
    // image output without usable pixels shows.
    bool Generate(const Graph& g, const Output& o, Texels& out, int depth)
    {
        int w, h;
        Size(g, w, h);
        out.width = w;
        out.height = h;
        out.rgba.assign((size_t)w * h * 4, 0);
        uint8_t a[4], b[4];
        Colour(o.inputA, o.a, a);
        Colour(o.inputB, o.b, b);
        uint8_t* p = out.rgba.data();
        switch (o.generator)
        {
            case kGeneratorConstant:
                for (size_t i = 0; i < (size_t)w * h; ++i)
                    std::memcpy(p + i * 4, a, 4);
                return true;
            case kGeneratorGradient:
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        // The last column reaches exactly the second colour: at width 5, column 1
                        // has t = 0.25, so 0 to 200 gives 50. A single column would divide by zero
                        // and takes the first colour.
                        const float t = w > 1 ? (float)x / (float)(w - 1) : 0.0f;
                        for (int c = 0; c < 4; ++c)
                            p[((size_t)y * w + x) * 4 + c] = (uint8_t)std::lround(a[c] + (b[c] - a[c]) * t);
                    }
                return true;
            case kGeneratorChecker:
            {
                // At least one cell per side. The products below are 64-bit because the cell count
                // comes from the package and may be large.
                const int64_t n = std::max<uint32_t>(o.param, 1);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        // Cell indices are x * n / w and y * n / h, and an even sum takes the
                        // first colour. With n = 2 and w = 8, columns 0 to 3 are cell 0 and
                        // columns 4 to 7 cell 1.
                        const bool even = (((int64_t)x * n / w) + ((int64_t)y * n / h)) % 2 == 0;
                        std::memcpy(p + ((size_t)y * w + x) * 4, even ? a : b, 4);
                    }
                return true;
            }
            case kGeneratorNoise:
            {
                // Stays 0 when the graph has no "$randomseed" input; the call then leaves the
                // array alone.
                int32_t seed[4] = {0, 0, 0, 0};
                IntegerInput(g, "$randomseed", seed);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        const uint8_t v = substanceNoiseByte(o.param + (uint32_t)seed[0], (uint32_t)x, (uint32_t)y);
                        uint8_t* t = p + ((size_t)y * w + x) * 4;
                        t[0] = t[1] = t[2] = v;
                        t[3] = 255;
                    }
                return true;
            }
            case kGeneratorBlend:
            {
                Texels sa, sb;
                // Sources are evaluated one level deeper, which lets the depth limit stop circular
                // blends.
                if (!Evaluate(o.sourceA, sa, depth + 1) || !Evaluate(o.sourceB, sb, depth + 1))
                    return false;
                const float t = std::clamp(Scalar(o.inputA, o.a), 0.0f, 1.0f);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < 4; ++c)
                        {
                            // The sources may have other sizes than this output, so both are
                            // sampled onto its grid. With 100 and 200 at t = 0.25 the result is
                            // 125.
                            const int va = Sample(sa, x, y, w, h, c), vb = Sample(sb, x, y, w, h, c);
                            p[((size_t)y * w + x) * 4 + c] = (uint8_t)std::lround(va + (vb - va) * t);
                        }
                return true;
            }
            case kGeneratorImage:
                return Image(o, w, h, p);
        }
        return false;
    }

    // Nearest-texel lookup of target position (x, y) in a w x h grid. For a 4-wide source and an
    // 8-wide target, column 5 reads 5 * 4 / 8 = 2. As x is below w, the index stays inside the
    // source.
    static int Sample(const Texels& t, int x, int y, int w, int h, int c)
    {
        const int sx = (int)((int64_t)x * t.width / w), sy = (int)((int64_t)y * t.height / h);
        return t.rgba[((size_t)sy * t.width + sx) * 4 + c];
    }

    // Converts the caller's image for an input to RGBA8. An image that is absent or does not match
    // the request still counts as success and leaves the output zeroed.
    bool Image(const Output& o, int w, int h, uint8_t* p)
    {
        uint32_t index = 0;
        for (; index < m_Handle.inputs.size(); ++index)
            if (m_Handle.inputs[index].input->uid == o.sourceA)
                break;
        if (index == m_Handle.inputs.size())
            return true; // a fixed image input has no pixels: black
        SubstanceTextureInputRequest request{};
        request.level0Width = w;
        request.level0Height = h;
        request.pixelFormat = (uint8_t)o.imageFormat;
        request.mipmapCount = 1;
        // The callback receives the same index that the set-input call takes, so it can supply the
        // image on the spot. That is why the image pointer is read only afterwards.
        if (m_Handle.context->inputImage != nullptr)
            m_Handle.context->inputImage(&m_Handle, nullptr, index, nullptr, &request);
        const SubstanceTextureInput* in = m_Handle.inputs[index].image;
        if (in == nullptr || in->buffer == nullptr || in->level0Width != w || in->level0Height != h ||
            in->pixelFormat != o.imageFormat)
            return true;
        // Rows are read without padding, so the buffer must hold w * h tightly packed texels; a
        // 3-byte layout of width 5 starts its second row at byte 15.
        const uint8_t* src = static_cast<const uint8_t*>(in->buffer);
        const uint16_t* src16 = static_cast<const uint16_t*>(in->buffer);
        for (size_t i = 0; i < (size_t)w * h; ++i)
        {
            uint8_t* t = p + i * 4;
            switch (o.imageFormat)
            {
                case kSubstancePixelRGBA8: std::memcpy(t, src + i * 4, 4); break;
                case kSubstancePixelRGB8: std::memcpy(t, src + i * 3, 3); t[3] = 255; break;
                case kSubstancePixelRGBA16:
                    for (int c = 0; c < 4; ++c)
                        t[c] = (uint8_t)(src16[i * 4 + c] >> 8);
                    break;
                case kSubstancePixelRGB16:
                    for (int c = 0; c < 3; ++c)
                        t[c] = (uint8_t)(src16[i * 3 + c] >> 8);
                    t[3] = 255;
                    break;
                // The single channel goes to alpha and the colour stays 0.
                case kSubstancePixelL8: t[0] = t[1] = t[2] = 0; t[3] = src[i]; break;
            }
        }
        return true;
    }

    bool Shuffle(const ShuffledOutput& s, Texels& out, int depth)
    {
        Texels sources[4];
        for (int c = 0; c < 4; ++c)
            if (!Evaluate(s.shuffle.channels[c].outputUID, sources[c], depth + 1))
                return false;
        // The first channel's source sets the size; the other sources are resampled to it.
        const int w = sources[0].width, h = sources[0].height;
        out.width = w;
        out.height = h;
        out.rgba.assign((size_t)w * h * 4, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const SubstanceChannelSource& src = s.shuffle.channels[c];
                    float v = (float)Sample(sources[c], x, y, w, h, (int)src.channel);
                    // Levels map 0..255 linearly onto low..high. Low 1 and high 0 invert the
                    // channel, so 55 becomes 255 - 55 = 200.
                    if (s.shuffle.useLevels != 0)
                        v = src.levelLow * 255.0f + (src.levelHigh - src.levelLow) * v;
                    out.rgba[((size_t)y * w + x) * 4 + c] = (uint8_t)std::lround(std::clamp(v, 0.0f, 255.0f));
                }
        return true;
    }

    SubstanceHandle& m_Handle;
    std::map<uint32_t, Texels> m_Done;
};

// 2 x 2 box average, odd edges repeating.
Texels HalfSize(const Texels& t)
{
    Texels out;
    // A side never drops below 1, so a 4 x 1 image goes on to 2 x 1 and then 1 x 1.
    out.width = std::max(1, t.width / 2);
    out.height = std::max(1, t.height / 2);
    out.rgba.resize((size_t)out.width * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                    {
                        // The clamp matters for a side of length 1, whose only row or column is
                        // then counted twice. A width of 5 halves to 2 and reads columns 0 to 3.
                        const int sx = std::min(x * 2 + dx, t.width - 1), sy = std::min(y * 2 + dy, t.height - 1);
                        sum += t.rgba[((size_t)sy * t.width + sx) * 4 + c];
                    }
                // Adding 2 before dividing rounds to nearest, so a sum of 2 gives 1 and a sum of 1
                // gives 0.
                out.rgba[((size_t)y * out.width + x) * 4 + c] = (uint8_t)((sum + 2) / 4);
            }
    return out;
}

// Packs RGB into 5, 6 and 5 bits with rounding: 128 becomes (128 * 31 + 127) / 255 = 16.
uint16_t To565(const uint8_t* c)
{
    return (uint16_t)(((c[0] * 31 + 127) / 255) << 11 | ((c[1] * 63 + 127) / 255) << 5 | ((c[2] * 31 + 127) / 255));
}

// Expands by repeating the top bits in the low ones, so 31 becomes 255 and 16 becomes 132.
void From565(uint16_t v, int out[3])
{
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    out[0] = (r << 3) | (r >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (b << 3) | (b >> 2);
}

// One 16-byte DXT5 block of the 4 x 4 texels at (bx, by), edges clamped: alpha endpoints max and
// min, colour endpoints the bounding box's corners, each texel the nearest palette entry.
void EncodeDXT5Block(const Texels& t, int bx, int by, uint8_t* block)
{
    uint8_t texel[16][4];
    for (int i = 0; i < 16; ++i)
    {
        // The texel number runs row by row: the low two bits are the column, the next two the row.
        // Clamping lets levels smaller than 4 x 4 still fill a block.
        const int x = std::min(bx + (i & 3), t.width - 1), y = std::min(by + (i >> 2), t.height - 1);
        std::memcpy(texel[i], &t.rgba[((size_t)y * t.width + x) * 4], 4);
    }
    uint8_t amax = 0, amin = 255, cmax[3] = {0, 0, 0}, cmin[3] = {255, 255, 255};
    for (auto& p : texel)
    {
        amax = std::max(amax, p[3]);
        amin = std::min(amin, p[3]);
        for (int c = 0; c < 3; ++c)
        {
            cmax[c] = std::max(cmax[c], p[c]);
            cmin[c] = std::min(cmin[c], p[c]);
        }
    }
    // Index bits left at zero select the first endpoint, which is what the two equal-endpoint
    // cases below rely on.
    std::memset(block, 0, 16);
    block[0] = amax;
    block[1] = amin;
    // With the larger endpoint first, the format uses eight alpha values: the endpoints and six
    // steps between. For 210 and 0 they are 210, 0, 180, 150, 120, 90, 60, 30, so an alpha of 100
    // picks index 5.
    if (amax != amin)
    {
        int palette[8];
        palette[0] = amax;
        palette[1] = amin;
        for (int i = 1; i <= 6; ++i)
            palette[i + 1] = ((7 - i) * amax + i * amin) / 7;
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i)
        {
            int best = 0;
            for (int k = 1; k < 8; ++k)
                if (std::abs(palette[k] - texel[i][3]) < std::abs(palette[best] - texel[i][3]))
                    best = k;
            bits |= (uint64_t)best << (3 * i);
        }
        // The sixteen 3-bit indices fill 48 bits, stored lowest byte first.
        for (int i = 0; i < 6; ++i)
            block[2 + i] = (uint8_t)(bits >> (8 * i));
    }
    uint16_t c0 = To565(cmax), c1 = To565(cmin);
    if (c0 < c1)
        std::swap(c0, c1);
    block[8] = (uint8_t)c0;
    block[9] = (uint8_t)(c0 >> 8);
    block[10] = (uint8_t)c1;
    block[11] = (uint8_t)(c1 >> 8);
    // A block of one colour needs no indices beyond the zeros already there.
    if (c0 == c1)
        return;
    int p0[3], p1[3], palette[4][3];
    // The palette is built from the endpoints as a decoder expands them, not from the original
    // colours, so the nearest match is judged on the colours that will be shown.
    From565(c0, p0);
    From565(c1, p1);
    for (int c = 0; c < 3; ++c)
    {
        palette[0][c] = p0[c];
        palette[1][c] = p1[c];
        palette[2][c] = (2 * p0[c] + p1[c]) / 3;
        palette[3][c] = (p0[c] + 2 * p1[c]) / 3;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
    {
        // The starting error lies above the largest possible one, 3 * 255 * 255 = 195075, so some
        // entry is always taken.
        int best = 0, bestError = 1 << 30;
        for (int k = 0; k < 4; ++k)
        {
            int e = 0;
            for (int c = 0; c < 3; ++c)
                e += (palette[k][c] - texel[i][c]) * (palette[k][c] - texel[i][c]);
            if (e < bestError)
            {
                bestError = e;
                best = k;
            }
        }
        bits |= (uint32_t)best << (2 * i);
    }
    for (int i = 0; i < 4; ++i)
        block[12 + i] = (uint8_t)(bits >> (8 * i));
}

// DXT5 stores whole 4 x 4 blocks of 16 bytes: a 2 x 2 level still takes 16 bytes and a 5 x 4 level
// 32. Everything else counts as 4 bytes per texel.
size_t LevelBytes(int w, int h, uint32_t format)
{
    if (format == kSubstancePixelDXT5)
        return (size_t)((w + 3) / 4) * ((h + 3) / 4) * 16;
    return (size_t)w * h * 4;
}

// Levels 0 to m of the chain (m = the full chain count), as the engine sizes them.
bool Encode(SubstanceContext* context, const Texels& level0, uint32_t format, SubstanceTexture& out)
{
    // For 8 x 8 this gives m = 4 and so five levels of side 8, 4, 2, 1 and 1, the last size
    // appearing twice. In RGBA8 that makes 256 + 64 + 16 + 4 + 4 = 344 bytes.
    const int m = (int)std::floor(std::log2((double)std::max({level0.width, level0.height, 1}))) + 1;
    size_t total = 0;
    // The halving here must agree with the one that shrinks the image, because the write loop
    // below trusts this total and does no bounds check.
    for (int l = 0, w = level0.width, h = level0.height; l <= m; ++l, w = std::max(1, w / 2), h = std::max(1, h / 2))
        total += LevelBytes(w, h, format);
    uint8_t* buffer = static_cast<uint8_t*>(KitAllocate(context, total));
    if (buffer == nullptr)
        return false;
    Texels level = level0;
    uint8_t* p = buffer;
    for (int l = 0; l <= m; ++l)
    {
        if (format == kSubstancePixelDXT5)
        {
            for (int by = 0; by < level.height; by += 4)
                for (int bx = 0; bx < level.width; bx += 4, p += 16)
                    EncodeDXT5Block(level, bx, by, p);
        }
        else
        {
            std::memcpy(p, level.rgba.data(), level.rgba.size());
            p += level.rgba.size();
        }
        if (l < m)
            level = HalfSize(level);
    }
    // The buffer passes to whoever holds the texture structure, here the handle's result map.
    out.buffer = buffer;
    out.level0Width = (uint16_t)level0.width;
    out.level0Height = (uint16_t)level0.height;
    out.pixelFormat = (uint16_t)format;
    out.mipmapCount = 0;
    out.unused = 0;
    return true;
}
} // namespace

// Computes the queued outputs in order. A failing output is skipped and the others still run, so
// an error code does not mean that nothing was produced; the last failure decides the code.
int32_t substanceHandleCompute(SubstanceHandle* handle, uint32_t)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (handle->toCompute.empty())
        return kSubstanceOK;
    std::vector<uint32_t> work;
    // The queue is emptied before the work starts, so outputs queued from inside a callback wait
    // for the next compute and do not disturb this loop.
    work.swap(handle->toCompute);
    Computer computer(*handle);
    int32_t result = kSubstanceOK;
    size_t totalBytes = 0;
    ++handle->stats.computes;
    for (uint32_t uid : work)
    {
        Texels texels;
        if (!computer.Evaluate(uid, texels))
        {
            result = kSubstanceInvalidData;
            continue;
        }
        uint32_t format = kSubstancePixelRGBA8;
        if (const ShuffledOutput* s = FindShuffled(handle->assembly, uid))
            format = s->format;
        else if (const Output* o = FindBaseOutput(handle->assembly, uid, nullptr))
            format = o->format;
        SubstanceTexture texture{};
        if (!Encode(handle->context, texels, format, texture))
        {
            result = kSubstanceNoMemory;
            continue;
        }
        auto old = handle->results.find(uid);
        // An earlier result that nobody fetched is freed before it is replaced, or its buffer
        // would leak.
        if (old != handle->results.end())
        {
            KitFree(handle->context, old->second.buffer);
            handle->results.erase(old);
        }
        handle->results[uid] = texture;
        ++handle->stats.outputsComputed;
        totalBytes += (size_t)texels.width * texels.height * 4;
        const uint32_t index = (uint32_t)(std::find(handle->outputs.begin(), handle->outputs.end(), uid) - handle->outputs.begin());
        // Called after the result is stored, so the callback can fetch the texture at once. It
        // receives the output's index, not its UID.
        if (handle->context->outputCompleted != nullptr)
            handle->context->outputCompleted(handle, index);
    }
    // Working memory beyond a set budget: the engine is asked to raise it.
    if (handle->resources.memoryBudget != 0 && totalBytes > handle->resources.memoryBudget &&
        handle->context->raiseBudget != nullptr)
        handle->context->raiseBudget(handle);
    return result;
}

int32_t substanceHandleFlush(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    // Results nobody took are dropped with the pending work.
    FreeResults(handle);
    handle->toCompute.clear();
    return kSubstanceOK;
}

// Hands one finished texture to the caller, by UID and one at a time.
int32_t substanceHandleGetOutputs(SubstanceHandle* handle, uint32_t flags, uint32_t uid, uint32_t count,
                                  SubstanceTexture* texture)
{
    if (handle == nullptr || texture == nullptr || flags != kSubstanceFlagByUID || count != 1)
        return kSubstanceInvalidArgument;
    auto it = handle->results.find(uid);
    if (it == handle->results.end())
        return kSubstanceUnknownUID;
    *texture = it->second;
    // The entry goes without freeing the buffer, which the caller now owns and must release
    // through the matching allocator. A second fetch of the same result reports an unknown UID.
    handle->results.erase(it);
    return kSubstanceOK;
}

void substanceHandleGetStats(const SubstanceHandle* handle, SubstanceHandleStats* stats)
{
    if (handle != nullptr && stats != nullptr)
        *stats = handle->stats;
}
