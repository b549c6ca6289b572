/*
 * Presents the whole graphics device interface to the calling thread and either passes each call
 * straight to the real device or writes it as a command into a stream that a worker plays back.
 * State that callers read back is mirrored here, so most getters need no round trip. m_Serializing
 * picks the path; it follows from threading, from who owns the device and from whether a display
 * list is being recorded. Context 0 holds the main stream and context 1 the recording. Objects are
 * handed out as client records whose device pointer may be filled in later, so queued commands
 * carry the record's address.
 */
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/ShaderValueLookups.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GfxDeviceWorker.h"

// Rule S: the mirror first, then the real device unless commands are written.
#define CLIENT_DIRECT(call)              \
    if (!m_Serializing)                  \
    {                                    \
        if (m_RealDevice != nullptr)     \
            m_RealDevice->call;          \
        return;                          \
    }

// Makes the context ready for the next recording. EndRecording calls it once the display list has
// been built from the context, because the bytes, patches and flags are gone afterwards.
void ClientCommandContext::ResetRecording()
{
    buffer.Reset();
    for (std::vector<DisplayListPatch>& p : patches)
        p.clear();
    notReplayable = false;
    shaderStateKnown = false;
    // The fog offset has three kinds of value: -1 for no fog command recorded, -2 when the last
    // one disabled fog, and zero or more for the byte offset of the last recorded fog parameters.
    fogOffset = -1;
    heldLists.clear();
}

// Sets up both contexts but no real device; one of the AttachRealDevice methods must follow.
// Without threading, m_Serializing starts false and only a recording turns it on.
GfxDeviceClient::GfxDeviceClient(bool threaded, int32_t streamSize) : m_Threaded(threaded), m_Serializing(threaded)
{
    if (threaded)
    {
        // Both sides wrap at the same offsets only over a ring of whole words.
        uint32_t size = (uint32_t)std::max<int32_t>(streamSize, 4096) & ~3u;
        // The ring exists only in threaded mode, with at least 4096 bytes and the size rounded
        // down to a multiple of four: 100 gives 4096 and 5001 gives 5000.
        m_Contexts[0].buffer.Create(ThreadedCommandBuffer::kModeThreaded, size);
        m_DynamicVBOClient = new ForwardingDynamicVBO(*this);
    }
    // The recording buffer is made in both modes, since a display list can be recorded without a
    // worker thread. It starts empty and grows, as nothing reads it while recording goes on.
    m_Contexts[1].buffer.Create(ThreadedCommandBuffer::kModeGrowable, 0);
    m_CurrentContext = &m_Contexts[0];
    m_CurrentBuffer = &m_Contexts[0].buffer;
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
    // The worker keeps working on the main stream's buffer inside this object, so it has to be
    // gone before the members are destroyed; the destructor sees to that.
    m_Worker = new GfxDeviceWorker(kGfxMaxDisplayListDepth, &m_Contexts[0].buffer);
}

// Shuts down in a fixed order: tell the worker to quit, wait for its answer, delete the worker,
// and only then free the surface records that queued commands may still point to.
GfxDeviceClient::~GfxDeviceClient()
{
    if (m_Threaded && m_RealDevice != nullptr)
    {
        // The quit command has to reach the main stream, which is the one the worker reads, even
        // if a recording is still open at this moment.
        m_CurrentBuffer = &m_Contexts[0].buffer;
        // If the worker has already stopped, the drain flag is raised before anything more is
        // written to the ring, and the wait for a reply below is left out.
        if (m_Worker->HasStopped())
            m_Worker->m_EndDrain.store(true, std::memory_order_release);
        WriteCommand(kGfxCmd_Quit);
        Submit();
        if (!m_Worker->HasStopped())
            m_Worker->WaitForReply();
    }
    m_CurrentBuffer = nullptr;
    delete m_DynamicVBOClient;
    m_DynamicVBOClient = nullptr;
    delete m_Worker; // joins the thread and destroys the real device
    m_Worker = nullptr;
    // The handle holds a base pointer, so the record is deleted through its real type. These two
    // records were made in AttachRealDevice and belong to this object.
    delete static_cast<ClientRenderSurface*>(m_BackBufferColor.object);
    delete static_cast<ClientRenderSurface*>(m_BackBufferDepth.object);
}

// Lets the worker create the device of the given kind, then passes null to the other overload,
// which there means that the worker has already been started.
bool GfxDeviceClient::AttachRealDevice(int32_t rendererKind)
{
    GfxWorkerCapableDevice* device = m_Worker->Start(rendererKind, m_Threaded);
    if (device == nullptr)
        return false;
    return AttachRealDevice(nullptr);
}

// Takes over a ready device, or with null the one the worker already has, and copies its
// properties and starting state into the mirrors. Returns false if the worker does not start or
// has no device.
bool GfxDeviceClient::AttachRealDevice(GfxWorkerCapableDevice* device)
{
    if (device != nullptr && m_Worker->Start(device, m_Threaded) == nullptr)
        return false;
    m_RealDevice = m_Worker->GetRealDevice();
    if (m_RealDevice == nullptr)
        return false;
    m_Renderer = m_RealDevice->GetRenderer();
    m_ViewportOriginBottomLeft = m_RealDevice->UsesViewportOriginBottomLeft();
    m_HalfPixelOffset = m_RealDevice->UsesHalfPixelOffset();
    m_MaxBufferedFrames = m_RealDevice->GetMaxBufferedFrames();
    m_BackBufferDepthFormat = m_RealDevice->GetBackBufferDepthFormat();
    m_IsThreadable = true;
    // From here to the release the device belongs to this thread, so that its context, target
    // size, viewport and surfaces can be used directly. In unthreaded mode both ownership calls do
    // nothing.
    AcquireThreadOwnership();
    m_RealDevice->AcquireWorkerContext(0);
    // The mirrors start from what the device was made with.
    SetCurrentTargetSize(m_RealDevice->GetCurrentTargetWidth(), m_RealDevice->GetCurrentTargetHeight());
    m_RealDevice->GetViewport(m_Viewport);
    m_Stats.screen = m_RealDevice->GetFrameStats().screen;
    // The back buffer's records stand for the device's own surfaces.
    ClientRenderSurface* color = new ClientRenderSurface();
    color->colorSurface = true;
    color->backBuffer = true;
    // The device surface exists already, so the record is filled in here and no create command is
    // written, unlike records whose device side the worker still has to make.
    color->device = m_RealDevice->GetBackBufferColorSurface();
    ClientRenderSurface* depth = new ClientRenderSurface();
    depth->backBuffer = true;
    depth->device = m_RealDevice->GetBackBufferDepthSurface();
    m_BackBufferColor = SurfaceHandle(color);
    m_BackBufferDepth = SurfaceHandle(depth);
    ReleaseThreadOwnership();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

void GfxDeviceClient::WriteCommand(GfxCommand code)
{
    // Every command starts with its code as one 32-bit word, followed by its arguments in a fixed
    // order. The reader has to take the same types in the same order, so a change here needs the
    // matching change there.
    WriteItem<uint32_t>((uint32_t)code);
}

// Only the address goes into the stream. What it points to must stay alive and in place until the
// command has run, and for a recorded list until its last call.
void GfxDeviceClient::WritePointer(const void* pointer)
{
    WriteItem<const void*>(pointer);
}

// Copies bytes without alignment, as used for names and single flag bytes. A size of zero writes
// nothing, so a null pointer with no data is accepted; if no room is given, the bytes are dropped.
void GfxDeviceClient::WriteRaw(const void* data, uint32_t size)
{
    if (size == 0)
        return;
    void* dest = m_CurrentBuffer->GetWriteDataPointer(size, 1);
    if (dest != nullptr)
        memcpy(dest, data, size);
}

// Hands over what has been written so far. Commands that do not submit themselves may stay unseen
// by the worker until a later command does, so a Submit has to come before any wait for a reply.
void GfxDeviceClient::Submit()
{
    m_CurrentBuffer->SubmitWrites();
}

// Sends a block of bytes in one of two ways. In the main stream, a block larger than half the
// buffer is sent in chunks; with a 4096-byte ring that means 2049 bytes or more, while 2048 still
// goes in one piece. A recording takes each block in one piece.
void GfxDeviceClient::WriteBufferData(const void* data, uint32_t size)
{
    if (size > (m_CurrentBuffer->GetBufferSize() >> 1) && m_RecordingDepth == 0)
    {
        m_CurrentBuffer->WriteStreamingData(data, size, kGfxStreamAlignment, kGfxStreamChunkSize);
        return;
    }
    Submit();
    // The reserved space is rounded up to whole words, which keeps the next item aligned, but only
    // the real size is copied: 5 bytes take up 8, and the source is not read past its end.
    void* dest = m_CurrentBuffer->GetWriteDataPointer((size + 3) & ~3u, 4);
    if (dest != nullptr && size > 0)
        memcpy(dest, data, size);
    Submit();
}

// Blocks until the worker has answered. Each use follows a submitted command that is answered;
// waiting without one could block forever.
void GfxDeviceClient::WaitForWorkerReply()
{
    m_Worker->WaitForReply();
}

// Notes that a value just written into the recording is to be read again from a property or a
// source address when the list is called. Does nothing in the main stream, whose commands run once
// with the value they carry.
void GfxDeviceClient::AddPatch(int32_t kind, int32_t property, const void* source, const void* valueInBuffer)
{
    if (m_RecordingDepth == 0 || valueInBuffer == nullptr)
        return;
    DisplayListPatch patch;
    patch.name = property;
    patch.source = source;
    // The place is kept as an offset from the buffer's start, since a growing buffer may move. For
    // the same reason the value's address must be handed in before anything else is written.
    patch.offset = (size_t)((const uint8_t*)valueInBuffer - m_CurrentBuffer->GetBuffer());
    m_CurrentContext->patches[kind].push_back(patch);
}

// ---------------------------------------------------------------------------------------------
// State

void GfxDeviceClient::InvalidateState()
{
    // Resets the mirrors to the state after device creation, without asking the device. The mirror
    // is brought up to date before the branch below, so it is right on both paths.
    m_World.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
    m_View.SetIdentity();
    m_ViewProjection.SetIdentity();
    // Marks world (1), view (2) and projection (4) as changed, so the next GetWorldViewMatrix
    // multiplies again.
    m_DirtyBits = 7;
    // An unknown mode and negative values match no real fog setting, so a comparison with the
    // mirror cannot take the fog for already set.
    m_Fog.mode = kFogUnknown;
    m_Fog.color[0] = m_Fog.color[1] = m_Fog.color[2] = m_Fog.color[3] = -1.0f;
    m_Fog.start = m_Fog.end = m_Fog.density = -1.0f;
    // This macro returns from the method when nothing is being serialized, even with no device
    // attached. What follows it is therefore the writing path only, and code needed on both paths
    // has to stand before it.
    CLIENT_DIRECT(InvalidateState());
    WriteCommand(kGfxCmd_InvalidateState);
}

void GfxDeviceClient::SetMaxQueuedFrames(int32_t frames)
{
    m_MaxQueuedFrames = frames;
    CLIENT_DIRECT(SetMaxQueuedFrames(frames));
    WriteCommand(kGfxCmd_SetMaxQueuedFrames);
    WriteItem<int32_t>(frames);
}

void GfxDeviceClient::Clear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    CLIENT_DIRECT(Clear(flags, color, depth, stencil));
    GfxCmdClear c;
    c.flags = flags;
    // The colour is copied into the record, because the caller's array may be gone by the time the
    // worker clears.
    memcpy(c.color, color, sizeof(c.color));
    c.depth = depth;
    c.stencil = stencil;
    WriteCommand(kGfxCmd_Clear);
    WriteItem(c);
    Submit();
}

void GfxDeviceClient::SetProjectionFlip(bool flip)
{
    m_InvertProjection = flip;
    CLIENT_DIRECT(SetProjectionFlip(flip));
    WriteCommand(kGfxCmd_SetProjectionFlip);
    WriteItem<uint32_t>(flip ? 1 : 0);
}

// Finds or makes the one record for a description; equal descriptions share a record and reach the
// device once. The returned address is kept by callers and by commands, so the map must not move
// its entries when it grows and they must not be erased while in use.
template <class Record, class Desc, class Map, class CreateFn>
const Record* GfxDeviceClient::CreateState(Map& map, const Desc& desc, GfxCommand code, CreateFn create)
{
    auto found = map.find(desc);
    if (found != map.end())
        return &found->second;
    Record& record = map.emplace(desc, Record(desc)).first->second;
    if (m_Serializing)
    {
        // The command carries the record's address, and the caller gets the record at once, before
        // its device state exists. That works because a later command using the record comes after
        // this one in the stream.
        WriteCommand(code);
        WritePointer(&record);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        record.device = create(desc);
    return &record;
}

// The lambda may use m_RealDevice unchecked, since CreateState runs it only on the direct path
// after testing the device. The three methods below work the same way.
const DeviceBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& desc)
{
    return CreateState<ClientBlendState>(m_BlendStates, desc, kGfxCmd_CreateBlendState,
                                         [this](const BlendStateDesc& d) { return m_RealDevice->CreateBlendState(d); });
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& desc)
{
    return CreateState<ClientDepthState>(m_DepthStates, desc, kGfxCmd_CreateDepthState,
                                         [this](const DepthStateDesc& d) { return m_RealDevice->CreateDepthState(d); });
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& desc)
{
    return CreateState<ClientStencilState>(m_StencilStates, desc, kGfxCmd_CreateStencilState,
                                           [this](const StencilStateDesc& d) { return m_RealDevice->CreateStencilState(d); });
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& desc)
{
    return CreateState<ClientRasterState>(m_RasterStates, desc, kGfxCmd_CreateRasterState,
                                          [this](const RasterStateDesc& d) { return m_RealDevice->CreateRasterState(d); });
}

// On the direct path the device gets its own state object out of the record. The written command
// carries the record instead, because its device field may still be empty now and is filled by the
// time the command runs. A null state is passed on as null.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const ClientBlendState* record = static_cast<const ClientBlendState*>(state);
    CLIENT_DIRECT(SetBlendState(record != nullptr ? record->device : nullptr, alphaRef));
    WriteCommand(kGfxCmd_SetBlendState);
    WritePointer(record);
    WriteItem<float>(alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterState* record = static_cast<const ClientRasterState*>(state);
    CLIENT_DIRECT(SetRasterState(record != nullptr ? record->device : nullptr));
    WriteCommand(kGfxCmd_SetRasterState);
    WritePointer(record);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthState* record = static_cast<const ClientDepthState*>(state);
    CLIENT_DIRECT(SetDepthState(record != nullptr ? record->device : nullptr));
    WriteCommand(kGfxCmd_SetDepthState);
    WritePointer(record);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    const ClientStencilState* record = static_cast<const ClientStencilState*>(state);
    CLIENT_DIRECT(SetStencilState(record != nullptr ? record->device : nullptr, stencilRef));
    WriteCommand(kGfxCmd_SetStencilState);
    WritePointer(record);
    WriteItem<int32_t>(stencilRef);
}

// The four overloads without arguments have nothing to write; they only report an error and leave
// both stream and mirrors alone. The overloads with values do the recording.
void GfxDeviceClient::RecordSetBlendState()
{
    ErrorString("RecordSetBlendState needs the state and its alpha reference");
}

void GfxDeviceClient::RecordSetMaterial()
{
    ErrorString("RecordSetMaterial needs the material values");
}

void GfxDeviceClient::RecordSetColor()
{
    ErrorString("RecordSetColor needs the colour");
}

void GfxDeviceClient::RecordEnableFog()
{
    ErrorString("RecordEnableFog needs the fog parameters");
}

// Writes the command in any case and does not look at m_Serializing; the caller has to take the
// direct path first, as the overload with value references does.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, float alphaRef, int32_t alphaRefProperty,
                                          const float* alphaRefSource)
{
    WriteCommand(kGfxCmd_SetBlendState);
    WritePointer(state);
    // The value is placed by hand instead of through WriteItem, since AddPatch needs its address
    // inside the buffer.
    float* value = (float*)m_CurrentBuffer->GetWriteDataPointer(4, 4);
    if (value != nullptr)
        *value = alphaRef;
    // A patch is wanted if there is a property (zero or more) or a source address; -1 with null
    // means a fixed value.
    if (alphaRefProperty >= 0 || alphaRefSource != nullptr)
        AddPatch(kPatchScalar, alphaRefProperty, alphaRefSource, value);
}

// Also serves SetColor, which passes -1 and null to get a fixed colour. The 16 bytes are the four
// floats.
void GfxDeviceClient::RecordSetColor(const float color[4], int32_t property, const float* source)
{
    WriteCommand(kGfxCmd_SetColor);
    float* value = (float*)m_CurrentBuffer->GetWriteDataPointer(16, 4);
    if (value != nullptr)
        memcpy(value, color, 16);
    if (property >= 0 || source != nullptr)
        AddPatch(kPatchVector, property, source, value);
}

// Writes all material values as one record and then notes a patch for each field that has a
// property or a source. Either array may be null, which means no patches from that side;
// SetMaterial passes null for both.
void GfxDeviceClient::RecordSetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                        const float emissive[4], float shininess, const int32_t properties[5],
                                        const void* const sources[5])
{
    WriteCommand(kGfxCmd_SetMaterial);
    GfxCmdMaterial* m = (GfxCmdMaterial*)m_CurrentBuffer->GetWriteDataPointer(sizeof(GfxCmdMaterial), 4);
    if (m == nullptr)
        return;
    memcpy(m->ambient, ambient, 16);
    memcpy(m->diffuse, diffuse, 16);
    memcpy(m->specular, specular, 16);
    memcpy(m->emissive, emissive, 16);
    m->shininess = shininess;
    // The order has to match the callers' properties and sources: ambient, diffuse, specular,
    // emissive, shininess. The first four are patched as vectors and index 4 as a scalar.
    float* fields[5] = {m->ambient, m->diffuse, m->specular, m->emissive, &m->shininess};
    for (int i = 0; i < 5; ++i)
    {
        const int32_t property = properties != nullptr ? properties[i] : -1;
        const void* source = sources != nullptr ? sources[i] : nullptr;
        if (property >= 0 || source != nullptr)
            AddPatch(i < 4 ? kPatchVector : kPatchScalar, property, source, fields[i]);
    }
}

// Writes the fog parameters and keeps the mirror in step. Of the whole record only the density can
// be patched.
void GfxDeviceClient::RecordEnableFog(const GfxFogParams& fog, int32_t densityProperty, const float* densitySource)
{
    m_Fog = fog;
    WriteCommand(kGfxCmd_EnableFog);
    GfxFogParams* record = (GfxFogParams*)m_CurrentBuffer->GetWriteDataPointer(sizeof(GfxFogParams), 4);
    if (record == nullptr)
        return;
    memcpy(record, &fog, sizeof(GfxFogParams));
    // Remembers where the fog record lies; a later one in the same recording overwrites this, so
    // the offset names the last fog that was set.
    if (m_RecordingDepth > 0)
        m_CurrentContext->fogOffset = (int32_t)((uint8_t*)record - m_CurrentBuffer->GetBuffer());
    if (densityProperty >= 0 || densitySource != nullptr)
        AddPatch(kPatchScalar, densityProperty, densitySource, &record->density);
}

namespace
{
// A property that a recorded list can read again at each call: a whole vector, or a scalar. A value
// the recording sheet holds stays as recorded: a call resolves names only beyond the sheet (global
// values), so patching it would replace the material's value with zero.
bool IsOrdinaryPatchName(int32_t property)
{
    // Accepts 0 to 0x3FFFFFFF. A negative property, or one with bit 30 set, is never patched.
    return property >= 0 && (uint32_t)property <= 0x3FFFFFFFu;
}
int32_t PatchableProperty(const ShaderLang::ValueRef& ref, const ShaderLang::PropertySheet* sheet)
{
    if (!IsOrdinaryPatchName(ref.property))
        return -1;
    int32_t source = ShaderLang::kValueSourceNone;
    // The lookup is made only for the source it reports; the value it returns is not used, as the
    // caller has already evaluated the reference. A property found in the sheet gives -1, any
    // other result gives the property.
    GetShaderValueLookups().getFloat(sheet, ref.property, source);
    return source != ShaderLang::kValueSourceSheet ? ref.property : -1;
}
int32_t PatchableProperty(const ShaderLang::VectorRef& ref, const ShaderLang::PropertySheet* sheet)
{
    if (!IsOrdinaryPatchName(ref.property))
        return -1;
    int32_t source = ShaderLang::kValueSourceNone;
    GetShaderValueLookups().getVector(sheet, ref.property, source);
    return source != ShaderLang::kValueSourceSheet ? ref.property : -1;
}
} // namespace

// Evaluates the reference now, then either sets the state directly or writes it with the value.
// The written value is what the main stream uses; in a recording the property may replace it at
// each call.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const ShaderLang::ValueRef& alphaRef,
                                          const ShaderLang::PropertySheet* sheet)
{
    const float value = ShaderLang::EvaluateValueRef(alphaRef, sheet);
    if (!m_Serializing)
    {
        SetBlendState(state, value);
        return;
    }
    RecordSetBlendState(state, value, PatchableProperty(alphaRef, sheet), nullptr);
}

void GfxDeviceClient::RecordSetMaterial(const ShaderLang::VectorRef& ambient, const ShaderLang::VectorRef& diffuse,
                                        const ShaderLang::VectorRef& specular, const ShaderLang::VectorRef& emissive,
                                        const ShaderLang::ValueRef& shininess, const ShaderLang::PropertySheet* sheet)
{
    // All five values are evaluated before the branch, since both paths need plain numbers: the
    // direct one to set them, the writing one as the recorded starting values.
    float a[4], d[4], sp[4], e[4];
    ShaderLang::EvaluateVectorRef(ambient, sheet, a);
    ShaderLang::EvaluateVectorRef(diffuse, sheet, d);
    ShaderLang::EvaluateVectorRef(specular, sheet, sp);
    ShaderLang::EvaluateVectorRef(emissive, sheet, e);
    const float shine = ShaderLang::EvaluateValueRef(shininess, sheet);
    if (!m_Serializing)
    {
        SetMaterial(a, d, sp, e, shine);
        return;
    }
    // The main stream gets these properties too, but AddPatch drops them outside a recording, so
    // no separate case is needed here.
    const int32_t properties[5] = {PatchableProperty(ambient, sheet), PatchableProperty(diffuse, sheet),
                                   PatchableProperty(specular, sheet), PatchableProperty(emissive, sheet),
                                   PatchableProperty(shininess, sheet)};
    RecordSetMaterial(a, d, sp, e, shine, properties, nullptr);
}

void GfxDeviceClient::RecordSetColor(const ShaderLang::VectorRef& color, const ShaderLang::PropertySheet* sheet)
{
    float c[4];
    ShaderLang::EvaluateVectorRef(color, sheet, c);
    if (!m_Serializing)
    {
        SetColor(c);
        return;
    }
    RecordSetColor(c, PatchableProperty(color, sheet), nullptr);
}

void GfxDeviceClient::RecordSetFog(int32_t mode, const ShaderLang::ValueRef& start, const ShaderLang::ValueRef& end,
                                   const ShaderLang::ValueRef& density, const ShaderLang::VectorRef& color,
                                   const ShaderLang::PropertySheet* sheet)
{
    // Resolves the references to plain parameters first. On the direct path EnableFog updates the
    // mirror itself, so it is not set before the branch as in most setters.
    const GfxFogParams fog = ShaderLang::EvaluateFogParams(mode, start, end, density, color, sheet);
    if (!m_Serializing)
    {
        EnableFog(fog);
        return;
    }
    m_Fog = fog;
    // The recorded fog command patches its density only; the rest is fixed when recorded.
    RecordEnableFog(fog, PatchableProperty(density, sheet), nullptr);
}

void GfxDeviceClient::SetSRGBWrite(bool on)
{
    m_SRGBWrite = on;
    CLIENT_DIRECT(SetSRGBWrite(on));
    WriteCommand(kGfxCmd_SetSRGBWrite);
    WriteItem<uint32_t>(on ? 1 : 0);
}

void GfxDeviceClient::SetFlipFrontFace(bool flip)
{
    CLIENT_DIRECT(SetFlipFrontFace(flip));
    WriteCommand(kGfxCmd_SetFlipFrontFace);
    WriteItem<uint32_t>(flip ? 1 : 0);
}

void GfxDeviceClient::SetWireframe(bool on)
{
    m_Wireframe = on;
    CLIENT_DIRECT(SetWireframe(on));
    WriteCommand(kGfxCmd_SetWireframe);
    WriteItem<uint32_t>(on ? 1 : 0);
}

// Only marks the product of view and world as out of date; it is computed when someone asks for
// it, so a run of world matrices costs no multiplications here.
void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    m_DirtyBits |= 1;
    CLIENT_DIRECT(SetWorldMatrix(matrix));
    WriteCommand(kGfxCmd_SetWorldMatrix);
    WriteItem(matrix);
}

// Also resets the mirrored world matrix to identity, so the view has to be set before the world
// matrix of an object; in the other order the mirror loses the world matrix.
void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_BuiltinParamValues.matrices[kBuiltinMatrixView] = matrix;
    MultiplyMatrices4x4(m_Projection, m_View, m_ViewProjection);
    m_World.SetIdentity();
    // 3 stands for world (1) and view (2), as both mirrors have just changed.
    m_DirtyBits |= 3;
    CLIENT_DIRECT(SetViewMatrix(matrix));
    WriteCommand(kGfxCmd_SetViewMatrix);
    WriteItem(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    MultiplyMatrices4x4(m_Projection, m_View, m_ViewProjection);
    // The projection has a bit of its own because the product of view and world does not depend on
    // it; GetWorldViewMatrix leaves this bit set.
    m_DirtyBits |= 4;
    CLIENT_DIRECT(SetProjectionMatrix(matrix));
    WriteCommand(kGfxCmd_SetProjectionMatrix);
    WriteItem(matrix);
}

// Answers from the mirrors without waiting for the worker, and fills a cache although it is const.
// After SetWorldMatrix the first call multiplies and clears the bits, the second returns the kept
// result; dirty bits of 7 become 4.
void GfxDeviceClient::GetWorldViewMatrix(Matrix4x4f& out) const
{
    if (m_DirtyBits & 3)
    {
        MultiplyMatrices4x4(m_View, m_World, m_WorldView);
        m_DirtyBits &= ~3u;
    }
    out = m_WorldView;
}

void GfxDeviceClient::SetScaleParam(float invScale)
{
    GfxDevice::SetScaleParam(invScale);
    CLIENT_DIRECT(SetScaleParam(invScale));
    WriteCommand(kGfxCmd_SetScaleParam);
    WriteItem<float>(invScale);
}

void GfxDeviceClient::SetNormalizationBackface(int32_t mode, bool backface)
{
    CLIENT_DIRECT(SetNormalizationBackface(mode, backface));
    // The padding bytes are given as zero, so the whole record that goes into the stream has
    // defined contents.
    GfxCmdNormalizationBackface r = {mode, (uint8_t)(backface ? 1 : 0), {0, 0, 0}};
    WriteCommand(kGfxCmd_SetNormalizationBackface);
    WriteItem(r);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, int32_t colorMaterialMode)
{
    CLIENT_DIRECT(SetFFLighting(on, separateSpecular, colorMaterialMode));
    GfxCmdFFLighting r = {(uint8_t)(on ? 1 : 0), (uint8_t)(separateSpecular ? 1 : 0), {0, 0}, colorMaterialMode};
    WriteCommand(kGfxCmd_SetFFLighting);
    WriteItem(r);
}

void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    CLIENT_DIRECT(SetMaterial(ambient, diffuse, specular, emissive, shininess));
    RecordSetMaterial(ambient, diffuse, specular, emissive, shininess, nullptr, nullptr);
}

void GfxDeviceClient::SetColor(const float color[4])
{
    CLIENT_DIRECT(SetColor(color));
    RecordSetColor(color, -1, nullptr);
}

void GfxDeviceClient::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    CLIENT_DIRECT(SetViewport(x, y, width, height));
    WriteCommand(kGfxCmd_SetViewport);
    WriteItem(GfxCmdRect{x, y, width, height});
}

// Returns the last viewport set through this object, even if the worker has not reached that
// command yet.
void GfxDeviceClient::GetViewport(int32_t out[4]) const
{
    memcpy(out, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceClient::SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    m_ScissorState = 1;
    CLIENT_DIRECT(SetScissorRect(x, y, width, height));
    WriteCommand(kGfxCmd_SetScissorRect);
    WriteItem(GfxCmdRect{x, y, width, height});
}

// Clears only the state; the rectangle stays in the mirror, so GetScissorRect still returns the
// last one set.
void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    CLIENT_DIRECT(DisableScissor());
    WriteCommand(kGfxCmd_DisableScissor);
}

void GfxDeviceClient::GetScissorRect(int32_t out[4]) const
{
    memcpy(out, m_Scissor, sizeof(m_Scissor));
}

// Sends the text itself, not its address. A null name is sent as an empty one, the terminating
// zero is counted ("abc" is sent as length 4), and a name that would not fit in a data block is
// dropped without a message.
void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    CLIENT_DIRECT(SetTextureName(texture, name));
    const char* text = name != nullptr ? name : "";
    const size_t length = strlen(text);
    if (length >= kGfxMaxDataBlockSize)
        return;
    WriteCommand(kGfxCmd_SetTextureName);
    WriteItem(GfxCmdTextureName{texture, (uint32_t)length + 1});
    WriteRaw(text, (uint32_t)length + 1);
}

void GfxDeviceClient::DisableLights(int32_t firstLight)
{
    // Blanks the mirrored colours from the first unused light on. A negative index starts at 0
    // here, while the device and the command get the number as it was given.
    for (int i = std::max(firstLight, 0); i < kMaxSupportedVertexLights; ++i)
        m_BuiltinParamValues.vectors[kBuiltinVectorLightColor0 + i] = Vector4f(0, 0, 0, 0);
    CLIENT_DIRECT(DisableLights(firstLight));
    WriteCommand(kGfxCmd_DisableLights);
    WriteItem<int32_t>(firstLight);
}

// An index out of range is ignored on both paths, before the mirror arrays are touched.
void GfxDeviceClient::SetLight(int32_t index, const VertexLightDesc& light)
{
    if (index < 0 || index >= kMaxSupportedVertexLights)
        return;
    // The shader values for the light are worked out on this side, so that they are ready for use
    // here while the worker may still be behind.
    ComputeVertexLightParams(m_BuiltinParamValues, index, light);
    CLIENT_DIRECT(SetLight(index, light));
    WriteCommand(kGfxCmd_SetLight);
    WriteItem<int32_t>(index);
    WriteItem(light);
}

void GfxDeviceClient::SetAmbient(const float color[4])
{
    CLIENT_DIRECT(SetAmbient(color));
    WriteCommand(kGfxCmd_SetAmbient);
    // The parameter is really a pointer, so WriteItem would store the address; the four floats are
    // copied by hand instead.
    float* dest = (float*)m_CurrentBuffer->GetWriteDataPointer(16, 4);
    if (dest != nullptr)
        memcpy(dest, color, 16);
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    m_Fog = fog;
    CLIENT_DIRECT(EnableFog(fog));
    RecordEnableFog(fog, -1, nullptr);
}

void GfxDeviceClient::DisableFog()
{
    m_Fog.mode = kFogDisabled;
    // Tells the recording that it ends with fog off, unless a later fog command replaces this
    // mark.
    if (m_RecordingDepth > 0)
        m_CurrentContext->fogOffset = -2;
    CLIENT_DIRECT(DisableFog());
    WriteCommand(kGfxCmd_DisableFog);
}

// ---------------------------------------------------------------------------------------------
// Buffers

VBO* GfxDeviceClient::CreateVBO()
{
    // The caller gets a forwarding buffer, not a device buffer. It is entered in the list here,
    // and DeleteVBO has to take it out again.
    ForwardingVBO* vbo = new ForwardingVBO(*this);
    m_VBOList.Add(vbo);
    return vbo;
}

void GfxDeviceClient::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Unlinked before it is deleted, so the list never holds a buffer that no longer exists. A
    // null buffer has been turned away above.
    VBOList::Remove(vbo);
    delete vbo;
}

// In threaded mode the forwarding buffer is returned, since the device's own must not be filled
// from this thread. Without threading the device's buffer is used directly, and before a device is
// attached the base class's.
DynamicVBO& GfxDeviceClient::GetDynamicVBO()
{
    if (m_DynamicVBOClient != nullptr)
        return *m_DynamicVBOClient;
    if (m_RealDevice != nullptr)
        return m_RealDevice->GetDynamicVBO();
    return GfxDevice::GetDynamicVBO();
}

bool GfxDeviceClient::IsRenderTargetSizeValid(int32_t width, int32_t height)
{
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderTargetSizeValid(width, height)
                                   : GfxDevice::IsRenderTargetSizeValid(width, height);
}

// Operations that need the real device itself run while the worker is idle.
struct ScopedClientOwnership
{
    GfxDeviceClient& client;
    explicit ScopedClientOwnership(GfxDeviceClient& c) : client(c) { client.AcquireThreadOwnership(); }
    // Runs at every return, after the returned value has been computed, so the device call has
    // finished before the worker gets the device back. Nested scopes are counted, and only the
    // outermost hands over.
    ~ScopedClientOwnership() { client.ReleaseThreadOwnership(); }
};

// With no device the name comes back unchanged. Otherwise this is a full handover to this thread
// and back, which makes it costly in threaded mode.
intptr_t GfxDeviceClient::GetTextureNativeName(intptr_t name)
{
    if (m_RealDevice == nullptr)
        return name;
    ScopedClientOwnership owner(*this);
    return m_RealDevice->GetTextureNativeName(name);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeName)
{
    if (m_RealDevice == nullptr)
        return GfxDevice::RegisterNativeTexture(texture, nativeName);
    ScopedClientOwnership owner(*this);
    m_RealDevice->RegisterNativeTexture(texture, nativeName);
}

intptr_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    if (m_RealDevice == nullptr)
        return GfxDevice::GetNativeTextureID(texture);
    ScopedClientOwnership owner(*this);
    return m_RealDevice->GetNativeTextureID(texture);
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    if (m_RealDevice == nullptr)
        return nullptr;
    ScopedClientOwnership owner(*this);
    return m_RealDevice->GetNativeDevicePointer();
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    if (m_RealDevice == nullptr)
        return 0;
    ScopedClientOwnership owner(*this);
    return m_RealDevice->GetNativeTexturePointer(texture);
}

bool GfxDeviceClient::ReadbackTextureLevel(TextureID texture, int32_t dimension, int32_t face, int32_t level,
                                           int32_t width, int32_t height, int32_t format, uint8_t* dest,
                                           size_t destSize)
{
    if (m_RealDevice == nullptr)
        return false;
    // Refused before ownership is taken: the caller needs the pixels on return, and a recorded
    // command would only run later.
    if (m_RecordingDepth > 0)
    {
        ErrorString("ReadbackTextureLevel cannot be recorded into a display list");
        return false;
    }
    // The worker finishes what is queued and hands the context over: the read is synchronous.
    ScopedClientOwnership owner(*this);
    return m_RealDevice->ReadbackTextureLevel(texture, dimension, face, level, width, height, format, dest, destSize);
}

int32_t GfxDeviceClient::GetDefaultRenderTextureFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRenderTextureFormat() : 0;
}

int32_t GfxDeviceClient::GetDefaultHDRRenderTextureFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRenderTextureFormat() : 2;
}

// ---------------------------------------------------------------------------------------------
// Frames, fences, ownership

int32_t GfxDeviceClient::GetPresentMode()
{
    if (m_Threaded)
        return m_RealDevice != nullptr && m_RealDevice->GetRenderer() == 2 ? 0 : 1;
    return m_RealDevice != nullptr ? m_RealDevice->GetPresentMode() : 0;
}

// Opens the frame and, in threaded mode, first waits for the last pending present. This keeps the
// calling thread from running further and further ahead of the worker.
void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    CLIENT_DIRECT(BeginFrame());
    if (m_PresentPending && m_Threaded)
    {
        m_Worker->WaitForPresentEvent();
        // One wait uses up the one signal that was asked for; without clearing the flag the next
        // frame would wait for a signal that no present sends.
        m_PresentPending = false;
    }
    WriteCommand(kGfxCmd_BeginFrame);
}

// Does nothing outside a frame, so a second call in a row writes no second end command.
void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    CLIENT_DIRECT(EndFrame());
    WriteCommand(kGfxCmd_EndFrame);
}

void GfxDeviceClient::PresentFrame()
{
    CLIENT_DIRECT(PresentFrame());
    const bool wasPending = m_PresentPending;
    // Only the main stream's presents are waited for; a recorded present is never signalled.
    if (m_RecordingDepth == 0)
        m_PresentPending = true;
    ++m_PresentCount;
    WriteCommand(kGfxCmd_PresentFrame);
    // Only the first present since the last wait asks for a signal. Two presents without a
    // BeginFrame between them are written with 1 and then 0, so a single wait matches a single
    // signal. Recorded presents carry 0.
    WriteItem(GfxCmdPresent{(wasPending || m_RecordingDepth > 0) ? 0u : 1u, m_PresentCount});
    Submit();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice != nullptr ? m_RealDevice->IsValidState() : true;
}

// Returns true at once if the device is fine. Otherwise it closes an open frame, lets the device
// recover on this thread, and opens the frame again.
bool GfxDeviceClient::TryRecoverDevice()
{
    if (IsValidState())
        return true;
    // Resources are reloaded and the frame is ended before ownership is taken, so these commands
    // still travel by the normal path and are finished when the worker gives up the device.
    ReloadDeviceResources(kReloadDeviceRenderTextures);
    const bool insideFrame = m_InsideFrame;
    if (insideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool ok = m_RealDevice->TryRecoverDevice();
    ReleaseThreadOwnership();
    // The frame is reopened only after success. On failure it stays closed, and a later EndFrame
    // from the caller does nothing.
    if (ok && insideFrame)
        BeginFrame();
    return ok;
}

void GfxDeviceClient::FinishRendering()
{
    CLIENT_DIRECT(FinishRendering());
    // A wait here would not end: the command would sit in the recording, where the worker does not
    // see it, and no reply would come.
    if (m_RecordingDepth > 0)
    {
        ErrorString("FinishRendering cannot be recorded into a display list");
        return;
    }
    WriteCommand(kGfxCmd_FinishRendering);
    Submit();
    WaitForWorkerReply();
}

// Returns the number of the fence just written. The numbers are never sent; they agree with the
// worker's only if each count here goes with one command, so the two must stay together. Without
// threading fences are 0 and waits return at once.
uint32_t GfxDeviceClient::InsertCpuFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(kGfxCmd_InsertCpuFence);
    Submit();
    return ++m_FenceCount;
}

// The number the next InsertCpuFence will return, without inserting anything.
uint32_t GfxDeviceClient::GetNextCpuFence()
{
    return m_Threaded ? m_FenceCount + 1 : 0;
}

void GfxDeviceClient::WaitOnCpuFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference still works when the counter wraps. With a count of 5, fence 6 gives 1
    // and is refused, fence 5 gives 0 and is waited for; with a count of 2 after a wrap,
    // 0xFFFFFFFE gives -4 and counts as an old fence.
    if ((int32_t)(fence - m_FenceCount) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitForCPUFence(fence);
}

// Takes the real device over to this thread. The worker finishes everything queued before the
// release command, so the device is up to date when the reply arrives. Calls nest, each needs its
// own release, and only the first does the work.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (++m_OwnershipDepth != 1)
        return;
    // The release must go into the main stream even during a recording, so the current buffer is
    // exchanged for these two calls and then put back.
    ThreadedCommandBuffer* previous = m_CurrentBuffer;
    m_CurrentBuffer = &m_Contexts[0].buffer;
    WriteCommand(kGfxCmd_WorkerReleaseDevice);
    Submit();
    m_CurrentBuffer = previous;
    WaitForWorkerReply();
    if (m_RealDevice != nullptr)
        m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    // With the device in hand, calls go to it directly, but an open recording still has to collect
    // its commands.
    m_Serializing = m_RecordingDepth > 0;
}

// Gives the device back once the last nested owner is done, in the reverse order of taking it.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (--m_OwnershipDepth > 0)
        return;
    m_OwnershipDepth = 0;
    // This thread has to let go of the device before the worker is told to take it; the other way
    // round both would hold it for a moment.
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serializing = true;
    ThreadedCommandBuffer* previous = m_CurrentBuffer;
    m_CurrentBuffer = &m_Contexts[0].buffer;
    WriteCommand(kGfxCmd_WorkerTakeDevice);
    Submit();
    m_CurrentBuffer = previous;
    // Waits until the worker has answered, so that later calls find the handover complete.
    WaitForWorkerReply();
}

// ---------------------------------------------------------------------------------------------
// Immediate mode

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type)
{
    CLIENT_DIRECT(ImmediateBegin(type));
    WriteCommand(kGfxCmd_ImmediateBegin);
    WriteItem<int32_t>(type);
    Submit();
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    CLIENT_DIRECT(ImmediateVertex(x, y, z));
    // The local array gives WriteItem one value of 12 bytes to copy.
    const float v[3] = {x, y, z};
    WriteCommand(kGfxCmd_ImmediateVertex);
    WriteItem(v);
    Submit();
}

// Not submitted on its own. Normals, colours and texture coordinates go out with the next command
// that submits, usually the vertex they belong to, which saves a submit for each of them.
void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    CLIENT_DIRECT(ImmediateNormal(x, y, z));
    const float v[3] = {x, y, z};
    WriteCommand(kGfxCmd_ImmediateNormal);
    WriteItem(v);
}

void GfxDeviceClient::ImmediateColor(const ColorRGBAf& color)
{
    CLIENT_DIRECT(ImmediateColor(color));
    const float v[4] = {color.r, color.g, color.b, color.a};
    WriteCommand(kGfxCmd_ImmediateColor);
    WriteItem(v);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    CLIENT_DIRECT(ImmediateTexCoordAll(x, y, z));
    const float v[3] = {x, y, z};
    WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    WriteItem(v);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float u, float v)
{
    CLIENT_DIRECT(ImmediateTexCoord(unit, u, v));
    WriteCommand(kGfxCmd_ImmediateTexCoord);
    WriteItem(GfxCmdImmediateTexCoord{unit, u, v});
}

void GfxDeviceClient::ImmediateEnd()
{
    // The drawing happens at the end of the shape, so the values that apply per draw are brought
    // up to date now, on both paths and before the end command.
    ApplyPerDrawParams();
    CLIENT_DIRECT(ImmediateEnd());
    WriteCommand(kGfxCmd_ImmediateEnd);
    Submit();
}

// ---------------------------------------------------------------------------------------------
// Display-list recording

bool GfxDeviceClient::BeginRecording()
{
    // Only one recording can be open: context 0 is the main stream and context 1 the recording. A
    // second attempt reports an error and leaves the first untouched.
    if (m_RecordingDepth >= 1)
    {
        ErrorString("Display list recording cannot be nested");
        return false;
    }
    ClientCommandContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    m_IsRecording = true;
    m_CurrentContext = &m_Contexts[m_RecordingDepth];
    // The recording starts with the shaders that are active outside, so IsShaderActive gives the
    // right answer before the list has set any. The flag below says that the list itself has set
    // none yet.
    memcpy(m_CurrentContext->shaderActive, previous.shaderActive, sizeof(previous.shaderActive));
    m_CurrentContext->shaderStateKnown = false;
    m_CurrentBuffer = &m_CurrentContext->buffer;
    // Recording writes commands even without a worker thread, when calls would otherwise go
    // straight to the device.
    m_Serializing = true;
    return true;
}

// Turns the recorded bytes into a display list, returns to the outer context and runs the list
// once. The result says whether the list can be kept, not whether its commands ran. Without an
// open recording it returns false and a null list.
bool GfxDeviceClient::EndRecording(void** displayList)
{
    if (m_RecordingDepth == 0)
    {
        if (displayList != nullptr)
            *displayList = nullptr;
        return false;
    }
    // The end mark has to be in the buffer before its size is taken for the list.
    WriteCommand(kGfxCmd_EndDisplayList);
    ClientCommandContext& context = *m_CurrentContext;
    // Read now, because ResetRecording clears the flag.
    const bool replayable = !context.notReplayable;
    ThreadedDisplayList* list = new ThreadedDisplayList(*this, context.buffer.GetBuffer(), context.buffer.GetUsedSize(), context);
    context.ResetRecording();
    --m_RecordingDepth;
    m_IsRecording = m_RecordingDepth != 0;
    // Restores the path in use before the recording: writing if the worker has the device, direct
    // if there is no worker or this thread owns the device.
    m_Serializing = m_RecordingDepth != 0 || (m_Threaded && m_OwnershipDepth == 0);
    m_CurrentContext = &m_Contexts[m_RecordingDepth];
    m_CurrentBuffer = &m_CurrentContext->buffer;
    // Until now the commands were only stored, so the list is called once for their effect. This
    // has to follow the switch back, or the call would end up in the recording context.
    list->Call();
    // A list with commands that must run only once has now done its work and is released; the
    // caller gets null and false and has to record again next time.
    if (!replayable)
    {
        list->Release();
        if (displayList != nullptr)
            *displayList = nullptr;
        return false;
    }
    // From here the caller owns the list and has to release it; if no place for it was given, it
    // is released right away.
    ++m_RecordedListCount;
    if (displayList != nullptr)
        *displayList = list;
    else
        list->Release();
    return true;
}

void GfxDeviceClient::SetRecordedShaderState(const bool active[6])
{
    // Outside a recording this writes to the main stream's context, so the same call serves both
    // cases.
    memcpy(m_CurrentContext->shaderActive, active, sizeof(m_CurrentContext->shaderActive));
    m_CurrentContext->shaderStateKnown = true;
}

// Changes the mirror only and writes no command, for callers whose fog commands reach the device
// by another way. ClearRecordedFog does the same for fog turned off.
void GfxDeviceClient::SetRecordedFogParams(const GfxFogParams& fog)
{
    m_Fog = fog;
}

void GfxDeviceClient::ClearRecordedFog()
{
    m_Fog.mode = kFogDisabled;
}

// Only the pointer is stored, and no reference is added here.
void GfxDeviceClient::HoldInRecording(ThreadedDisplayList* list)
{
    m_CurrentContext->heldLists.push_back(list);
}

// A type outside 0 to 5 counts as inactive, so the array is never read beyond its six entries.
bool GfxDeviceClient::IsShaderActive(int32_t type) const
{
    return type >= 0 && type < 6 && m_CurrentContext->shaderActive[type];
}

// ---------------------------------------------------------------------------------------------
// Read-back and contexts (synchronous)

bool GfxDeviceClient::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr && m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba);
    if (m_RecordingDepth > 0)
    {
        ErrorString("CaptureScreenshot cannot be recorded into a display list");
        return false;
    }
    // The worker writes through the address of this local variable and into the caller's pixels,
    // so the method must not return before the reply. It starts at 0, so no answer counts as
    // failure.
    uint8_t result = 0;
    WriteCommand(kGfxCmd_CaptureScreenshot);
    WriteItem(GfxCmdScreenshot{left, bottom, width, height, rgba, &result});
    Submit();
    WaitForWorkerReply();
    // Makes what the worker wrote, both the result and the pixels, visible to this thread before
    // it is read.
    std::atomic_thread_fence(std::memory_order_acquire);
    return !m_Worker->HasStopped() && result != 0;
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    CLIENT_DIRECT(SetActiveContext(context));
    if (m_RecordingDepth > 0)
    {
        ErrorString("SetActiveContext cannot be recorded into a display list");
        return;
    }
    WriteCommand(kGfxCmd_SetActiveContext);
    WritePointer(context);
    Submit();
    // The wait makes sure that the new context is active when the caller goes on, for example to
    // destroy the old one.
    WaitForWorkerReply();
}

// ---------------------------------------------------------------------------------------------
// Statistics

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    CLIENT_DIRECT(ResetFrameStats());
    WriteCommand(kGfxCmd_ResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    CLIENT_DIRECT(BeginFrameStats());
    // The buffer's waiting time keeps adding up, so the value now is kept and EndFrameStats
    // subtracts only the difference: 10.0 at the start and 10.4 at the end take 0.4 off. Both
    // calls must see the same buffer.
    m_WriterWaitAtFrameStart = m_CurrentBuffer->GetWriterWaitTime();
    WriteCommand(kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    CLIENT_DIRECT(EndFrameStats());
    // Time spent waiting for room in the ring is the worker's time, not this frame's.
    m_Stats.deviceFrameTime -= (float)(m_CurrentBuffer->GetWriterWaitTime() - m_WriterWaitAtFrameStart);
    WriteCommand(kGfxCmd_EndFrameStats);
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    CLIENT_DIRECT(SaveStats());
    WriteCommand(kGfxCmd_SaveStats);
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    CLIENT_DIRECT(RestoreStats());
    WriteCommand(kGfxCmd_RestoreStats);
}

// Without threading the device's figures are copied directly. With a worker, the copy it last made
// is taken first and a new one is requested afterwards, so the figures lag behind by at least one
// call but nothing waits.
void GfxDeviceClient::UpdateFrameStatsFromWorker()
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_Stats = m_RealDevice->GetFrameStats();
        return;
    }
    m_Worker->GetFrameStatsCopy(m_Stats);
    WriteCommand(kGfxCmd_UpdateFrameStats);
}

// Goes by m_Threaded and not by m_Serializing, so in unthreaded mode the figures are added at once
// even during a recording and do not become part of the list.
void GfxDeviceClient::AddBatchingStats(int32_t batchedTriangles, int32_t batchedVertices, int32_t batchedCalls)
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AddBatchingStats(batchedTriangles, batchedVertices, batchedCalls);
        return;
    }
    WriteCommand(kGfxCmd_AddBatchingStats);
    WriteItem(GfxCmdBatchingStats{batchedTriangles, batchedVertices, batchedCalls});
}

// ---------------------------------------------------------------------------------------------
// Textures and surfaces

void GfxDeviceClient::SetTextureParams(TextureID texture, int32_t dimension, int32_t filterMode, int32_t wrapMode,
                                       int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace)
{
    CLIENT_DIRECT(SetTextureParams(texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMaps, colorSpace));
    GfxCmdTextureParams r = {texture, dimension, filterMode, wrapMode, anisoLevel, (uint8_t)(hasMipMaps ? 1 : 0), {0, 0, 0},
                             colorSpace};
    WriteCommand(kGfxCmd_SetTextureParams);
    WriteItem(r);
    Submit();
}

void GfxDeviceClient::SetTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                                          const float matrix[16])
{
    CLIENT_DIRECT(SetTextureTransform(unit, dimension, texGenMode, identity, matrix));
    GfxCmdTextureTransform r = {unit, dimension, texGenMode, (uint8_t)(identity ? 1 : 0), {0, 0, 0}, {}};
    memcpy(r.matrix, matrix, sizeof(r.matrix));
    WriteCommand(kGfxCmd_SetTextureTransform);
    WriteItem(r);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    CLIENT_DIRECT(DeleteTexture(texture));
    WriteCommand(kGfxCmd_DeleteTexture);
    WriteItem<uint32_t>(texture);
}

void GfxDeviceClient::DiscardContents(SurfaceHandle& surface)
{
    if (!surface.IsValid())
        return;
    // The record is needed on both paths: its restoreState is cleared here at once, the device
    // gets the surface out of it, and the command carries the record itself, as its device surface
    // may not exist yet.
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface.object);
    record->restoreState = 0;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DiscardContents(record->device);
        return;
    }
    WriteCommand(kGfxCmd_DiscardContents);
    WritePointer(surface.object);
}

void GfxDeviceClient::SetSurfaceFlags(SurfaceHandle surface, uint32_t flags, uint32_t keepMask)
{
    if (!surface.IsValid())
        return;
    CLIENT_DIRECT(SetSurfaceFlags(static_cast<ClientRenderSurface*>(surface.object)->device, flags, keepMask));
    WriteCommand(kGfxCmd_SetSurfaceFlags);
    WriteItem(GfxCmdSurfaceFlags{surface.object, flags, keepMask});
}

void GfxDeviceClient::BeginSkinning(int32_t maxCount)
{
    if (m_Serializing)
    {
        WriteCommand(kGfxCmd_BeginSkinning);
        WriteItem<int32_t>(maxCount);
    }
    // The base class call runs on both paths, because SkinMesh may still skin single jobs on this
    // thread even while commands are written.
    GfxDevice::BeginSkinning(maxCount);
}

bool GfxDeviceClient::SkinMesh(const SkinningJob& job, VBO* vbo)
{
    // A job with its own output memory, or one on the calling thread, is skinned here.
    if (!m_Serializing || job.destination != nullptr || vbo == nullptr)
        return GfxDevice::SkinMesh(job, vbo);
    // The job is copied into the stream, but memory it points to must stay valid until the worker
    // has run it. True means that the job was queued, not that the vertices are ready.
    WriteCommand(kGfxCmd_SkinMesh);
    WriteItem(job);
    // Sends the address of the cell that holds the device buffer, since the buffer may be created
    // or replaced before this command runs.
    WritePointer(static_cast<ForwardingVBO*>(vbo)->GetCell());
    Submit();
    return true;
}

void GfxDeviceClient::EndSkinning()
{
    if (m_Serializing)
        WriteCommand(kGfxCmd_EndSkinning);
    GfxDevice::EndSkinning();
}

// Wraps the device's object. If there is no device, or it returns no object, the caller gets null.
GpuSkinningData* GfxDeviceClient::CreateGpuSkinningData()
{
    GpuSkinningData* device = m_RealDevice != nullptr ? m_RealDevice->CreateGpuSkinningData() : nullptr;
    return device != nullptr ? new ClientGpuSkinningData(device) : nullptr;
}

void GfxDeviceClient::DeleteGpuSkinningData(GpuSkinningData* data)
{
    if (data == nullptr)
        return;
    ClientGpuSkinningData* wrapper = static_cast<ClientGpuSkinningData*>(data);
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DeleteGpuSkinningData(wrapper->GetDeviceObject());
    }
    else
    {
        // The command carries the device object and not the wrapper, so the wrapper can be deleted
        // below without waiting for the worker.
        WriteCommand(kGfxCmd_DeleteGpuSkinningData);
        WritePointer(wrapper->GetDeviceObject());
        Submit();
    }
    delete wrapper;
}

bool GfxDeviceClient::RunGpuSkinning(GpuSkinningData* data, bool last)
{
    if (data == nullptr)
        return false;
    ClientGpuSkinningData* wrapper = static_cast<ClientGpuSkinningData*>(data);
    ForwardingVBO* destination = static_cast<ForwardingVBO*>(wrapper->GetDestinationBuffer());
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return false;
        // The destination is kept on the wrapper as a client buffer, so the device buffer behind
        // it is looked up just before the run. The threaded path sends the cell instead, and it is
        // read when the command runs.
        wrapper->GetDeviceObject()->SetDestinationBuffer(destination != nullptr ? *destination->GetCell() : nullptr);
        return m_RealDevice->RunGpuSkinning(wrapper->GetDeviceObject(), last);
    }
    WriteCommand(kGfxCmd_RunGpuSkinning);
    WritePointer(wrapper->GetDeviceObject());
    WritePointer(destination != nullptr ? destination->GetCell() : nullptr);
    const uint8_t flag = last ? 1 : 0;
    WriteRaw(&flag, 1);
    Submit();
    return true;
}

bool GfxDeviceClient::UpdateGpuSkinSource(GpuSkinningData* data, const void* vertices, const void* influences,
                                          bool dirty)
{
    if (data == nullptr)
        return false;
    ClientGpuSkinningData* wrapper = static_cast<ClientGpuSkinningData*>(data);
    if (!m_Threaded)
        return m_RealDevice != nullptr &&
               m_RealDevice->UpdateGpuSkinSource(wrapper->GetDeviceObject(), vertices, influences, dirty);
    WriteCommand(kGfxCmd_UpdateGpuSkinSource);
    WritePointer(wrapper->GetDeviceObject());
    // Only the addresses of the vertices and influences are sent, which avoids copying them but
    // makes the wait at the end necessary.
    WritePointer(vertices);
    WritePointer(influences);
    const uint8_t flag = dirty ? 1 : 0;
    WriteRaw(&flag, 1);
    Submit();
    // The caller may change or free the source once this returns.
    WaitOnCpuFence(InsertCpuFence());
    return true;
}

// Copies the poses into the stream, so unlike UpdateGpuSkinSource it needs no wait and the caller
// may reuse the array at once. No bones with a null array is allowed; a negative count, or bones
// without an array, is refused.
bool GfxDeviceClient::UpdateGpuSkinBones(GpuSkinningData* data, int32_t boneCount, const Matrix4x4f* poses)
{
    if (data == nullptr || boneCount < 0 || (boneCount > 0 && poses == nullptr))
        return false;
    ClientGpuSkinningData* wrapper = static_cast<ClientGpuSkinningData*>(data);
    if (!m_Threaded)
        return m_RealDevice != nullptr && m_RealDevice->UpdateGpuSkinBones(wrapper->GetDeviceObject(), boneCount, poses);
    WriteCommand(kGfxCmd_UpdateGpuSkinBones);
    WritePointer(wrapper->GetDeviceObject());
    WriteItem<int32_t>(boneCount);
    WriteRaw(poses, (uint32_t)boneCount * (uint32_t)sizeof(Matrix4x4f));
    Submit();
    return true;
}

void GfxDeviceClient::IssuePluginEvent(int32_t eventID)
{
    CLIENT_DIRECT(IssuePluginEvent(eventID));
    WriteCommand(kGfxCmd_IssuePluginEvent);
    WriteItem<int32_t>(eventID);
}

// ---------------------------------------------------------------------------------------------
// Compute

void GfxDeviceClient::SetComputeBufferData(int32_t id, const void* data, size_t size)
{
    CLIENT_DIRECT(SetComputeBufferData(id, data, size));
    // The size limit belongs to the command stream, so it is tested only after the direct path has
    // been taken.
    if (size > kGfxMaxDataBlockSize)
    {
        ErrorStringFormat("Compute buffer data of %zu bytes is too large", size);
        return;
    }
    // A recording with this upload runs once and is not kept: EndRecording calls the list and then
    // returns false.
    m_CurrentContext->notReplayable = true;
    WriteCommand(kGfxCmd_SetComputeBufferData);
    WriteItem<int32_t>(id);
    WriteItem<uint32_t>((uint32_t)size);
    m_CurrentBuffer->WriteStreamingData(data, (uint32_t)size, kGfxStreamAlignment, kGfxStreamChunkSize);
}

void GfxDeviceClient::GetComputeBufferData(int32_t id, void* dest, size_t size)
{
    CLIENT_DIRECT(GetComputeBufferData(id, dest, size));
    // Refused while recording because the data has to be in dest on return. After an error dest is
    // left as it was.
    if (size > kGfxMaxDataBlockSize || m_RecordingDepth > 0)
    {
        ErrorString("GetComputeBufferData: too large, or called while recording");
        return;
    }
    WriteCommand(kGfxCmd_GetComputeBufferData);
    WriteItem<int32_t>(id);
    WriteItem<uint32_t>((uint32_t)size);
    WritePointer(dest);
    Submit();
    WaitForWorkerReply();
}

void GfxDeviceClient::CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset)
{
    CLIENT_DIRECT(CopyComputeBufferCount(source, destination, offset));
    WriteCommand(kGfxCmd_CopyComputeBufferCount);
    WriteItem(GfxCmdComputeCopyCount{source, destination, offset});
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    CLIENT_DIRECT(SetRandomWriteTargetTexture(index, texture));
    WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    WriteItem<int32_t>(index);
    WriteItem<uint32_t>(texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, int32_t id)
{
    CLIENT_DIRECT(SetRandomWriteTargetBuffer(index, id));
    WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    WriteItem<int32_t>(index);
    WriteItem<int32_t>(id);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    CLIENT_DIRECT(ClearRandomWriteTargets());
    WriteCommand(kGfxCmd_ClearRandomWriteTargets);
}

// Returns a cell that will hold the device's program, not the program itself. The caller can use
// it at once in DispatchCompute, although the worker may fill it later. Too large a program gives
// null on both paths.
void* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (size > kGfxMaxDataBlockSize)
    {
        ErrorStringFormat("Compute program of %zu bytes is too large", size);
        return nullptr;
    }
    void** cell = new void*(nullptr);
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            *cell = m_RealDevice->CreateComputeProgram(code, size);
        return cell;
    }
    m_CurrentContext->notReplayable = true;
    WriteCommand(kGfxCmd_CreateComputeProgram);
    WritePointer(cell);
    WriteItem<uint32_t>((uint32_t)size);
    m_CurrentBuffer->WriteStreamingData(code, (uint32_t)size, kGfxStreamAlignment, kGfxStreamChunkSize);
    return cell;
}

// Clears the caller's handle first, so it cannot be used again. A null handle is ignored.
void GfxDeviceClient::DestroyComputeProgram(void*& program)
{
    void** cell = static_cast<void**>(program);
    program = nullptr;
    if (cell == nullptr)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DestroyComputeProgram(*cell);
        delete cell;
        return;
    }
    // The cell is not freed here, as this command and earlier dispatches in the stream still read
    // it.
    WriteCommand(kGfxCmd_DestroyComputeProgram);
    WritePointer(cell);
}

void GfxDeviceClient::CreateComputeBuffer(int32_t id, size_t count, size_t stride, uint32_t flags)
{
    CLIENT_DIRECT(CreateComputeBuffer(id, count, stride, flags));
    WriteCommand(kGfxCmd_CreateComputeBuffer);
    WriteItem(GfxCmdComputeBuffer{id, count, stride, flags});
}

void GfxDeviceClient::DestroyComputeBuffer(int32_t id)
{
    // An id of 0 means no buffer and is dropped on both paths.
    if (id == 0)
        return;
    CLIENT_DIRECT(DestroyComputeBuffer(id));
    WriteCommand(kGfxCmd_DestroyComputeBuffer);
    WriteItem<int32_t>(id);
}

// The device side keeps 16 entries per call: more is refused, never copied past the arrays.
static bool CheckComputeCount(const char* operation, uint32_t count)
{
    if (count <= kGfxMaxComputeBuffers)
        return true;
    ErrorStringFormat("%s: %u buffers given, at most %u are allowed", operation, count, kGfxMaxComputeBuffers);
    return false;
}

// Makes a cell for each buffer and returns the cells' addresses as handles, so they can be used in
// commands before the device buffers exist. With too many buffers nothing is made and outBuffers
// stays as it was.
void GfxDeviceClient::CreateComputeParamBuffers(uint32_t count, const uint32_t* sizes, intptr_t* outBuffers)
{
    if (!CheckComputeCount("CreateComputeParamBuffers", count))
        return;
    ClientComputeParamBuffer* cells[kGfxMaxComputeBuffers] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        // The size is kept in the cell, so the create command needs to carry only the cells.
        cells[i] = new ClientComputeParamBuffer{0, sizes[i]};
        outBuffers[i] = (intptr_t)cells[i];
    }
    if (!m_Serializing)
    {
        intptr_t local[kGfxMaxComputeBuffers] = {};
        if (m_RealDevice != nullptr)
            m_RealDevice->CreateComputeParamBuffers(count, sizes, local);
        for (uint32_t i = 0; i < count; ++i)
            cells[i]->device = local[i];
        return;
    }
    WriteCommand(kGfxCmd_CreateComputeParamBuffers);
    WriteItem<uint32_t>(count);
    for (uint32_t i = 0; i < count; ++i)
        WritePointer(cells[i]);
}

// Clears the caller's handles on both paths. On the direct path the cells are freed here;
// otherwise only their addresses are sent and they stay alive for the commands still in the
// stream. An empty handle becomes 0 for the device.
void GfxDeviceClient::DestroyComputeParamBuffers(uint32_t count, intptr_t* buffers)
{
    if (!CheckComputeCount("DestroyComputeParamBuffers", count))
        return;
    if (!m_Serializing)
    {
        intptr_t local[kGfxMaxComputeBuffers] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            ClientComputeParamBuffer* cell = (ClientComputeParamBuffer*)buffers[i];
            local[i] = cell != nullptr ? cell->device : 0;
            delete cell;
            buffers[i] = 0;
        }
        if (m_RealDevice != nullptr)
            m_RealDevice->DestroyComputeParamBuffers(count, local);
        return;
    }
    WriteCommand(kGfxCmd_DestroyComputeParamBuffers);
    WriteItem<uint32_t>(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        WritePointer((const void*)buffers[i]);
        buffers[i] = 0;
    }
}

void GfxDeviceClient::UploadComputeParamBuffers(uint32_t count, const intptr_t* buffers, uint32_t dirtyMask,
                                                size_t dataSize, const void* data, const uint32_t* sizes,
                                                const uint32_t* offsets, const int32_t* bindPoints)
{
    if (count == 0 || !CheckComputeCount("UploadComputeParamBuffers", count))
        return;
    // Unlike in SetComputeBufferData, this limit applies on the direct path too, because it is
    // tested first.
    if (dataSize > kGfxMaxDataBlockSize)
    {
        ErrorStringFormat("UploadComputeParamBuffers: %zu bytes of data is too large", dataSize);
        return;
    }
    if (!m_Serializing)
    {
        intptr_t local[kGfxMaxComputeBuffers] = {};
        for (uint32_t i = 0; i < count; ++i)
            local[i] = buffers[i] != 0 ? ((const ClientComputeParamBuffer*)buffers[i])->device : 0;
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadComputeParamBuffers(count, local, dirtyMask, dataSize, data, sizes, offsets, bindPoints);
        return;
    }
    WriteCommand(kGfxCmd_UploadComputeParamBuffers);
    WriteItem<uint32_t>(count);
    WriteItem<uint32_t>(dirtyMask);
    // The four arrays are written interleaved, one buffer at a time: cell, size, offset, bind
    // point. The data block follows with its own size in front, and the reader depends on this
    // order.
    for (uint32_t i = 0; i < count; ++i)
    {
        WritePointer((const void*)buffers[i]);
        WriteItem<uint32_t>(sizes[i]);
        WriteItem<uint32_t>(offsets[i]);
        WriteItem<int32_t>(bindPoints[i]);
    }
    WriteItem<uint32_t>((uint32_t)dataSize);
    m_CurrentBuffer->WriteStreamingData(data, (uint32_t)dataSize, kGfxStreamAlignment, kGfxStreamChunkSize);
}

void GfxDeviceClient::BindComputeResources(uint32_t textureCount, const TextureID* textures,
                                           const int32_t* textureBindPoints, uint32_t samplerCount,
                                           const uint32_t* samplers, uint32_t inBufferCount, const int32_t* inBuffers,
                                           const int32_t* inBufferBindPoints, uint32_t outBufferCount,
                                           const int32_t* outBuffers, const TextureID* outTextures,
                                           const uint32_t* outBindPoints)
{
    // All four counts are tested before anything is written, so a refused call leaves no half
    // command in the stream.
    if (!CheckComputeCount("BindComputeResources", textureCount) ||
        !CheckComputeCount("BindComputeResources", samplerCount) ||
        !CheckComputeCount("BindComputeResources", inBufferCount) ||
        !CheckComputeCount("BindComputeResources", outBufferCount))
        return;
    CLIENT_DIRECT(BindComputeResources(textureCount, textures, textureBindPoints, samplerCount, samplers, inBufferCount,
                                       inBuffers, inBufferBindPoints, outBufferCount, outBuffers, outTextures,
                                       outBindPoints));
    WriteCommand(kGfxCmd_BindComputeResources);
    // Each list has its count in front, so the reader knows how many entries follow; an empty list
    // is just a zero. The order is textures, samplers, input buffers, output buffers.
    WriteItem<uint32_t>(textureCount);
    for (uint32_t i = 0; i < textureCount; ++i)
    {
        WriteItem<uint32_t>(textures[i]);
        WriteItem<int32_t>(textureBindPoints[i]);
    }
    WriteItem<uint32_t>(samplerCount);
    for (uint32_t i = 0; i < samplerCount; ++i)
        WriteItem<uint32_t>(samplers[i]);
    WriteItem<uint32_t>(inBufferCount);
    for (uint32_t i = 0; i < inBufferCount; ++i)
    {
        WriteItem<int32_t>(inBuffers[i]);
        WriteItem<int32_t>(inBufferBindPoints[i]);
    }
    WriteItem<uint32_t>(outBufferCount);
    for (uint32_t i = 0; i < outBufferCount; ++i)
    {
        WriteItem<int32_t>(outBuffers[i]);
        WriteItem<uint32_t>(outTextures[i]);
        WriteItem<uint32_t>(outBindPoints[i]);
    }
}

void GfxDeviceClient::DispatchCompute(void* program, int32_t x, int32_t y, int32_t z)
{
    // The handle is the cell from CreateComputeProgram. The direct path reads the program out of
    // it now; the command carries the cell, since the worker may not have created the program yet.
    void** cell = static_cast<void**>(program);
    if (cell == nullptr)
        return;
    CLIENT_DIRECT(DispatchCompute(*cell, x, y, z));
    WriteCommand(kGfxCmd_DispatchCompute);
    WriteItem(GfxCmdDispatch{cell, x, y, z});
}

void GfxDeviceClient::DrawProcedural(int32_t primitive, int32_t vertexCount, int32_t instanceCount)
{
    CLIENT_DIRECT(DrawProcedural(primitive, vertexCount, instanceCount));
    WriteCommand(kGfxCmd_DrawProcedural);
    WriteItem(GfxCmdProcedural{primitive, vertexCount, (uint32_t)instanceCount});
}

void GfxDeviceClient::DrawProceduralIndirect(int32_t primitive, int32_t id, uint32_t argsOffset)
{
    CLIENT_DIRECT(DrawProceduralIndirect(primitive, id, argsOffset));
    WriteCommand(kGfxCmd_DrawProceduralIndirect);
    // Uses the same record as DrawProcedural with other meanings: the second field is the buffer
    // id instead of the vertex count, the third the offset of the arguments instead of the
    // instance count. The command code tells them apart.
    WriteItem(GfxCmdProcedural{primitive, id, argsOffset});
}

#undef CLIENT_DIRECT
