/*
 * Each override formats its call into one line of a CallLog, and some also do just enough work to
 * give the caller an answer. The device, the VBOs it creates and its dynamic VBO all hold a
 * reference to the same log, so their lines stand in the order in which the calls ran, and the log
 * has to outlive them all. Bulk data goes in as a hash, and objects go in as a field value or a
 * creation index. The log has no lock, so when a worker thread drives the device a test has to
 * wait for the worker before it reads the lines.
 */
#pragma once
// A device that writes every call it receives, with its arguments, as one line of text: the same
// scene sent directly, through the client without a worker thread and through the threaded client
// must leave the same lines. Values are written, never addresses (client records differ).
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GfxDeviceNull.h"

// Reduces a block of bytes to 32 bits, so that two logs can be compared without holding the data.
// Each byte is xored in before the multiplication, which makes the result depend on the order of
// the bytes as well as their values. With size 0 the result is the start value, logged as
// 811c9dc5.
inline uint32_t HashBytes(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = 2166136261u;
    // A null pointer is read as that many zero bytes, so a call with a size but no data can still
    // be logged. The multiplication wraps modulo 2^32, which is well defined for uint32_t.
    for (size_t i = 0; i < size; ++i)
        h = (h ^ (p != nullptr ? p[i] : 0)) * 16777619u;
    return h;
}

class CallLog
{
public:
    // The format attribute counts the hidden this pointer as argument 1, hence 2 for the format
    // and 3 for the first value. With it the compiler checks the arguments of the calls below
    // against their format strings.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        // vsnprintf cuts a longer text at 511 characters plus the terminator, so two lines that
        // differ only beyond that point would compare equal.
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        lines.push_back(text);
    }
    // Public because the tests index, search and clear it directly.
    std::vector<std::string> lines;
};

// Keeps its own copy of the last vertex upload, so that a stream can be mapped, changed through
// the pointer and hashed again on unmap.
class RecordingVBO : public VBO
{
public:
    explicit RecordingVBO(CallLog& log) : m_Log(log) {}
    // Destruction is logged too, so the log must still exist when the VBO is deleted.
    ~RecordingVBO() override { m_Log.Add("~VBO"); }
    void UpdateVertexData(const VertexUploadData& data) override
    {
        m_Log.Add("UpdateVertexData(%u, %u, %08x)", data.bufferSize, data.vertexCount, HashBytes(data.buffer, data.bufferSize));
        // The layout goes into the base class members, where MapVertexStream later finds the
        // offset, stride and channel mask of stream 0.
        memcpy(m_Channels, data.channels, sizeof(m_Channels));
        memcpy(m_Streams, data.streams, sizeof(m_Streams));
        // The bytes are copied, so a later mapping does not depend on how long the caller keeps
        // its buffer.
        m_Data.assign(data.buffer, data.buffer + data.bufferSize);
        m_VertexCount = data.vertexCount;
    }
    void UpdateIndexData(const IndexUploadData& data) override
    {
        // Indices are 16 bits wide, so the hash covers two bytes for each: 6 indices give 12
        // bytes.
        m_Log.Add("UpdateIndexData(%u, %u, %08x)", data.indexCount, data.primitiveKindMask,
                  HashBytes(data.indices, data.indexCount * 2));
    }
    void DrawVBO(const VertexChannelBindings& b, uint32_t firstIndexByte, uint32_t indexCount, int32_t primitive,
                 uint32_t firstVertex, uint32_t vertexCount) override
    {
        m_Log.Add("DrawVBO(%x, %u, %u, %d, %u, %u)", b.targetMask, firstIndexByte, indexCount, primitive, firstVertex,
                  vertexCount);
    }
    void DrawWithClientIndices(const VertexChannelBindings& b, const uint16_t* indices, uint32_t indexCount,
                               int32_t primitive, uint32_t begin, uint32_t end, uint32_t vertexCount) override
    {
        // The index contents are hashed because the array's address may differ between
        // arrangements while the indices are the same.
        m_Log.Add("DrawWithClientIndices(%x, %08x, %u, %d, %u, %u, %u)", b.targetMask, HashBytes(indices, indexCount * 2),
                  indexCount, primitive, begin, end, vertexCount);
    }
    // Leaves no line itself; what was written through the mapping shows in the hash that
    // UnmapVertexStream logs. The pointer leads into m_Data, so it holds only until the next
    // UpdateVertexData, which may reallocate the vector.
    bool MapVertexStream(VertexStreamMapping& out, int32_t stream) override
    {
        // Only stream 0 can be mapped, and only after an upload that had bytes in it. In the other
        // cases out is left untouched.
        if (stream != 0 || m_Data.empty())
            return false;
        out.buffer = m_Data.data() + m_Streams[0].offset;
        out.stride = m_Streams[0].stride;
        out.vertexCount = m_VertexCount;
        out.channelMask = m_Streams[0].channelMask;
        return true;
    }
    void UnmapVertexStream(int32_t stream) override
    {
        // Hashes the whole vertex copy, not just the mapped stream, so a changed byte anywhere in
        // it alters the line.
        m_Log.Add("UnmapVertexStream(%d, %08x)", stream, HashBytes(m_Data.data(), m_Data.size()));
    }
    bool VertexDataLost() const override { return false; }
    void SetStreamUsage(int32_t stream, int32_t mode) override
    {
        VBO::SetStreamUsage(stream, mode);
        m_Log.Add("SetStreamUsage(%d, %d)", stream, mode);
    }
    int32_t GetRuntimeMemorySize() const override { return (int32_t)m_Data.size(); }

private:
    CallLog& m_Log;
    std::vector<uint8_t> m_Data;
    uint32_t m_VertexCount = 0;
};

// Records what was filled into the dynamic buffer at the moment it is committed; drawing then
// needs to log no more than the channel mask.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(CallLog& log) : m_Log(log) {}
    void CommitChunk(uint32_t vertexCount, uint32_t indexCount) override
    {
        // The base commit has to run first, because the line below is built from the members and
        // the memory as they stand after it, not from the arguments.
        DynamicVBO::CommitChunk(vertexCount, indexCount);
        // The cast to size_t comes before the multiplication, so stride times vertex count is not
        // computed in 32 bits.
        m_Log.Add("CommitChunk(%x, %u, %u, %08x, %08x)", m_ChannelMask, m_VertexCount, m_IndexCount,
                  HashBytes(GetVertexMemory(), (size_t)m_Stride * m_VertexCount), HashBytes(GetIndexMemory(), m_IndexCount * 2));
    }
    void DrawChunk(const VertexChannelBindings& b) override { m_Log.Add("DrawChunk(%x)", b.targetMask); }

private:
    CallLog& m_Log;
};

// Calls that differ between arrangements by design, such as thread ownership, are counted instead
// of logged, as a line for them would make equal scenes look different. The two delays slow chosen
// calls down, so that a test can tell a real wait from a lucky one.
class RecordingDevice : public GfxNullDevice
{
public:
    explicit RecordingDevice(CallLog& log) : m_Log(log) {}

    void InvalidateState() override { m_Log.Add("InvalidateState"); }
    void Clear(uint32_t flags, const float c[4], float depth, int32_t stencil) override
    {
        m_Log.Add("Clear(%u, %g %g %g %g, %g, %d)", flags, c[0], c[1], c[2], c[3], depth, stencil);
    }
    void SetProjectionFlip(bool flip) override { m_Log.Add("SetProjectionFlip(%d)", flip); }
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& d) override
    {
        const auto* state = GfxNullDevice::CreateBlendState(d);
        // insert().second is true only for a pointer not seen before. Asking twice for the same
        // description gives one line, so the log shows distinct objects and not requests, and it
        // does not matter whether a caller keeps the state or asks again. The four Create
        // functions share the set, since live objects of different kinds have different addresses.
        if (m_Created.insert(state).second) // a device hands out one object per description
            m_Log.Add("CreateBlendState(%d %d)", d.srcBlend, d.dstBlend);
        return state;
    }
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& d) override
    {
        const auto* state = GfxNullDevice::CreateDepthState(d);
        if (m_Created.insert(state).second) // a device hands out one object per description
            m_Log.Add("CreateDepthState(%d %d)", d.depthWrite, d.depthFunc);
        return state;
    }
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& d) override
    {
        const auto* state = GfxNullDevice::CreateStencilState(d);
        if (m_Created.insert(state).second) // a device hands out one object per description
            m_Log.Add("CreateStencilState(%d)", d.stencilEnable);
        return state;
    }
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& d) override
    {
        const auto* state = GfxNullDevice::CreateRasterState(d);
        if (m_Created.insert(state).second) // a device hands out one object per description
            m_Log.Add("CreateRasterState(%d)", d.cullMode);
        return state;
    }
    void SetBlendState(const DeviceBlendState* s, float alphaRef) override
    {
        // A state is identified by a field of its description, because its address would differ
        // from run to run. A null state is written as -1, here and in the three setters below.
        m_Log.Add("SetBlendState(%d, %g)", s != nullptr ? s->sourceState.srcBlend : -1, alphaRef);
    }
    void SetRasterState(const DeviceRasterState* s) override
    {
        m_Log.Add("SetRasterState(%d)", s != nullptr ? s->sourceState.cullMode : -1);
    }
    void SetDepthState(const DeviceDepthState* s) override
    {
        m_Log.Add("SetDepthState(%d)", s != nullptr ? s->sourceState.depthFunc : -1);
    }
    void SetStencilState(const DeviceStencilState* s, int32_t ref) override
    {
        m_Log.Add("SetStencilState(%d, %d)", s != nullptr ? s->sourceState.stencilEnable : -1, ref);
    }
    void SetSRGBWrite(bool on) override { m_Log.Add("SetSRGBWrite(%d)", on); }
    void SetFlipFrontFace(bool flip) override { m_Log.Add("SetFlipFrontFace(%d)", flip); }
    void SetWireframe(bool on) override { m_Log.Add("SetWireframe(%d)", on); }
    void SetWorldMatrix(const Matrix4x4f& m) override { m_Log.Add("SetWorldMatrix(%s)", Text(m).c_str()); }
    void SetViewMatrix(const Matrix4x4f& m) override { m_Log.Add("SetViewMatrix(%s)", Text(m).c_str()); }
    void SetProjectionMatrix(const Matrix4x4f& m) override { m_Log.Add("SetProjectionMatrix(%s)", Text(m).c_str()); }
    void SetScaleParam(float s) override { m_Log.Add("SetScaleParam(%g)", s); }
    void SetNormalizationBackface(int32_t mode, bool backface) override
    {
        m_Log.Add("SetNormalizationBackface(%d, %d)", mode, backface);
    }
    void SetFFLighting(bool on, bool spec, int32_t mode) override { m_Log.Add("SetFFLighting(%d, %d, %d)", on, spec, mode); }
    void SetMaterial(const float a[4], const float d[4], const float s[4], const float e[4], float shininess) override
    {
        // Of the last three colours one component each is written, at a different index for each:
        // d[1], s[2] and e[3]. A difference in their other components does not show in the log.
        m_Log.Add("SetMaterial(%g %g %g %g, %g, %g, %g, %g)", a[0], a[1], a[2], a[3], d[1], s[2], e[3], shininess);
    }
    void SetColor(const float c[4]) override
    {
        // The sleep comes before the line is written, so a test that reads the log without having
        // waited for the worker would miss the line.
        if (colorDelaySeconds > 0)
            Thread::Sleep(colorDelaySeconds);
        m_Log.Add("SetColor(%g %g %g %g)", c[0], c[1], c[2], c[3]);
    }
    void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        GfxNullDevice::SetViewport(x, y, w, h);
        m_Log.Add("SetViewport(%d %d %d %d)", x, y, w, h);
    }
    void SetScissorRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        m_Log.Add("SetScissorRect(%d %d %d %d)", x, y, w, h);
    }
    void DisableScissor() override { m_Log.Add("DisableScissor"); }
    void SetTextureName(TextureID t, const char* name) override { m_Log.Add("SetTextureName(%u, %s)", t, name); }
    void DisableLights(int32_t first) override { m_Log.Add("DisableLights(%d)", first); }
    void SetLight(int32_t i, const VertexLightDesc& l) override
    {
        // A sample of the light: one position and one colour component, with the range and the
        // type.
        m_Log.Add("SetLight(%d, %g %g %g, %d)", i, l.position[0], l.color[1], l.range, l.type);
    }
    void SetAmbient(const float c[4]) override { m_Log.Add("SetAmbient(%g %g %g %g)", c[0], c[1], c[2], c[3]); }
    void EnableFog(const GfxFogParams& f) override
    {
        m_Log.Add("EnableFog(%d, %g, %g, %g, %g)", f.mode, f.color[0], f.start, f.end, f.density);
    }
    void DisableFog() override { m_Log.Add("DisableFog"); }
    VBO* CreateVBO() override
    {
        m_Log.Add("CreateVBO");
        VBO* vbo = new RecordingVBO(m_Log);
        // Registers the VBO in the base class list before it is handed out; DeleteVBO passes it
        // back to the base class.
        m_VBOList.Add(vbo);
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override
    {
        // Logged before the base call, so a "~VBO" line written by the deletion comes after this
        // one.
        m_Log.Add("DeleteVBO");
        GfxNullDevice::DeleteVBO(vbo);
    }
    DynamicVBO& GetDynamicVBO() override { return m_Dynamic; }
    void BeginFrame() override
    {
        m_InsideFrame = true;
        m_Log.Add("BeginFrame");
    }
    void EndFrame() override
    {
        m_InsideFrame = false;
        m_Log.Add("EndFrame");
    }
    void PresentFrame() override
    {
        if (presentDelaySeconds > 0)
            Thread::Sleep(presentDelaySeconds);
        m_Log.Add("PresentFrame");
        // Raised after the sleep and the log line, so a thread that sees the new count knows that
        // the present has been recorded.
        presented.fetch_add(1);
    }
    void FinishRendering() override { m_Log.Add("FinishRendering"); }
    void ImmediateBegin(GfxPrimitiveType t) override { m_Log.Add("ImmediateBegin(%d)", t); }
    void ImmediateVertex(float x, float y, float z) override { m_Log.Add("ImmediateVertex(%g %g %g)", x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { m_Log.Add("ImmediateNormal(%g %g %g)", x, y, z); }
    void ImmediateColor(const ColorRGBAf& c) override { m_Log.Add("ImmediateColor(%g %g %g %g)", c.r, c.g, c.b, c.a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { m_Log.Add("ImmediateTexCoordAll(%g %g %g)", x, y, z); }
    void ImmediateTexCoord(int32_t unit, float u, float v) override { m_Log.Add("ImmediateTexCoord(%d, %g %g)", unit, u, v); }
    void ImmediateEnd() override { m_Log.Add("ImmediateEnd"); }
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba) override
    {
        m_Log.Add("CaptureScreenshot(%d %d %d %d)", left, bottom, width, height);
        // Fills width * height * 4 bytes with a pattern that the test can work out again: with
        // left 3, byte 15 is 15 * 7 + 3 = 108. The cast keeps the low 8 bits.
        for (int32_t i = 0; i < width * height * 4; ++i)
            rgba[i] = (uint8_t)(i * 7 + left);
        // A width of 0 is answered with false, which gives the tests a way to see both results
        // come back through the client.
        return width > 0;
    }
    void ResetFrameStats() override { m_Log.Add("ResetFrameStats"); }
    void SaveStats() override { m_Log.Add("SaveStats"); }
    void RestoreStats() override { m_Log.Add("RestoreStats"); }
    void SetTextureParams(TextureID t, int32_t dim, int32_t filter, int32_t wrap, int32_t aniso, bool mips, int32_t cs) override
    {
        m_Log.Add("SetTextureParams(%u, %d, %d, %d, %d, %d, %d)", t, dim, filter, wrap, aniso, mips, cs);
    }
    void SetTextureTransform(int32_t unit, int32_t dim, int32_t gen, bool identity, const float m[16]) override
    {
        m_Log.Add("SetTextureTransform(%d, %d, %d, %d, %g)", unit, dim, gen, identity, m[5]);
    }
    void DeleteTexture(TextureID t) override { m_Log.Add("DeleteTexture(%u)", t); }
    void IssuePluginEvent(int32_t id) override { m_Log.Add("IssuePluginEvent(%d)", id); }
    void GetComputeBufferData(int32_t id, void* dest, size_t size) override
    {
        m_Log.Add("GetComputeBufferData(%d, %zu)", id, size);
        // Byte i is id + i, cut to 8 bits, so the answer shows both which buffer was asked for and
        // where each byte belongs.
        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(dest)[i] = (uint8_t)(id + i);
    }
    void SetComputeBufferData(int32_t id, const void* data, size_t size) override
    {
        m_Log.Add("SetComputeBufferData(%d, %zu, %08x)", id, size, HashBytes(data, size));
    }
    void CreateComputeParamBuffers(uint32_t count, const uint32_t* sizes, intptr_t* out) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // Handles are made up from the position, 100 for the first, 101 for the second and so
            // on, so the lines agree between runs. They start at 100 again in the next call.
            out[i] = 100 + (intptr_t)i;
            m_Log.Add("CreateComputeParamBuffer(%u)", sizes[i]);
        }
    }
    void DestroyComputeParamBuffers(uint32_t count, intptr_t* buffers) override
    {
        // The handles are logged but left as they are; this device does not reset the caller's
        // array.
        for (uint32_t i = 0; i < count; ++i)
            m_Log.Add("DestroyComputeParamBuffer(%ld)", (long)buffers[i]);
    }
    void UploadComputeParamBuffers(uint32_t count, const intptr_t* buffers, uint32_t dirty, size_t dataSize,
                                   const void* data, const uint32_t* sizes, const uint32_t* offsets,
                                   const int32_t* bindPoints) override
    {
        // One line for each buffer and then one for the shared data block, so with a count of 0
        // just the data line remains.
        for (uint32_t i = 0; i < count; ++i)
            m_Log.Add("UploadComputeParamBuffer(%ld, %u, %u, %d)", (long)buffers[i], sizes[i], offsets[i], bindPoints[i]);
        m_Log.Add("UploadComputeParamData(%u, %zu, %08x)", dirty, dataSize, HashBytes(data, dataSize));
    }
    void BindComputeResources(uint32_t textureCount, const TextureID* textures, const int32_t* textureBindPoints,
                              uint32_t samplerCount, const uint32_t* samplers, uint32_t inCount, const int32_t* inBuffers,
                              const int32_t* inBindPoints, uint32_t outCount, const int32_t* outBuffers,
                              const TextureID* outTextures, const uint32_t* outBindPoints) override
    {
        // Builds a single line from the four groups: t for textures, s for samplers, i for inputs
        // and o for outputs. Texture 11 at bind point 0 becomes "t11@0 ". A group with count 0
        // adds nothing, and its arrays are not read.
        std::string line = "BindComputeResources(";
        for (uint32_t i = 0; i < textureCount; ++i)
            line += "t" + std::to_string(textures[i]) + "@" + std::to_string(textureBindPoints[i]) + " ";
        for (uint32_t i = 0; i < samplerCount; ++i)
            line += "s" + std::to_string(samplers[i]) + " ";
        for (uint32_t i = 0; i < inCount; ++i)
            line += "i" + std::to_string(inBuffers[i]) + "@" + std::to_string(inBindPoints[i]) + " ";
        for (uint32_t i = 0; i < outCount; ++i)
            line += "o" + std::to_string(outBuffers[i]) + "/" + std::to_string(outTextures[i]) + "@" +
                    std::to_string(outBindPoints[i]) + " ";
        // The text is passed as an argument and not as the format, which keeps the format a
        // literal that the compiler can check. The length limit of CallLog::Add applies to the
        // whole line.
        m_Log.Add("%s)", line.c_str());
    }
    SurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t volumeDepth, int32_t dimension, int32_t format, uint32_t flags) override
    {
        // volumeDepth is left out of the line, so a difference in it would not show.
        m_Log.Add("CreateRenderColorSurface(%u, %d, %d, %d, %d, %d, %u)", texture, width, height, samples, dimension,
                  format, flags);
        return MakeSurface(width, height);
    }
    SurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t dimension, int32_t depthFormat, uint32_t flags) override
    {
        m_Log.Add("CreateRenderDepthSurface(%u, %d, %d, %d, %u)", texture, width, height, depthFormat, flags);
        return MakeSurface(width, height);
    }
    void DestroyRenderSurface(SurfaceHandle& surface) override
    {
        // The index is looked up before the handle is reset. The surface object itself stays in
        // m_Surfaces until the device is destroyed, so the indices of the other surfaces do not
        // shift and its address is not reused for a new surface.
        m_Log.Add("DestroyRenderSurface(%d)", SurfaceIndex(surface));
        surface = SurfaceHandle();
    }
    bool SetRenderTargets(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t mipLevel,
                          int32_t cubeFace) override
    {
        // -2 means that no colour surface was given, and colors is then not read. -1 means a
        // handle that this device did not create. "SetRenderTargets(1, 0, 1, 0, -1)" therefore has
        // the first created surface as colour and the second as depth, with mip level 0 and face
        // -1.
        m_Log.Add("SetRenderTargets(%d, %d, %d, %d, %d)", count, count > 0 ? SurfaceIndex(colors[0]) : -2,
                  SurfaceIndex(depth), mipLevel, cubeFace);
        return true;
    }
    bool ReadPixelsToImage(const GfxImageTarget& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                           int32_t destX, int32_t destY) override
    {
        m_Log.Add("ReadPixelsToImage(%d %d %d %d, %d %d)", left, bottom, width, height, destX, destY);
        // Fills the whole image, rowBytes times height, whatever rectangle was asked for.
        memset(image.data, 0x5a, (size_t)image.rowBytes * image.height);
        return true;
    }
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t skipMipLevels,
                         int32_t usageMode, int32_t colorSpace) override
    {
        m_Log.Add("UploadTexture2D(%u, %d, %zu, %08x, %d, %d, %d, %d, %u)", texture, dimension, dataSize,
                  HashBytes(data, dataSize), width, height, format, mipCount, uploadFlags);
    }
    void SetTextureByID(int32_t shaderType, int32_t unit, TextureID texture, int32_t dimension, float bias) override
    {
        m_Log.Add("SetTextureByID(%d, %d, %u, %d, %g)", shaderType, unit, texture, dimension, bias);
    }
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount], GpuProgramParamTable* const params[kShaderTypeCount],
                              const uint8_t* const buffers[kShaderTypeCount]) override
    {
        // Programs are reduced to whether entries 1 and 2 are set, since their addresses would
        // differ. The base class then gets the same arrays.
        m_Log.Add("SetShadersThreadable(%d %d)", programs[1] != nullptr, programs[2] != nullptr);
        GfxNullDevice::SetShadersThreadable(programs, params, buffers);
    }
    ~RecordingDevice() override
    {
        // The surfaces are owned here, including those that DestroyRenderSurface has already taken
        // from the caller.
        for (RenderSurfaceBase* s : m_Surfaces)
            delete s;
    }
    void AcquireThreadOwnership() override { acquired.fetch_add(1); }
    void ReleaseThreadOwnership() override { released.fetch_add(1); }

    // The counters are atomic because a test reads them while the worker may be raising them.
    std::atomic<int> acquired{0};
    std::atomic<int> released{0};
    std::atomic<int> presented{0};
    // Plain doubles, so a test has to set them before it sends the calls they slow down. With 0
    // there is no sleep.
    double colorDelaySeconds = 0;
    double presentDelaySeconds = 0;

private:
    // Surfaces are only ever appended, so the position in m_Surfaces is the creation order and
    // serves as a stable name in the log.
    SurfaceHandle MakeSurface(int32_t width, int32_t height)
    {
        RenderSurfaceBase* surface = new RenderSurfaceBase();
        surface->width = width;
        surface->height = height;
        m_Surfaces.push_back(surface);
        return SurfaceHandle(surface);
    }
    // Gives the creation index, 0 for the first surface, or -1 for a null handle or a surface that
    // is not from MakeSurface.
    int SurfaceIndex(SurfaceHandle surface) const
    {
        for (size_t i = 0; i < m_Surfaces.size(); ++i)
            if (m_Surfaces[i] == surface.object)
                return (int)i;
        return -1;
    }
    static std::string Text(const Matrix4x4f& m)
    {
        char text[96];
        const float* p = m.GetPtr();
        // Takes the first three diagonal elements and element 12, so changes elsewhere in the
        // matrix do not show. Four %g values with their spaces fit into 96 characters.
        snprintf(text, sizeof(text), "%g %g %g %g", p[0], p[5], p[10], p[12]);
        return text;
    }

    CallLog& m_Log;
    // Has to stay below m_Log: members are initialised in the order of declaration, and this one
    // is built from that reference.
    RecordingDynamicVBO m_Dynamic{m_Log};
    std::set<const void*> m_Created;
    std::vector<RenderSurfaceBase*> m_Surfaces;
};
