#pragma once
// The procedural-texture kit: links packages of texture graphs and computes their outputs. Our own
// small package format (ProceduralKitPackage.h writes it) with deterministic generators; the
// engine-facing calls, result codes, callback slots and record layouts are the kit's.
//
// Generators, for an output of w x h texels, texel (x, y), colours in [0, 1] stored as
// round(clamp(c) x 255):
// - constant: A.
// - gradient: lerp(A, B, t), t = x / (w - 1) (0 when w is 1).
// - checker: A when (floor(x n / w) + floor(y n / h)) is even, else B, n = the cell count (>= 1).
// - noise: v = NoiseByte(seed + the graph's "$randomseed", x, y); texel (v, v, v, 255).
// - blend: per byte lerp of the texels of outputs a and b by t = A.x (rounded to the nearest byte).
// - image: texel (x, y) of the image input's pixels as the engine hands them (row 0 first), made
//   RGBA (RGB inputs get alpha 255, 16-bit inputs take their high byte, one-channel inputs give
//   (0, 0, 0, v)).
// A and B are the generator's constants unless it names a float input, whose current value is used.
// Level 0 is w x h with w = 2^s[0], h = 2^s[1] from the graph's "$outputsize" (clamped to 0..12),
// else from the graph's default size; outputs carry levels 0 to m (m = the full chain count), each
// level a 2 x 2 box average of the level above (RGBA32) or encoded from it (DXT5).
#include <cstddef>
#include <cstdint>

enum SubstanceResult : int32_t
{
    kSubstanceOK = 0,
    kSubstanceInvalidArgument = 1,
    kSubstanceInvalidData = 2,
    kSubstanceUnknownUID = 3,
    kSubstanceOutOfRange = 4,
    kSubstanceTypeMismatch = 5,
    kSubstanceNoMemory = 6,
    kSubstanceVersionMismatch = 7,
};

constexpr uint32_t kSubstanceLinkerAPIVersion = 0x10001;
constexpr uint32_t kSubstanceEngineAPIVersion = 0x10002;

// Input value types.
enum SubstanceInputType : uint32_t
{
    kSubstanceInputFloat = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputInteger2 = 8,
    kSubstanceInputInteger3 = 9,
    kSubstanceInputInteger4 = 10,
};

// Output and image pixel formats.
enum SubstancePixelFormat : uint32_t
{
    kSubstancePixelRGBA8 = 0,
    kSubstancePixelDXT1 = 1,
    kSubstancePixelDXT3 = 9,
    kSubstancePixelDXT5 = 17,
    kSubstancePixelRGB8 = 8,
    kSubstancePixelL8 = 12,
    kSubstancePixelRGBA16 = 16,
    kSubstancePixelRGB16 = 24,
    kSubstancePixelBC4 = 7,
    kSubstancePixelBC5 = 11,
};

// Flags of the set-input and output-selection calls.
constexpr uint32_t kSubstanceFlagHint = 0x800;
constexpr uint32_t kSubstanceFlagByUID = 2;

// Callback slots.
enum SubstanceCallbackSlot : uint32_t
{
    kSubstanceCallbackOutputCompleted = 2, // void (SubstanceHandle*, uint32_t outputIndex)
    kSubstanceCallbackRaiseBudget = 3, // void (SubstanceHandle*)
    kSubstanceCallbackLinkerUIDCollision = 4, // void (void*, uint32_t kind, uint32_t oldUID, uint32_t newUID)
    kSubstanceCallbackMalloc = 5, // void* (size_t size, size_t alignment)
    kSubstanceCallbackFree = 6, // void (void*)
    kSubstanceCallbackInputImage = 9, // void (SubstanceHandle*, void*, uint32_t inputIndex, void*, const SubstanceTextureInputRequest*)
    kSubstanceCallbackEmpty = 10, // void ()
};

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;
struct SubstanceContext;
struct SubstanceHandle;

// One destination channel of a shuffled output.
struct SubstanceChannelSource
{
    uint32_t outputUID;
    uint32_t channel; // 0 R, 1 G, 2 B, 3 A of the source
    float levelLow;
    float levelHigh;
};
// Destination channel slot i (R, G, B, A) takes entry i; with useLevels the value v becomes
// low + (high - low) x v.
struct SubstanceChannelShuffle
{
    SubstanceChannelSource channels[4];
    uint32_t useLevels;
};
static_assert(sizeof(SubstanceChannelShuffle) == 68, "shuffle descriptor is 68 bytes");

struct SubstanceInputDesc
{
    uint32_t uid;
    uint32_t type; // SubstanceInputType
    const char* name; // valid while the handle lives
};

struct SubstanceOutputDesc
{
    uint32_t uid;
    uint32_t format; // SubstancePixelFormat
};

// A computed texture handed to the engine; the pixels were allocated through the malloc callback
// and belong to the caller of the grab call.
struct SubstanceTexture
{
    uint8_t* buffer;
    uint16_t level0Width;
    uint16_t level0Height;
    uint16_t pixelFormat; // the kit's own
    uint8_t mipmapCount; // 0: the full chain
    uint8_t unused;
};

// What the kit asks of an image input while it computes (the other bytes are the kit's own).
struct SubstanceTextureInputRequest
{
    uint8_t reserved[12];
    int32_t level0Width;
    int32_t level0Height;
    uint8_t pixelFormat;
    uint8_t mipmapCount;
    uint8_t reserved2[2];
};
static_assert(sizeof(SubstanceTextureInputRequest) == 24, "image request is 24 bytes");

// The value of an image input: the engine fills it during the request; the kit reads the pixels
// through it right after the callback returns (rows packed, channels by pixelFormat).
struct SubstanceTextureInput
{
    const void* buffer;
    uint16_t level0Width;
    uint16_t level0Height;
    uint8_t pixelFormat;
    uint8_t channelsOrder;
    uint8_t mipmapCount;
    uint8_t reserved[9];
};
static_assert(sizeof(SubstanceTextureInput) == 24, "texture descriptor is 24 bytes");

// The hardware-resource record of a handle: per-processor codes (9 use, 1 do not) and the memory
// budget in bytes (0: no limit).
struct SubstanceHardResources
{
    uint32_t reserved0;
    uint8_t processors[32];
    uint8_t reserved1[32];
    uint32_t memoryBudget;
    uint8_t reserved2[16];
};
static_assert(sizeof(SubstanceHardResources) == 88, "resource record is 88 bytes");

// ---- linker
int32_t substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t platform);
int32_t substanceLinkerContextSetCallback(SubstanceLinkerContext* context, uint32_t slot, void* function);
int32_t substanceLinkerContextRelease(SubstanceLinkerContext* context);
int32_t substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
int32_t substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
int32_t substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t size);
// mode 2 with UID 0: nothing selected; mode 1: the output of that UID added.
int32_t substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, uint32_t mode, uint32_t uid);
int32_t substanceLinkerHandleCreateOutputCopy(SubstanceLinkerHandle* handle, uint32_t* newUID, uint32_t format,
                                              uint32_t reserved, uint32_t mode, const SubstanceChannelShuffle* shuffle);
int32_t substanceLinkerHandleSetFixedInputValue(SubstanceLinkerHandle* handle, uint32_t uid, const int32_t values[4]);
// The selected outputs and every shuffled copy of kept outputs; the bytes stay valid until the
// handle is released.
int32_t substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const uint8_t** data, size_t* size);

// ---- engine
int32_t substanceContextInit(SubstanceContext** context, void* userData, uint32_t apiVersion, uint32_t reserved);
int32_t substanceContextSetCallback(SubstanceContext* context, uint32_t slot, void* function);
int32_t substanceContextRelease(SubstanceContext* context);
void* substanceContextGetUserData(const SubstanceContext* context);
int32_t substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const uint8_t* data, size_t size,
                            void* reserved);
int32_t substanceHandleRelease(SubstanceHandle* handle);
SubstanceContext* substanceHandleGetContext(const SubstanceHandle* handle);
// Non-zero past the last input or output.
int32_t substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc);
int32_t substanceHandleGetOutputDesc(SubstanceHandle* handle, uint32_t index, SubstanceOutputDesc* desc);
// flags 0 sets the value (image inputs: a pointer to the SubstanceTextureInput, kept); 0x800 hints
// that the input will change (no value).
int32_t substanceHandlePushSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t inputIndex, uint32_t type,
                                    const void* value, void* reserved);
// flags 2 selects the listed outputs for the next compute; 0x802 hints them.
int32_t substanceHandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count,
                                   void* reserved);
int32_t substanceHandleSetHardResources(SubstanceHandle* handle, uint32_t reserved, const SubstanceHardResources* resources,
                                        void* reserved2, void* reserved3);
// Computes the selected outputs on the calling thread, calling the output-completed callback after
// each; the selection is emptied.
int32_t substanceHandleCompute(SubstanceHandle* handle, uint32_t flags);
int32_t substanceHandleFlush(SubstanceHandle* handle);
// flags 2: by UID; hands over the computed texture of that output (count 1).
int32_t substanceHandleGetOutputs(SubstanceHandle* handle, uint32_t flags, uint32_t uid, uint32_t count,
                                  SubstanceTexture* texture);

// ---- what the stand-in reports, for tests and benchmarks
struct SubstanceHandleStats
{
    uint32_t computes; // compute calls that computed at least one output
    uint32_t outputsComputed;
    uint32_t valuesSet;
    uint32_t hintsSet;
    uint32_t memoryBudget;
    uint32_t processorsUsed;
};
void substanceHandleGetStats(const SubstanceHandle* handle, SubstanceHandleStats* stats);
// The noise generator's byte.
uint8_t substanceNoiseByte(uint32_t seed, uint32_t x, uint32_t y);
// Pushes made by linker handles since the process started.
uint32_t substanceLinkerPushCount();
