/*
 * Turns a loaded compute shader description into device programs and flat binding tables, and runs
 * kernels from them. PostLoad builds this runtime data, the Set methods write values and handles
 * into it by name, and Dispatch uploads constants, binds resources and starts the program. The
 * description lists and the tables share their indices: entry i of a kernel's texture list is slot
 * i of its texture table. m_RuntimeBuilt tells whether the data exists. The device callbacks at
 * the end drop everything before the device goes and rebuild it afterwards.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Shaders/ComputeBuffer.h"

KAVRA_IMPLEMENT_SERIALIZE(ComputeShader)

namespace
{
// A linear search that returns the first of several equal names. The position matters as much as
// the match, because callers use it as the index into the runtime tables.
template<class List>
int FindByName(const List& list, FastPropertyName name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int)i;
    return -1;
}

// The entries of a kernel list the tables hold (all of them for a description that was built).
template<class List>
uint32_t SlotCount(const List& list)
{
    return (uint32_t)std::min(list.size(), (size_t)kComputeShaderMaxSlots);
}

// The first entry of that name within the table's slots; -1 for none.
template<class List>
int FindSlot(const List& list, FastPropertyName name)
{
    // A miss is -1, which is also below the limit and so passes through unchanged.
    const int index = FindByName(list, name);
    return index < kComputeShaderMaxSlots ? index : -1;
}

template<class Operation>
void ForEachComputeShader(Operation operation)
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_ComputeShader, &shaders, false);
    for (Object* object : shaders)
        operation(*static_cast<ComputeShader*>(object));
}

// Device buffers and programs go while the old device exists; the new one gets them again.
void ReleaseComputeBeforeDeviceTearDown()
{
    // Both calls need the old device, since they hand programs, parameter buffers and compute
    // buffer handles back to it.
    ComputeShader::DestroyAllRuntimeData();
    ComputeBuffer::ReleaseAll();
}

void RestoreComputeAfterDeviceReset(uint32_t restoreFlags)
{
    if ((restoreFlags & kGfxRestoreShaderPrograms) == 0)
        return;
    ComputeBuffer::RecreateAll();
    // The kernel tables start empty again and the constants are zero, so textures, buffers and
    // values set before the reset have to be set again.
    ComputeShader::CreateAllRuntimeData();
}
} // namespace

ComputeShader::ComputeShader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

ComputeShader::~ComputeShader()
{
    DestroyRuntimeData();
}

void ComputeShader::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // A repeated load may arrive with runtime data from the earlier description; it has to be
    // freed before CreateRuntimeData overwrites the pointers and handles.
    DestroyRuntimeData();
    CreateRuntimeData();
}

// Guards the fixed-size tables: CreateRuntimeData fills them by list position without bounds
// checks of its own. The first problem found is logged and ends the check.
bool ComputeShader::CheckDescription() const
{
    if (m_ConstantBuffers.size() > (size_t)kComputeShaderMaxSlots)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Compute shader '%s' has %zu constant buffers; at most %d are supported",
                                GetName(), m_ConstantBuffers.size(), kComputeShaderMaxSlots);
        return false;
    }
    for (const ComputeShaderCB& cb : m_ConstantBuffers)
    {
        // The size is later cast to unsigned, where -1 would become 4294967295.
        if (cb.byteSize < 0)
        {
            ErrorStringObjectFormat(GetInstanceID(), "Compute shader '%s': constant buffer '%s' has a negative size (%d)",
                                    GetName(), cb.name.GetName(), cb.byteSize);
            return false;
        }
        // No device holds a larger constant buffer; a stored size beyond it is damage, not data.
        if (cb.byteSize > kComputeShaderMaxConstantBufferSize)
        {
            ErrorStringObjectFormat(GetInstanceID(),
                                    "Compute shader '%s': constant buffer '%s' is too large (%d bytes, at most %d)",
                                    GetName(), cb.name.GetName(), cb.byteSize, kComputeShaderMaxConstantBufferSize);
            return false;
        }
    }
    for (const ComputeShaderKernel& kernel : m_Kernels)
    {
        // One comparison covers all five lists, because each of them fills a table limited to the
        // same number of slots.
        const size_t largest = std::max({kernel.cbs.size(), kernel.textures.size(), kernel.builtinSamplers.size(),
                                         kernel.inBuffers.size(), kernel.outBuffers.size()});
        if (largest > (size_t)kComputeShaderMaxSlots)
        {
            ErrorStringObjectFormat(GetInstanceID(),
                                    "Compute shader '%s': kernel '%s' has a list of %zu entries; at most %d are supported",
                                    GetName(), kernel.name.GetName(), largest, kComputeShaderMaxSlots);
            return false;
        }
    }
    return true;
}

// Expects no runtime data to exist, so callers run DestroyRuntimeData first. The checks and the
// allocation that may fail come before any member or device object is touched, so a false result
// leaves the shader plainly unbuilt.
bool ComputeShader::CreateRuntimeData()
{
    if (!CheckDescription())
        return false;
    const size_t kernelCount = m_Kernels.size();
    const uint32_t cbCount = (uint32_t)m_ConstantBuffers.size();
    uint32_t sizes[kComputeShaderMaxSlots] = {};
    uint32_t offsets[kComputeShaderMaxSlots] = {};
    uint32_t running = 0;
    // Packs the constant buffers back to back in one block: sizes 64, 16 and 32 give offsets 0, 64
    // and 80 and a total of 112.
    for (uint32_t i = 0; i < cbCount; ++i)
    {
        sizes[i] = (uint32_t)m_ConstantBuffers[i].byteSize;
        offsets[i] = running;
        running += sizes[i];
    }
    // Stays null when the shader has no constant bytes, which is not a failure.
    uint8_t* data = nullptr;
    if (running > 0)
    {
        data = static_cast<uint8_t*>(KAVRA_MALLOC_NULL(kMemShader, running));
        if (data == nullptr)
        {
            ErrorStringObjectFormat(GetInstanceID(), "Compute shader '%s': no memory for %u bytes of constant buffers",
                                    GetName(), running);
            return false;
        }
        // Parameters that are not set hold zero.
        memset(data, 0, running);
    }

    GfxDevice& device = GetGfxDevice();
    m_RuntimeKernelCount = (int)kernelCount;
    m_RuntimeKernels = kernelCount > 0 ? static_cast<ComputeKernelRuntime*>(
                                             KAVRA_MALLOC(kMemShader, sizeof(ComputeKernelRuntime) * kernelCount))
                                       : nullptr;
    for (size_t k = 0; k < kernelCount; ++k)
    {
        const ComputeShaderKernel& kernel = m_Kernels[k];
        ComputeKernelRuntime& runtime = m_RuntimeKernels[k];
        // The allocation is raw memory, so this gives each texture and buffer slot its empty value
        // before a Set call fills it.
        memset(&runtime, 0, sizeof(runtime));
        runtime.program = device.CreateComputeProgram(kernel.code.data(), kernel.code.size());
        // Unused has to be -1, because Dispatch counts every bind point from 0 up as used.
        for (int32_t& bindPoint : runtime.cbBindPoints)
            bindPoint = -1;
        // A kernel entry naming no buffer of the shader is ignored.
        for (const ComputeShaderResource& cb : kernel.cbs)
        {
            // Slots follow the shader's buffer order, not the kernel's. If the shader has buffers
            // A and B and the kernel names only B at bind point 0, slot 1 gets 0 and slot 0 stays
            // -1.
            const int index = FindByName(m_ConstantBuffers, cb.name);
            if (index >= 0)
                runtime.cbBindPoints[index] = cb.bindPoint;
        }
        for (size_t i = 0; i < kernel.textures.size(); ++i)
            runtime.textureBindPoints[i] = kernel.textures[i].bindPoint;
        // Packs two numbers into one word, the sampler in the high 16 bits: sampler 3 at bind
        // point 2 becomes 0x00030002.
        for (size_t i = 0; i < kernel.builtinSamplers.size(); ++i)
            runtime.samplers[i] = ((uint32_t)kernel.builtinSamplers[i].sampler << 16) |
                                  (uint32_t)kernel.builtinSamplers[i].bindPoint;
        for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
            runtime.inBufferBindPoints[i] = kernel.inBuffers[i].bindPoint;
        // Outputs start out marked as buffers; SetTexture sets the flag bit and SetBuffer clears
        // it.
        for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
            runtime.outBindPoints[i] = (uint32_t)kernel.outBuffers[i].bindPoint & ~kComputeOutputIsTexture;
    }

    m_CBDirtyMask = 0;
    memcpy(m_CBSizes, sizes, sizeof(sizes));
    memcpy(m_CBOffsets, offsets, sizeof(offsets));
    m_CBDataSize = (int32_t)running;
    m_CBData = data;
    // Kept apart from the description's list, as it must match the number of handles made on the
    // next line until they are destroyed.
    m_CBCount = cbCount;
    device.CreateComputeParamBuffers(cbCount, m_CBSizes, m_CBHandles);
    m_RuntimeBuilt = true;
    return true;
}

void ComputeShader::DestroyRuntimeData()
{
    // Lets the destructor, a reload and the device callbacks all call this without freeing
    // anything twice.
    if (!m_RuntimeBuilt)
        return;
    m_RuntimeBuilt = false;
    GfxDevice& device = GetGfxDevice();
    // Uses the count saved at build time, since m_Kernels may by now hold a different number of
    // kernels.
    for (int k = 0; k < m_RuntimeKernelCount; ++k)
        device.DestroyComputeProgram(m_RuntimeKernels[k].program);
    if (m_RuntimeKernels != nullptr)
        KAVRA_FREE(kMemShader, m_RuntimeKernels);
    m_RuntimeKernels = nullptr;
    m_RuntimeKernelCount = 0;
    // The count the handles were made for (the description may have been replaced since).
    device.DestroyComputeParamBuffers(m_CBCount, m_CBHandles);
    m_CBCount = 0;
    if (m_CBData != nullptr)
        KAVRA_FREE(kMemShader, m_CBData);
    m_CBData = nullptr;
    m_CBDataSize = 0;
    m_CBDirtyMask = 0;
}

// The index returned is the one SetTexture, SetBuffer and Dispatch take; they ignore the -1 of a
// miss.
int ComputeShader::FindKernel(FastPropertyName name) const
{
    return FindByName(m_Kernels, name);
}

// Writes only to the CPU copy and marks the buffer dirty; the next Dispatch passes it to the
// device. The search goes on after a match, so a name found in several constant buffers is written
// in each.
void ComputeShader::SetValueParam(FastPropertyName name, int32_t byteSize, const void* source)
{
    if (!m_RuntimeBuilt || byteSize < 0)
        return;
    // The smaller count keeps j inside both the current description and the tables built earlier.
    const size_t cbCount = std::min(m_ConstantBuffers.size(), (size_t)m_CBCount);
    for (size_t j = 0; j < cbCount; ++j)
    {
        const ComputeShaderCB& cb = m_ConstantBuffers[j];
        for (const ComputeShaderParam& param : cb.params)
        {
            if (param.name != name)
                continue;
            // A negative offset would write before the buffer; widths in 64 bits cannot wrap.
            const int64_t offset = param.offset;
            // In a 16-byte buffer, 8 bytes at offset 8 fit exactly, while 16 bytes there would end
            // at 24 and are refused. A refusal ends the whole call, and copies already made stay.
            if (offset < 0 || offset >= cb.byteSize || offset + byteSize > cb.byteSize)
                return;
            // Bit j stands for constant buffer j, so buffer 2 sets mask value 4.
            m_CBDirtyMask |= 1u << j;
            if (byteSize > 0)
                memcpy(m_CBData + m_CBOffsets[j] + offset, source, (size_t)byteSize);
        }
    }
}

void ComputeShader::SetTexture(int kernelIndex, FastPropertyName name, TextureID texture)
{
    // As unsigned, -1 becomes the largest value, so one comparison refuses both negative and too
    // large indices. The second test covers a description that now has fewer kernels than the
    // tables.
    if ((unsigned)kernelIndex >= (unsigned)m_RuntimeKernelCount || (size_t)kernelIndex >= m_Kernels.size())
        return;
    const ComputeShaderKernel& kernel = m_Kernels[(size_t)kernelIndex];
    ComputeKernelRuntime& runtime = m_RuntimeKernels[kernelIndex];
    const int input = FindSlot(kernel.textures, name);
    if (input >= 0)
        runtime.textures[input] = texture;
    // Not an alternative to the input search: a name present in both lists is bound in both
    // places.
    const int output = FindSlot(kernel.outBuffers, name);
    if (output >= 0)
    {
        runtime.outTextures[output] = texture;
        // The flag records which kind was set last for this slot. A buffer handle set earlier
        // stays in outBuffers, but the slot now counts as a texture.
        runtime.outBindPoints[output] |= kComputeOutputIsTexture;
    }
}

void ComputeShader::SetBuffer(int kernelIndex, FastPropertyName name, int32_t bufferHandle)
{
    if ((unsigned)kernelIndex >= (unsigned)m_RuntimeKernelCount || (size_t)kernelIndex >= m_Kernels.size())
        return;
    const ComputeShaderKernel& kernel = m_Kernels[(size_t)kernelIndex];
    ComputeKernelRuntime& runtime = m_RuntimeKernels[kernelIndex];
    const int input = FindSlot(kernel.inBuffers, name);
    if (input >= 0)
        runtime.inBuffers[input] = bufferHandle;
    const int output = FindSlot(kernel.outBuffers, name);
    if (output >= 0)
    {
        runtime.outBuffers[output] = bufferHandle;
        // Clearing the flag turns the slot back into a buffer after an earlier SetTexture.
        runtime.outBindPoints[output] &= ~kComputeOutputIsTexture;
    }
}

// Missing platform support is reported as an error, while an unknown kernel index is ignored
// silently. Constants and resources go to the device before the dispatch call, since the kernel
// runs with what is bound at that point.
void ComputeShader::Dispatch(int kernelIndex, int32_t x, int32_t y, int32_t z)
{
    if (!GetGraphicsCaps().supportsComputeShaders)
    {
        ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
        return;
    }
    if ((unsigned)kernelIndex >= (unsigned)m_RuntimeKernelCount || (size_t)kernelIndex >= m_Kernels.size())
        return;
    const ComputeShaderKernel& kernel = m_Kernels[(size_t)kernelIndex];
    const ComputeKernelRuntime& runtime = m_RuntimeKernels[kernelIndex];
    GfxDevice& device = GetGfxDevice();
    const uint32_t cbCount = m_CBCount;
    device.UploadComputeParamBuffers(cbCount, m_CBHandles, m_CBDirtyMask, (size_t)m_CBDataSize, m_CBData, m_CBSizes,
                                     m_CBOffsets, runtime.cbBindPoints);
    // The counts come from the description and the arrays from the runtime tables; SlotCount keeps
    // each count within its table.
    device.BindComputeResources(SlotCount(kernel.textures), runtime.textures, runtime.textureBindPoints,
                                SlotCount(kernel.builtinSamplers), runtime.samplers, SlotCount(kernel.inBuffers),
                                runtime.inBuffers, runtime.inBufferBindPoints, SlotCount(kernel.outBuffers),
                                runtime.outBuffers, runtime.outTextures, runtime.outBindPoints);
    device.DispatchCompute(runtime.program, x, y, z);
    // Buffers this kernel does not read stay dirty for the next kernel that does.
    for (uint32_t i = 0; i < cbCount; ++i)
        if (runtime.cbBindPoints[i] >= 0)
            m_CBDirtyMask &= ~(1u << i);
}

void ComputeShader::DestroyAllRuntimeData()
{
    ForEachComputeShader([](ComputeShader& shader) { shader.DestroyRuntimeData(); });
}

void ComputeShader::CreateAllRuntimeData()
{
    ForEachComputeShader([](ComputeShader& shader) {
        // A shader may have been built since the last teardown, and creating over it would lose
        // its programs and memory.
        shader.DestroyRuntimeData();
        shader.CreateRuntimeData();
    });
}

// Registers the hooks for compute buffers as well as compute shaders, so it has to run before the
// first device re-creation that either should survive.
void InstallComputeShaderDeviceCallbacks()
{
    AddGfxDeviceTearDownCallback(&ReleaseComputeBeforeDeviceTearDown);
    AddGfxDeviceRestoreCallback(&RestoreComputeAfterDeviceReset);
}
