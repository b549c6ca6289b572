/*
 * Fixes the binary contract of the render command queue: explicit command codes, limits on counts
 * and sizes, and plain structs that serve as payload. Values travel inside the records, while
 * buffers, surfaces, programs and result slots travel as raw addresses. A stream therefore has
 * meaning only within one process, and whatever a record points to must stay alive until the
 * command has been carried out. The assertions stop the build when a change to a member shifts a
 * layout that both sides rely on.
 */
#pragma once
// The command stream between the device client (main thread) and the device worker: a 4-byte code
// followed by its payload items, each aligned to 4 bytes unless noted. There is no length field:
// the reader knows every payload from the code, so writer and reader share the payload records
// below. Records that hold pointers are sized by the compiler (sizeof), never by hand.
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/VertexChannels.h"

// The fixed underlying type makes a code exactly the four bytes the stream carries. Values are
// written out and have gaps, such as 10002, 10007 and 10094, so removing or moving a line does not
// renumber the others. A zero word matches no command.
enum GfxCommand : uint32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxQueuedFrames = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetFlipFrontFace = 10005,
    kGfxCmd_SetProjectionFlip = 10006,
    kGfxCmd_CreateBlendState = 10008,
    kGfxCmd_CreateDepthState = 10009,
    kGfxCmd_CreateStencilState = 10010,
    kGfxCmd_CreateRasterState = 10011,
    kGfxCmd_SetBlendState = 10012,
    kGfxCmd_SetDepthState = 10013,
    kGfxCmd_SetStencilState = 10014,
    kGfxCmd_SetRasterState = 10015,
    kGfxCmd_SetSRGBWrite = 10016,
    kGfxCmd_SetWorldMatrix = 10017,
    kGfxCmd_SetViewMatrix = 10018,
    kGfxCmd_SetProjectionMatrix = 10019,
    kGfxCmd_SetScaleParam = 10020,
    kGfxCmd_SetNormalizationBackface = 10021,
    kGfxCmd_SetFFLighting = 10022,
    kGfxCmd_SetMaterial = 10023,
    kGfxCmd_SetColor = 10024,
    kGfxCmd_SetViewport = 10025,
    kGfxCmd_SetScissorRect = 10026,
    kGfxCmd_DisableScissor = 10027,
    kGfxCmd_CreateTextureCombiners = 10028,
    kGfxCmd_DeleteTextureCombiners = 10029,
    kGfxCmd_SetTextureCombiners = 10030,
    kGfxCmd_SetTexture = 10031,
    kGfxCmd_SetTextureParams = 10032,
    kGfxCmd_SetTextureTransform = 10033,
    kGfxCmd_SetTextureName = 10034,
    kGfxCmd_SetMaterialProperties = 10035,
    kGfxCmd_CreateGpuProgram = 10036,
    kGfxCmd_SetShaders = 10037,
    kGfxCmd_CreateShaderParameters = 10038,
    kGfxCmd_DestroySubProgram = 10039,
    kGfxCmd_ReservedIntPairHint = 10040,
    kGfxCmd_DisableLights = 10041,
    kGfxCmd_SetLight = 10042,
    kGfxCmd_SetAmbient = 10043,
    kGfxCmd_EnableFog = 10044,
    kGfxCmd_DisableFog = 10045,
    kGfxCmd_BeginSkinning = 10046,
    kGfxCmd_SkinMesh = 10047,
    kGfxCmd_EndSkinning = 10048,
    kGfxCmd_BeginStaticBatching = 10049,
    kGfxCmd_StaticBatchMesh = 10050,
    kGfxCmd_EndStaticBatching = 10051,
    kGfxCmd_BeginDynamicBatching = 10052,
    kGfxCmd_DynamicBatchMesh = 10053,
    kGfxCmd_DynamicBatchSprite = 10054,
    kGfxCmd_EndDynamicBatching = 10055,
    kGfxCmd_AddBatchingStats = 10056,
    kGfxCmd_CreateRenderColorSurface = 10057,
    kGfxCmd_CreateRenderDepthSurface = 10058,
    kGfxCmd_DestroyRenderSurface = 10059,
    kGfxCmd_DiscardContents = 10060,
    kGfxCmd_SetRenderTargets = 10061,
    kGfxCmd_SetRenderTargetsWithFlags = 10062,
    kGfxCmd_ResolveColorSurface = 10063,
    kGfxCmd_ResolveDepthIntoTexture = 10064,
    kGfxCmd_SetSurfaceFlags = 10065,
    kGfxCmd_UploadTexture2D = 10066,
    kGfxCmd_UploadTextureRegion2D = 10067,
    kGfxCmd_UploadTextureCube = 10068,
    kGfxCmd_UploadTexture3D = 10069,
    kGfxCmd_DeleteTexture = 10070,
    kGfxCmd_BeginFrame = 10071,
    kGfxCmd_EndFrame = 10072,
    kGfxCmd_PresentFrame = 10073,
    kGfxCmd_TryRecoverDevice = 10074,
    kGfxCmd_FinishRendering = 10075,
    kGfxCmd_InsertCpuFence = 10076,
    kGfxCmd_ImmediateVertex = 10077,
    kGfxCmd_ImmediateNormal = 10078,
    kGfxCmd_ImmediateColor = 10079,
    kGfxCmd_ImmediateTexCoordAll = 10080,
    kGfxCmd_ImmediateTexCoord = 10081,
    kGfxCmd_ImmediateBegin = 10082,
    kGfxCmd_ImmediateEnd = 10083,
    kGfxCmd_CaptureScreenshot = 10084,
    kGfxCmd_ReadPixelsToImage = 10085,
    kGfxCmd_GrabPixelsToSurface = 10086,
    kGfxCmd_SetActiveContext = 10087,
    kGfxCmd_ResetFrameStats = 10088,
    kGfxCmd_BeginFrameStats = 10089,
    kGfxCmd_EndFrameStats = 10090,
    kGfxCmd_SaveStats = 10091,
    kGfxCmd_RestoreStats = 10092,
    kGfxCmd_UpdateFrameStats = 10093,
    kGfxCmd_SetWireframe = 10095,
    kGfxCmd_Quit = 10097,
    kGfxCmd_VBO_UpdateVertexData = 10098,
    kGfxCmd_VBO_UpdateIndexData = 10099,
    kGfxCmd_VBO_Draw = 10100,
    kGfxCmd_VBO_DrawClientIndices = 10101,
    kGfxCmd_VBO_Reserved = 10102,
    kGfxCmd_VBO_FillStream = 10103,
    kGfxCmd_VBO_SetStreamUsage = 10105,
    kGfxCmd_VBO_SetIndexUsageDynamic = 10106,
    kGfxCmd_CreateVBO = 10111,
    kGfxCmd_DeleteVBO = 10112,
    kGfxCmd_VBO_Hint = 10113,
    kGfxCmd_DynamicVBO_Chunk = 10114,
    kGfxCmd_DynamicVBO_DrawChunk = 10115,
    kGfxCmd_CallDisplayList = 10116,
    kGfxCmd_EndDisplayList = 10117,
    kGfxCmd_WorkerTakeDevice = 10124,
    kGfxCmd_WorkerReleaseDevice = 10125,
    kGfxCmd_SetPendingMaterialValues = 10127,
    kGfxCmd_IssuePluginEvent = 10135,
    kGfxCmd_SetComputeBufferData = 10136,
    kGfxCmd_GetComputeBufferData = 10137,
    kGfxCmd_CopyComputeBufferCount = 10138,
    kGfxCmd_SetRandomWriteTargetTexture = 10139,
    kGfxCmd_SetRandomWriteTargetBuffer = 10140,
    kGfxCmd_ClearRandomWriteTargets = 10141,
    kGfxCmd_CreateComputeProgram = 10142,
    kGfxCmd_DestroyComputeProgram = 10143,
    kGfxCmd_CreateComputeParamBuffers = 10144,
    kGfxCmd_DestroyComputeParamBuffers = 10145,
    kGfxCmd_CreateComputeBuffer = 10146,
    kGfxCmd_DestroyComputeBuffer = 10147,
    kGfxCmd_UploadComputeParamBuffers = 10148,
    kGfxCmd_BindComputeResources = 10149,
    kGfxCmd_DispatchCompute = 10150,
    kGfxCmd_DrawProcedural = 10151,
    kGfxCmd_DrawProceduralIndirect = 10152,
    kGfxCmd_ReadbackCaps = 10153,
    kGfxCmd_DeleteGpuSkinningData = 10155,
    kGfxCmd_RunGpuSkinning = 10156,
    kGfxCmd_UpdateGpuSkinSource = 10157,
    kGfxCmd_UpdateGpuSkinBones = 10158,
};

// A property block's records and values per call (a corrupt count must not read without bound).
constexpr uint32_t kGfxMaxMaterialPropertyRecords = 1u << 16;
// 1,048,576 values against 65,536 records: sixteen values per record when both limits are reached.
constexpr uint32_t kGfxMaxMaterialPropertyValues = 1u << 20;
// Fixed-function combiner stages per call.
constexpr int32_t kGfxMaxCombinerStages = 16;
// Render targets set at once.
constexpr int32_t kGfxMaxRenderTargets = 4;
// Chunk size and alignment of streamed data.
constexpr uint32_t kGfxStreamChunkSize = 4096;
// The chunk size is a multiple of this, so a full 4096-byte chunk ends aligned and needs no filler
// before the next item.
constexpr uint32_t kGfxStreamAlignment = 4;
// Arrays of compute buffers and resource bindings per call.
constexpr uint32_t kGfxMaxComputeBuffers = 16;
// Display lists played inside display lists.
constexpr int32_t kGfxMaxDisplayListDepth = 4;
// The largest data block a command may carry (a corrupt size must not allocate without bound).
constexpr uint32_t kGfxMaxDataBlockSize = 1u << 30;

// Seven four-byte members, 4 + 16 + 4 + 4 = 28 bytes, so the compiler has no gap to insert.
struct GfxCmdClear
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28, "clear record");

// The flag is a uint8_t because the language does not fix the size of bool. Naming the three
// filler bytes makes the record 4 + 1 + 3 = 8 bytes with no hidden gap, so a writer can give every
// byte a value.
struct GfxCmdNormalizationBackface
{
    int32_t mode;
    uint8_t backface;
    uint8_t padding[3];
};
static_assert(sizeof(GfxCmdNormalizationBackface) == 8, "normalization record");

// Two flag bytes and two filler bytes put colorMaterialMode at offset 4, where its alignment wants
// it.
struct GfxCmdFFLighting
{
    uint8_t lighting;
    uint8_t separateSpecular;
    uint8_t padding[2];
    int32_t colorMaterialMode;
};
static_assert(sizeof(GfxCmdFFLighting) == 8, "lighting record");

// Four colours of four floats and the shininess: 17 floats, 68 bytes.
struct GfxCmdMaterial
{
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    float shininess;
};
static_assert(sizeof(GfxCmdMaterial) == 68, "material record");

struct GfxCmdRect
{
    int32_t x, y, width, height;
};

// The 28 bytes asserted below work out only while TextureID takes four: 20 for the first five
// members, 4 for the flag and its filler, 4 for colorSpace. A wider TextureID stops the build here
// and at the upload headers.
struct GfxCmdTextureParams
{
    TextureID texture;
    int32_t dimension;
    int32_t filterMode;
    int32_t wrapMode;
    int32_t anisoLevel;
    uint8_t hasMipMaps;
    uint8_t padding[3];
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdTextureParams) == 28, "texture parameter record");

// The matrix starts at offset 16 and is part of the record whatever identity holds, so the payload
// size does not depend on the flag.
struct GfxCmdTextureTransform
{
    int32_t unit;
    int32_t dimension;
    int32_t texGenMode;
    uint8_t identity;
    uint8_t padding[3];
    float matrix[16];
};
static_assert(sizeof(GfxCmdTextureTransform) == 80, "texture transform record");

struct GfxCmdTextureName
{
    TextureID texture;
    // A four-letter name gives 5, which is not a multiple of four, so the stream has to be
    // realigned after that many characters.
    uint32_t length; // with the terminating zero
};

struct GfxCmdScreenshot
{
    int32_t left, bottom, width, height;
    // Both are addresses in the requester's memory, not pixels in the stream. That memory must not
    // be freed or reused before the worker has finished with the command.
    uint8_t* destination;
    uint8_t* result;
};

struct GfxCmdBatchingStats
{
    int32_t triangles, vertices, calls;
};

struct GfxCmdSurfaceFlags
{
    RenderSurfaceBase* surface;
    uint32_t flags;
    uint32_t keepMask;
};

struct GfxCmdPresent
{
    uint32_t signal;
    uint32_t frameNumber;
};

struct GfxCmdImmediateTexCoord
{
    int32_t unit;
    float u, v;
};

// Vertex buffers: the device buffer lives in a cell the worker fills on creation.
struct GfxCmdVBODraw
{
    // Holding the cell's address instead of the buffer's lets a draw be queued behind a creation
    // that has not run yet. The buffer pointer is then looked up when the command executes, so the
    // cell must outlive every queued command that names it.
    class VBO** cell;
    VertexChannelBindings bindings;
    // An offset in bytes, not an index number: with 16-bit indices, a draw starting at index 300
    // has 600 here.
    uint32_t firstIndexByte;
    uint32_t indexCount;
    int32_t primitive;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// Carries the number of client indices but neither their address nor the indices themselves,
// unlike the arguments of DrawWithClientIndices. At 16 bits each, 7 indices take 14 bytes and need
// two more to reach the stream's alignment.
struct GfxCmdVBODrawClientIndices
{
    class VBO** cell;
    VertexChannelBindings bindings;
    uint32_t indexCount;
    int32_t primitive;
    uint32_t vertexRangeBegin;
    uint32_t vertexRangeEnd;
    uint32_t vertexCount;
};

// The members fill the record without a gap on 32-bit and 64-bit machines: one pointer and two
// four-byte values, 12 or 16 bytes.
struct GfxCmdVBOIndexHeader
{
    class VBO** cell;
    uint32_t indexCount;
    uint32_t primitiveKindMask;
};

struct GfxCmdVBOFillStream
{
    class VBO** cell;
    uint32_t stream;
    uint32_t size;
};

struct GfxCmdVBOStreamUsage
{
    class VBO** cell;
    int32_t stream;
    int32_t mode;
};

// With 8-byte pointers the members add up to 12 bytes but sizeof is 16, because the compiler pads
// the end to the pointer's alignment. Adding up members by hand would put the reader out of step
// with the writer.
struct GfxCmdVBOIndexUsage
{
    class VBO** cell;
    uint32_t dynamic;
};

// Five four-byte members and no addresses, so the record is 20 bytes on every machine the
// assertion accepts. Vertex storage follows from stride times count: 100 vertices of 24 bytes make
// 2400.
struct GfxCmdDynamicChunk
{
    uint32_t channelMask;
    uint32_t vertexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t renderMode;
};
static_assert(sizeof(GfxCmdDynamicChunk) == 20, "dynamic chunk record");

struct GfxCmdComputeCopyCount
{
    int32_t source;
    int32_t destination;
    uint32_t offset;
};

// The 64-bit members leave hidden filler where they need 8-byte alignment: four bytes after id and
// four after flags, 32 bytes in all. Where 4-byte alignment is enough for them the record is 24
// bytes, so its size must come from sizeof.
struct GfxCmdComputeBuffer
{
    int32_t id;
    uint64_t count;
    uint64_t stride;
    uint32_t flags;
};

struct GfxCmdDispatch
{
    void** cell;
    int32_t x, y, z;
};

struct GfxCmdProcedural
{
    int32_t primitive;
    int32_t a;
    uint32_t b;
};

// The source text is not copied into the stream: the record has only the string's address, so the
// string must stay alive and unchanged until the worker has read it. The result is a pointer to a
// pointer, giving the worker a place to store the program it made.
struct GfxCmdCreateGpuProgram
{
    const void* source; // std::string
    void* output;       // GpuProgramCreationResult
    void** result;      // GpuProgram*
};

// Three parallel arrays: slot i of programs, params and sizes belongs together. Changing the slot
// count means changing all three and the 12 in the assertion on this record. Both pointer arrays
// come first, so sizes follows without a gap, at offset 96 with 8-byte pointers.
struct GfxCmdShaders
{
    void* programs[6];
    void* params[6];
    uint32_t sizes[6];
};

struct GfxCmdCreateShaderParameters
{
    void* subProgram;
    int32_t fogMode;
};

struct GfxCmdCreateCombiners
{
    void* record; // ClientTextureCombiners
    int32_t count;
};

struct GfxCmdTextureByID
{
    int32_t shaderType;
    int32_t unit;
    TextureID texture;
    int32_t dimension;
    float bias;
};

// Describes the pixel data without containing or pointing to them. The dataSize member is what
// tells a reader how many bytes belong to the upload, since the stream has no length field of its
// own; kGfxMaxDataBlockSize, 1 GiB, is the ceiling for such a block.
struct GfxCmdUpload2D
{
    TextureID texture;
    int32_t dimension;
    uint32_t dataSize;
    int32_t width, height, format, mipCount;
    uint32_t uploadFlags;
    int32_t skipMipLevels, usageMode, colorSpace;
};
static_assert(sizeof(GfxCmdUpload2D) == 44, "2D upload header");

struct GfxCmdUploadRegion
{
    TextureID texture;
    uint32_t dataSize;
    int32_t mipLevel, x, y, width, height, format, colorSpace;
};
static_assert(sizeof(GfxCmdUploadRegion) == 36, "region upload header");

// Both the whole size and the size of one face are carried, so a reader need not work the face
// size out from format and mip count.
struct GfxCmdUploadCube
{
    TextureID texture;
    uint32_t dataSize;
    uint32_t faceDataSize;
    int32_t size, format, mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadCube) == 32, "cube upload header");

struct GfxCmdUpload3D
{
    TextureID texture;
    uint32_t dataSize;
    int32_t width, height, depth, format, mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(GfxCmdUpload3D) == 32, "volume upload header");

// The address comes first and the four-byte members after it, which leaves no gap inside the
// record.
struct GfxCmdCreateColorSurface
{
    void* record;
    TextureID texture;
    int32_t width, height, samples, volumeDepth, dimension, format;
    uint32_t flags;
};

struct GfxCmdCreateDepthSurface
{
    void* record;
    TextureID texture;
    int32_t width, height, samples, dimension, depthFormat;
    uint32_t flags;
};

// All four colour slots travel whatever count says, so the record has one size. With 8-byte
// pointers that is 5 * 8 + 16 = 56 bytes. Raising kGfxMaxRenderTargets enlarges every such record,
// and writer and reader must be rebuilt together.
struct GfxCmdRenderTargets
{
    void* colors[kGfxMaxRenderTargets];
    void* depth;
    int32_t count;
    int32_t mipLevel;
    int32_t cubeFace;
    uint32_t flags;
};

struct GfxCmdSurfacePair
{
    void* first;
    void* second;
};

struct GfxCmdGrab
{
    void* color;
    void* depth;
    int32_t x, y, width, height;
};

// Six four-byte integers between the two pointers take 24 bytes, a multiple of eight, so result
// needs no filler before it.
struct GfxCmdReadPixels
{
    const void* image; // GfxImageTarget
    int32_t left, bottom, width, height, destX, destY;
    uint8_t* result;
};

// Records with addresses: their size follows the machine's pointer size, on both sides alike.
static_assert(sizeof(GfxCmdScreenshot) == 16 + 2 * sizeof(void*), "screenshot record");
// Tests the offset of the last member instead of sizeof, because the compiler may pad the end. The
// 16 stands for the four 4-byte members before vertexCount, so the test fails if a gap opens or a
// member is added ahead of it.
static_assert(offsetof(GfxCmdVBODraw, vertexCount) == sizeof(void*) + sizeof(VertexChannelBindings) + 16,
              "draw record");
static_assert(sizeof(GfxCmdCreateGpuProgram) == 3 * sizeof(void*), "program creation record");
// Six programs and six params make the 12 pointers that must lie directly before sizes.
static_assert(offsetof(GfxCmdShaders, sizes) == 12 * sizeof(void*), "shader record");
// The size is tested as a lower bound, five pointers and four 4-byte members, which leaves room
// for padding at the end.
static_assert(sizeof(GfxCmdRenderTargets) % alignof(void*) == 0 &&
                  sizeof(GfxCmdRenderTargets) >= (kGfxMaxRenderTargets + 1) * sizeof(void*) + 16,
              "render target record");
