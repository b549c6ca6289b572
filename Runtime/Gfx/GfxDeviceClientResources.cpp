// The device client's programs, combiners, textures and render surfaces: client records handed out
// at once, the device objects filled in by the worker later.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceWorker.h"
#include "Runtime/Gfx/GraphicsCaps.h"

// Leaves the calling method when commands are not being serialized: the call goes straight to the
// real device, or is dropped when there is none. The bare return means it fits void methods only;
// methods with a result spell out the same test. Code placed before it runs in both modes, code
// after it only when a command is written. The arguments are evaluated only on the direct path.
#define CLIENT_DIRECT(call)              \
    if (!m_Serializing)                  \
    {                                    \
        if (m_RealDevice != nullptr)     \
            m_RealDevice->call;          \
        return;                          \
    }

namespace
{
// Gives the device's own handle from the client record; an invalid handle gives an empty one. It
// belongs on the direct path, where creation has filled the field already. In serialized mode the
// field is filled later, so commands carry the record instead. The cast is unchecked, so the
// handle must point to a ClientRenderSurface.
SurfaceHandle DeviceSurface(SurfaceHandle handle)
{
    return handle.IsValid() ? static_cast<ClientRenderSurface*>(handle.object)->device : SurfaceHandle();
}

// The same step for combiners: direct path only, and null stays null.
TextureCombiners* DeviceCombiners(TextureCombiners* combiners)
{
    return combiners != nullptr ? static_cast<ClientTextureCombiners*>(combiners)->device : nullptr;
}
} // namespace

// Sends the pending material values once, ahead of the draw that needs them, and forgets them
// afterwards.
void GfxDeviceClient::ApplyPerDrawParams()
{
    if (m_PendingMaterialValues.empty())
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            for (const PendingMaterialValue& value : m_PendingMaterialValues)
                m_RealDevice->SetPendingMaterialValue(value);
    }
    else
    {
        WriteCommand(kGfxCmd_SetPendingMaterialValues);
        // The count goes first because the values follow as separate items: three pending values
        // give the command, the number 3 and then three records.
        WriteItem<uint32_t>((uint32_t)m_PendingMaterialValues.size());
        for (const PendingMaterialValue& value : m_PendingMaterialValues)
            WriteItem(value);
    }
    // Cleared on both paths, and also when there is no real device, so the next draw sends only
    // what was set since.
    m_PendingMaterialValues.clear();
}

// Passes a block of material properties on. False means nothing was sent: there is no real device,
// a limit was passed, or an array with a nonzero count was null. On the direct path the real
// device gives the answer.
bool GfxDeviceClient::SetMaterialProperties(const MaterialPropertyRecord* records, uint32_t recordCount,
                                            const float* values, uint32_t valueCount)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr ? m_RealDevice->SetMaterialProperties(records, recordCount, values, valueCount)
                                       : false;
    // Tested before anything is written, so a refused block leaves no half command in the stream.
    // The limits also bound the byte sizes computed below. A null array is accepted when its count
    // is zero.
    if (recordCount > kGfxMaxMaterialPropertyRecords || valueCount > kGfxMaxMaterialPropertyValues ||
        (recordCount != 0 && records == nullptr) || (valueCount != 0 && values == nullptr))
    {
        ErrorStringFormat("Material property block too large for the device (%u records, %u values)",
                          (unsigned)recordCount, (unsigned)valueCount);
        return false;
    }
    // Both arrays as one data block, records first: the worker reads them in place.
    const uint32_t recordBytes = recordCount * (uint32_t)sizeof(MaterialPropertyRecord);
    const uint32_t size = recordBytes + valueCount * (uint32_t)sizeof(float);
    WriteCommand(kGfxCmd_SetMaterialProperties);
    WriteItem<uint32_t>(recordCount);
    WriteItem<uint32_t>(valueCount);
    // A block over half the ring is first joined in a temporary, since WriteBufferData takes one
    // contiguous source. With a ring of 1048576 bytes, a block of 524288 is still written in place
    // and one of 524289 takes this branch. While recording, the block is written in place whatever
    // its size.
    if (size > (m_CurrentBuffer->GetBufferSize() >> 1) && m_RecordingDepth == 0)
    {
        std::vector<uint8_t> joined(size);
        memcpy(joined.data(), records, recordBytes);
        memcpy(joined.data() + recordBytes, values, size - recordBytes);
        WriteBufferData(joined.data(), size);
        return true;
    }
    Submit();
    // Room for both arrays is reserved as one piece, with the values starting recordBytes in. The
    // copy is skipped when no room was given, or when both counts are zero and the sources may be
    // null.
    uint8_t* dest = (uint8_t*)m_CurrentBuffer->GetWriteDataPointer(size, 4);
    if (dest != nullptr && size > 0)
    {
        memcpy(dest, records, recordBytes);
        memcpy(dest + recordBytes, values, size - recordBytes);
    }
    Submit();
    return true;
}

// Creates a program and waits for it. The command carries the addresses of the caller's source and
// output and of a local, so this method must not return before the worker has replied.
GpuProgram* GfxDeviceClient::CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(source, output) : nullptr;
    // A recorded command would run only when the list is called, long after the local that
    // receives the result is gone, and the caller needs the program now.
    if (m_RecordingDepth > 0)
    {
        ErrorString("CreateGpuProgram cannot be recorded into a display list");
        return nullptr;
    }
    GpuProgram* result = nullptr;
    WriteCommand(kGfxCmd_CreateGpuProgram);
    WriteItem(GfxCmdCreateGpuProgram{&source, &output, (void**)&result});
    // Must come before the wait: the worker can only answer a command it has been given.
    Submit();
    WaitForWorkerReply();
    // Pairs with the worker's reply, so that what it wrote to result and output is seen by the
    // reads that follow.
    std::atomic_thread_fence(std::memory_order_acquire);
    return result;
}

// Sets the programs for all shader types at once; the arrays are indexed by type and a null
// program means that type is off. The client's mirrors are updated first, in both modes, so
// IsShaderActive and the active tables never depend on the worker's progress.
void GfxDeviceClient::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                           GpuProgramParamTable* const params[kShaderTypeCount],
                                           const uint8_t* const buffers[kShaderTypeCount])
{
    // The client's own mirrors: the active tables and which types run a program.
    GfxDevice::SetShadersThreadable(programs, params, buffers);
    // Kept per context, so a recording tracks the shader state it sets itself apart from the main
    // stream's.
    for (int t = 0; t < kShaderTypeCount; ++t)
        m_CurrentContext->shaderActive[t] = programs[t] != nullptr;
    m_CurrentContext->shaderStateKnown = true;
    CLIENT_DIRECT(SetShadersThreadable(programs, params, buffers));
    GfxCmdShaders block = {};
    for (int t = 0; t < kShaderTypeCount; ++t)
    {
        block.programs[t] = programs[t];
        block.params[t] = params[t];
        // Values are sent only for a type that has a program, a table and a buffer; otherwise the
        // size is zero. The sizes in the block tell the reader how to split the bytes behind it:
        // 64 for type 0 and 128 for type 1 give 192 bytes, type 0 first.
        const int32_t size = programs[t] != nullptr && params[t] != nullptr && buffers[t] != nullptr
                                 ? params[t]->GetValuesSize()
                                 : 0;
        block.sizes[t] = size > 0 ? (uint32_t)size : 0;
    }
    WriteCommand(kGfxCmd_SetShaders);
    WriteItem(block);
    for (int t = 0; t < kShaderTypeCount; ++t)
        WriteRaw(buffers[t], block.sizes[t]);
}

GpuProgramParamTable* GfxDeviceClient::CreateShaderParameters(ShaderLang::SubProgram* subProgram, int32_t fogMode)
{
    // Tests for a worker thread and not for serializing: a recording may be under way with no
    // thread that could reply, and then the real device must be called here. The same holds while
    // this thread has taken ownership of the device.
    if (!m_Threaded || m_OwnershipDepth > 0)
        return m_RealDevice != nullptr ? m_RealDevice->CreateShaderParameters(subProgram, fogMode) : nullptr;
    if (subProgram == nullptr)
        return nullptr;
    // A table once made stays made (the plain one from the start; the others are only made during
    // this call's wait below): no round trip to the worker for it.
    const int created = fogMode < 0 ? 0 : fogMode > 3 ? 3 : fogMode;
    // The mode is clamped to the four tables first: -1 gives table 0, 2 gives table 2 and 7 gives
    // table 3. The same clamp picks the table returned after the wait.
    if (subProgram->IsParamTableCreated(created))
        return subProgram->GetParamTable(created);
    // Always on the main stream, even while recording: the answer is needed now.
    ThreadedCommandBuffer* previous = m_CurrentBuffer;
    // Only the buffer is switched, not the context, and it is put back before the wait, so a
    // recording goes on where it stopped. Left in the list's buffer, the command would not reach
    // the worker and the wait below would get no answer.
    m_CurrentBuffer = &m_Contexts[0].buffer;
    WriteCommand(kGfxCmd_CreateShaderParameters);
    WriteItem(GfxCmdCreateShaderParameters{subProgram, fogMode});
    Submit();
    m_CurrentBuffer = previous;
    WaitForWorkerReply();
    std::atomic_thread_fence(std::memory_order_acquire);
    const int mode = fogMode < 0 ? 0 : fogMode > 3 ? 3 : fogMode;
    return subProgram->GetParamTable(mode);
}

void GfxDeviceClient::DestroySubProgram(ShaderLang::SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    // Every table of the subprogram is compared with every active slot, so no slot keeps pointing
    // at a table that is about to go. This stands ahead of the direct call because both modes need
    // it.
    for (int t = 0; t < kShaderTypeCount; ++t)
        for (int mode = 0; mode < ShaderLang::SubProgram::kParamTableCount; ++mode)
            if (m_ActiveParams[t] == subProgram->GetParamTable(mode))
                m_ActiveParams[t] = nullptr;
    CLIENT_DIRECT(DestroySubProgram(subProgram));
    WriteCommand(kGfxCmd_DestroySubProgram);
    // Only the address is sent, so the subprogram's memory must stay valid until the worker has
    // run the command.
    WritePointer(subProgram);
}

// Makes a combiner record from the stages, or returns null when the device cannot run them. When
// serializing, the record is returned before its device object exists, so whatever can fail is
// tested up front on this thread.
TextureCombiners* GfxDeviceClient::CreateTextureCombiners(int32_t count, const ShaderLang::TextureStage* stages,
                                                          const ShaderLang::PropertySheet* properties)
{
    // The second limit matters as much as the device's: the arrays in SetTextureCombiners hold
    // kGfxMaxCombinerStages entries.
    if (count < 0 || (count > 0 && stages == nullptr) || count > GetGraphicsCaps().maxTextureUnits ||
        count > kGfxMaxCombinerStages)
        return nullptr;
    if (m_RealDevice != nullptr)
        for (int32_t i = 0; i < count; ++i)
            if (!m_RealDevice->IsCombineModeSupported(stages[i].colorCombiner) ||
                !m_RealDevice->IsCombineModeSupported(stages[i].alphaCombiner))
                return nullptr;
    // The worker creates without the sheet: what the stages' textures need is checked here, on the
    // sheet's thread.
    if (m_Serializing && m_RealDevice != nullptr && !m_RealDevice->AreCombinerTexturesSupported(count, stages, properties))
        return nullptr;
    ClientTextureCombiners* record = new ClientTextureCombiners();
    // The stages are copied before the command is written, because the command carries only the
    // record and the count; the caller's array is not referred to again.
    record->CopyStages(count, stages);
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            record->device = m_RealDevice->CreateTextureCombiners(count, record->stages, properties);
        // On the direct path a failure is known at once, also when there is no real device, so the
        // record is dropped and not handed out.
        if (record->device == nullptr)
        {
            delete record;
            return nullptr;
        }
        return record;
    }
    // A replay would create a device object again for the same record at each call of the list.
    m_CurrentContext->notReplayable = true;
    WriteCommand(kGfxCmd_CreateTextureCombiners);
    WriteItem(GfxCmdCreateCombiners{record, count});
    return record;
}

// Clears the caller's pointer first, then frees the device object and the record; null is
// accepted.
void GfxDeviceClient::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    ClientTextureCombiners* record = static_cast<ClientTextureCombiners*>(combiners);
    combiners = nullptr;
    if (record == nullptr)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr && record->device != nullptr)
            m_RealDevice->DeleteTextureCombiners(record->device);
        delete record;
        return;
    }
    // The record is not deleted here: commands written earlier may still name it, and this one
    // comes behind them in the stream.
    WriteCommand(kGfxCmd_DeleteTextureCombiners);
    WritePointer(record);
}

void GfxDeviceClient::SetTextureCombiners(TextureCombiners* combiners, const ShaderLang::PropertySheet* properties)
{
    if (combiners == nullptr)
        return;
    CLIENT_DIRECT(SetTextureCombiners(DeviceCombiners(combiners), properties));
    // The stages' values are taken from the sheet now, on this thread.
    const int32_t count = std::min(combiners->count, kGfxMaxCombinerStages);
    // The gathered values live on the stack, so they are written to the stream before this method
    // returns, and the worker never needs the property sheet.
    TexEnvBinding bindings[kGfxMaxCombinerStages];
    float colors[kGfxMaxCombinerStages * 4];
    GatherTextureCombinerValues(*combiners, count, properties, bindings, colors);
    SetTextureCombinersThreadable(combiners, bindings, colors);
}

void GfxDeviceClient::SetTextureCombinersThreadable(TextureCombiners* combiners, const TexEnvBinding* bindings,
                                                    const float* constantColors)
{
    if (combiners == nullptr)
        return;
    CLIENT_DIRECT(SetTextureCombinersThreadable(DeviceCombiners(combiners), bindings, constantColors));
    const int32_t count = std::min(combiners->count, kGfxMaxCombinerStages);
    WriteCommand(kGfxCmd_SetTextureCombiners);
    // The client record is sent and not its device pointer, which may still be null now; the
    // command that creates it stands earlier in the stream.
    WritePointer(combiners);
    WriteItem<int32_t>(count);
    for (int32_t i = 0; i < count; ++i)
        WriteItem(bindings[i]);
    // Four floats a stage, so 16 bytes each: three stages take 48 bytes. The bindings and the
    // colours use the same count written above, which is how the reader finds where each part
    // ends.
    void* colors = m_CurrentBuffer->GetWriteDataPointer((uint32_t)count * 16, 4);
    if (colors != nullptr && count > 0)
        memcpy(colors, constantColors, (size_t)count * 16);
    Submit();
}

void GfxDeviceClient::SetTextureByID(int32_t shaderType, int32_t unit, TextureID texture, int32_t dimension, float bias)
{
    CLIENT_DIRECT(SetTextureByID(shaderType, unit, texture, dimension, bias));
    WriteCommand(kGfxCmd_SetTexture);
    WriteItem(GfxCmdTextureByID{shaderType, unit, texture, dimension, bias});
}

// ---------------------------------------------------------------------------------------------
// Texture uploads: the data goes inline or streamed; an upload cannot be replayed from a list.

static bool CheckUploadSize(size_t size)
{
    // Compares the full size_t before the callers narrow it to 32 bits: 4294967312 bytes would
    // otherwise become 16 in the command.
    if (size <= kGfxMaxDataBlockSize)
        return true;
    ErrorStringFormat("Texture upload of %zu bytes is too large for the command stream", size);
    return false;
}

// Writes the fixed arguments, with the data size among them, and then the data itself; the reader
// needs the size before the block. The other uploads below keep the same order.
void GfxDeviceClient::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                      int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags, int32_t skipMipLevels, int32_t usageMode, int32_t colorSpace)
{
    CLIENT_DIRECT(UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                  skipMipLevels, usageMode, colorSpace));
    // A refused upload returns before the command code is written, since a command without its
    // data would throw the reader off.
    if (!CheckUploadSize(dataSize))
        return;
    // Set only after the size check, so a refused upload does not spoil the recording.
    m_CurrentContext->notReplayable = true;
    WriteCommand(kGfxCmd_UploadTexture2D);
    WriteItem(GfxCmdUpload2D{texture, dimension, (uint32_t)dataSize, width, height, format, mipCount, uploadFlags,
                             skipMipLevels, usageMode, colorSpace});
    WriteBufferData(data, (uint32_t)dataSize);
}

void GfxDeviceClient::UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                            int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                            int32_t colorSpace)
{
    CLIENT_DIRECT(UploadTextureRegion2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace));
    if (!CheckUploadSize(dataSize))
        return;
    m_CurrentContext->notReplayable = true;
    WriteCommand(kGfxCmd_UploadTextureRegion2D);
    WriteItem(GfxCmdUploadRegion{texture, (uint32_t)dataSize, mipLevel, x, y, width, height, format, colorSpace});
    WriteBufferData(data, (uint32_t)dataSize);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                        int32_t faceSize, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                        int32_t colorSpace)
{
    CLIENT_DIRECT(UploadTextureCube(texture, data, dataSize, faceDataSize, faceSize, format, mipCount, uploadFlags,
                                    colorSpace));
    // The size of one face is narrowed to 32 bits in the command too, so it is tested like the
    // total.
    if (!CheckUploadSize(dataSize) || !CheckUploadSize(faceDataSize))
        return;
    m_CurrentContext->notReplayable = true;
    WriteCommand(kGfxCmd_UploadTextureCube);
    WriteItem(GfxCmdUploadCube{texture, (uint32_t)dataSize, (uint32_t)faceDataSize, faceSize, format, mipCount,
                               uploadFlags, colorSpace});
    WriteBufferData(data, (uint32_t)dataSize);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                      int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags)
{
    CLIENT_DIRECT(UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags));
    if (!CheckUploadSize(dataSize))
        return;
    m_CurrentContext->notReplayable = true;
    WriteCommand(kGfxCmd_UploadTexture3D);
    WriteItem(GfxCmdUpload3D{texture, (uint32_t)dataSize, width, height, depth, format, mipCount, uploadFlags});
    WriteBufferData(data, (uint32_t)dataSize);
}

// ---------------------------------------------------------------------------------------------
// Render surfaces

SurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t volumeDepth, int32_t dimension,
                                                        int32_t format, uint32_t flags)
{
    // The handle returned is this record, valid at once; the device surface is filled in on the
    // direct path here, otherwise by way of the record's address in the command. The size is
    // stored now because SetRenderTargetsCommon compares it without asking the device.
    ClientRenderSurface* record = new ClientRenderSurface();
    record->width = width;
    record->height = height;
    record->colorSurface = true;
    // Without a real device the handle is still handed out, with an empty device surface inside.
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            record->device =
                m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, volumeDepth, dimension, format, flags);
    }
    else
    {
        WriteCommand(kGfxCmd_CreateRenderColorSurface);
        WriteItem(GfxCmdCreateColorSurface{record, texture, width, height, samples, volumeDepth, dimension, format, flags});
    }
    return SurfaceHandle(record);
}

SurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t dimension, int32_t depthFormat,
                                                        uint32_t flags)
{
    // Made like a colour surface, but colorSurface keeps its default and the depth format is kept
    // in the record.
    ClientRenderSurface* record = new ClientRenderSurface();
    record->width = width;
    record->height = height;
    record->depthFormat = depthFormat;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            record->device =
                m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat, flags);
    }
    else
    {
        WriteCommand(kGfxCmd_CreateRenderDepthSurface);
        WriteItem(GfxCmdCreateDepthSurface{record, texture, width, height, samples, dimension, depthFormat, flags});
    }
    return SurfaceHandle(record);
}

// Empties the caller's handle in every case, but a back buffer's record is otherwise left alone.
void GfxDeviceClient::DestroyRenderSurface(SurfaceHandle& surface)
{
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface.object);
    surface = SurfaceHandle();
    if (record == nullptr || record->backBuffer)
        return;
    // The copies of the active targets must let go of the record: the getters would hand it out
    // after its end, and a new record at the same address could pass for the target already set.
    for (SurfaceHandle& active : m_ActiveColors)
        if (active.object == record)
            active = SurfaceHandle();
    if (m_ActiveDepth.object == record)
        m_ActiveDepth = SurfaceHandle();
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DestroyRenderSurface(record->device);
        delete record;
        return;
    }
    // As with combiners, the record must outlive the commands already queued that hold its
    // address, so it goes along with this one.
    WriteCommand(kGfxCmd_DestroyRenderSurface);
    WritePointer(record);
}

// Shared body of both setters. It updates the client's copies, then calls the device or writes the
// command. False means bad arguments, or in the plain form that nothing changed; on the direct
// path it can also be the device's own answer.
bool GfxDeviceClient::SetRenderTargetsCommon(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth,
                                             int32_t mipLevel, int32_t cubeFace, uint32_t flags, bool withFlags)
{
    if (count < 0 || count > kGfxMaxRenderTargets || (count > 0 && colors == nullptr))
    {
        ErrorStringFormat("SetRenderTargets: %d colour surfaces given, at most %d are allowed", count,
                          kGfxMaxRenderTargets);
        return false;
    }
    // Until targets have been set once, the copies mean nothing and the call goes through. After
    // that, the same colours, depth, mip level and face in a second plain call return false and
    // write nothing.
    bool same = m_TargetsKnown && count == m_ActiveColorCount && depth == m_ActiveDepth && mipLevel == m_ActiveMipLevel &&
                cubeFace == m_ActiveCubeFace;
    for (int32_t i = 0; same && i < count; ++i)
        same = colors[i] == m_ActiveColors[i];
    // The form with flags is sent even for unchanged targets, because the flags are not among the
    // values compared.
    if (same && !withFlags)
        return false;
    // Slots from count up are emptied: after a call with two targets, asking for index 2 gives an
    // empty handle and not an older surface.
    for (int32_t i = 0; i < kGfxMaxRenderTargets; ++i)
        m_ActiveColors[i] = i < count ? colors[i] : SurfaceHandle();
    m_ActiveColorCount = count;
    m_ActiveDepth = depth;
    m_ActiveMipLevel = mipLevel;
    m_ActiveCubeFace = cubeFace;
    m_TargetsKnown = true;
    const ClientRenderSurface* first = count > 0 ? static_cast<const ClientRenderSurface*>(colors[0].object) : nullptr;
    const ClientRenderSurface* depthRecord = static_cast<const ClientRenderSurface*>(depth.object);
    // A size mismatch is only reported; the targets are still set. Back buffers are left out of
    // the comparison.
    if (first != nullptr && !first->backBuffer && depthRecord != nullptr && !depthRecord->backBuffer &&
        (first->width != depthRecord->width || first->height != depthRecord->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return true;
        SurfaceHandle deviceColors[kGfxMaxRenderTargets];
        for (int32_t i = 0; i < count; ++i)
        {
            deviceColors[i] = DeviceSurface(colors[i]);
            // A null handle, or a record whose device surface was never made, stands for the back
            // buffer. The depth surface below is treated the same way.
            if (!deviceColors[i].IsValid())
                deviceColors[i] = m_RealDevice->GetBackBufferColorSurface();
        }
        SurfaceHandle deviceDepth = DeviceSurface(depth);
        if (!deviceDepth.IsValid())
            deviceDepth = m_RealDevice->GetBackBufferDepthSurface();
        if (withFlags)
        {
            m_RealDevice->SetRenderTargetsWithFlags(count, deviceColors, deviceDepth, mipLevel, cubeFace, flags);
            return true;
        }
        return m_RealDevice->SetRenderTargets(count, deviceColors, deviceDepth, mipLevel, cubeFace);
    }
    // Records go into the block, not device surfaces, since those may not exist yet; empty handles
    // are sent as they are. Slots past count stay null.
    GfxCmdRenderTargets block = {};
    for (int32_t i = 0; i < count; ++i)
        block.colors[i] = colors[i].object;
    block.depth = depth.object;
    block.count = count;
    block.mipLevel = mipLevel;
    block.cubeFace = cubeFace;
    block.flags = flags;
    WriteCommand(withFlags ? kGfxCmd_SetRenderTargetsWithFlags : kGfxCmd_SetRenderTargets);
    WriteItem(block);
    Submit();
    return true;
}

bool GfxDeviceClient::SetRenderTargets(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth,
                                       int32_t mipLevel, int32_t cubeFace)
{
    return SetRenderTargetsCommon(count, colors, depth, mipLevel, cubeFace, 0, false);
}

void GfxDeviceClient::SetRenderTargetsWithFlags(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth,
                                                int32_t mipLevel, int32_t cubeFace, uint32_t flags)
{
    // The result is dropped: with flags, the only refusal is for bad arguments, which has been
    // reported already.
    SetRenderTargetsCommon(count, colors, depth, mipLevel, cubeFace, flags, true);
}

SurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int32_t index)
{
    // Before the first set, the back buffer counts as the target in slot 0 and the other slots are
    // empty.
    if (!m_TargetsKnown)
        return index == 0 ? m_BackBufferColor : SurfaceHandle();
    return index >= 0 && index < kGfxMaxRenderTargets ? m_ActiveColors[index] : SurfaceHandle();
}

SurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface()
{
    return m_TargetsKnown ? m_ActiveDepth : m_BackBufferDepth;
}

void GfxDeviceClient::ResolveColorSurface(SurfaceHandle source, SurfaceHandle destination)
{
    // The device surfaces are looked up only on the direct path; when serializing, the pair holds
    // the client records.
    CLIENT_DIRECT(ResolveColorSurface(DeviceSurface(source), DeviceSurface(destination)));
    WriteCommand(kGfxCmd_ResolveColorSurface);
    WriteItem(GfxCmdSurfacePair{source.object, destination.object});
}

void GfxDeviceClient::ResolveDepthIntoTexture(SurfaceHandle color, SurfaceHandle depth)
{
    CLIENT_DIRECT(ResolveDepthIntoTexture(DeviceSurface(color), DeviceSurface(depth)));
    WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
    WriteItem(GfxCmdSurfacePair{color.object, depth.object});
}

void GfxDeviceClient::GrabPixelsToSurface(SurfaceHandle color, SurfaceHandle depth, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    CLIENT_DIRECT(GrabPixelsToSurface(DeviceSurface(color), DeviceSurface(depth), x, y, width, height));
    WriteCommand(kGfxCmd_GrabPixelsToSurface);
    WriteItem(GfxCmdGrab{color.object, depth.object, x, y, width, height});
    Submit();
}

// Reads pixels back and waits for them, because the caller uses the image on return. The command
// holds the addresses of the image and of a local result, which stay valid only through that wait.
bool GfxDeviceClient::ReadPixelsToImage(const GfxImageTarget& image, int32_t left, int32_t bottom, int32_t width,
                                        int32_t height, int32_t destX, int32_t destY)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr &&
               m_RealDevice->ReadPixelsToImage(image, left, bottom, width, height, destX, destY);
    if (m_RecordingDepth > 0)
    {
        ErrorString("ReadPixelsToImage cannot be recorded into a display list");
        return false;
    }
    // Starts as failure, so a command that is never carried out does not count as success.
    uint8_t result = 0;
    WriteCommand(kGfxCmd_ReadPixelsToImage);
    WriteItem(GfxCmdReadPixels{&image, left, bottom, width, height, destX, destY, &result});
    Submit();
    WaitForWorkerReply();
    std::atomic_thread_fence(std::memory_order_acquire);
    // With a stopped worker the image may not have been filled, so the answer is false whatever
    // result holds.
    return !m_Worker->HasStopped() && result != 0;
}

#undef CLIENT_DIRECT
