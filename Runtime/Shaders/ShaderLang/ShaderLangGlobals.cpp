#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"

#include <climits>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Gfx/ShaderValueLookups.h"
#include "Runtime/Gfx/ThreadedDisplayList.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"

namespace ShaderLang
{
namespace
{
struct DefaultTexEnvs
{
    TexEnv slots[kTexDimCount] = {TexEnv(0), TexEnv(1), TexEnv(2), TexEnv(3), TexEnv(4), TexEnv(5)};
};

struct BuiltinTexEnvs
{
    TexEnv slots[kBuiltinTexEnvParamCount];
};

bool s_Initialized = false;
PropertySheet* s_GlobalSheet = nullptr;
DefaultTexEnvs* s_DefaultTexEnvs = nullptr;

void DestroyBuiltinTexEnvs(void* slots)
{
    BuiltinTexEnvs* table = static_cast<BuiltinTexEnvs*>(slots);
    KAVRA_DELETE(table, kMemShader);
}

// What a null sheet reads as: nothing of its own.
const PropertySheet& GetEmptySheet()
{
    static const PropertySheet* empty = KAVRA_NEW(PropertySheet, kMemShader)();
    return *empty;
}

const PropertySheet& SheetOrEmpty(const PropertySheet* sheet)
{
    return sheet != nullptr ? *sheet : GetEmptySheet();
}

// ---- the device's way in

const float* DeviceGetFloat(const PropertySheet* sheet, int32_t id, int32_t& source)
{
    return SheetOrEmpty(sheet).GetValueProp(id, source);
}

const float* DeviceGetVector(const PropertySheet* sheet, int32_t id, int32_t& source)
{
    return &SheetOrEmpty(sheet).GetVectorValueProp(id, source)->x;
}

const float* DeviceGetArray(const PropertySheet* sheet, int32_t id, int32_t wanted, int32_t& count, int32_t& source)
{
    return SheetOrEmpty(sheet).GetArrayValueProp(id, wanted, count, source);
}

void DevicePrepareTexture(const PropertySheet* sheet, int32_t id, int32_t dimension, int32_t unit, TexEnvBinding& out,
                          int32_t& source)
{
    const PropertySheet& from = SheetOrEmpty(sheet);
    from.GetTexEnvProp(id, dimension, source)->PrepareBindingWithMatrix(unit, -1, &from, out);
}

void DeviceGetTextureInfo(const PropertySheet* sheet, int32_t id, int32_t& dimension, int32_t& texGen)
{
    SheetOrEmpty(sheet).GetTextureInfoProp(id, dimension, texGen);
}

int32_t DeviceGetComputeBuffer(const PropertySheet* sheet, int32_t id, int32_t& source)
{
    return *SheetOrEmpty(sheet).GetComputeBufferProp(id, source);
}

const ShaderValueLookups kDeviceLookups = {&DeviceGetFloat,       &DeviceGetVector,      &DeviceGetArray,
                                           &DevicePrepareTexture, &DeviceGetTextureInfo, &DeviceGetComputeBuffer};

// A recorded display list replays values that were defaults when it was recorded from wherever
// they live now (the global sheet or the built-ins).
const void* ResolveDisplayListProperty(int32_t id, int32_t kind)
{
    const PropertySheet& empty = GetEmptySheet();
    int32_t source = kValueSourceDefault;
    const void* value = nullptr;
    switch (kind)
    {
    case kPatchScalar: value = empty.GetValueProp(id, source); break;
    case kPatchVector: value = empty.GetVectorValueProp(id, source); break;
    case kPatchMatrix:
    {
        int32_t count = 0;
        value = empty.GetArrayValueProp(id, 16, count, source);
        if (count < 16)
            return nullptr;
        break;
    }
    default: return nullptr;
    }
    return source == kValueSourceGlobal || source == kValueSourceBuiltin ? value : nullptr;
}
} // namespace

void InitializeShaderLang()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    SetGlobalMaximumShaderLOD(INT_MAX);
    GetGlobalPropertySheet();
    GetDefaultTexEnv(0);
}

void CleanupShaderLang()
{
    s_Initialized = false;
    CurrentShaderName.clear();
    CurrentShaderName.shrink_to_fit();
    if (s_GlobalSheet != nullptr)
    {
        s_GlobalSheet->Release();
        s_GlobalSheet = nullptr;
    }
    if (s_DefaultTexEnvs != nullptr)
    {
        for (int i = kTexDimCount - 1; i >= 0; --i)
            s_DefaultTexEnvs->slots[i].Unregister();
        KAVRA_DELETE(s_DefaultTexEnvs, kMemShader);
    }
}

PropertySheet& GetGlobalPropertySheet()
{
    if (s_GlobalSheet == nullptr)
        s_GlobalSheet = PropertySheet::Create();
    return *s_GlobalSheet;
}

TexEnv& GetDefaultTexEnv(int32_t dimension)
{
    if (s_DefaultTexEnvs == nullptr)
        s_DefaultTexEnvs = KAVRA_NEW(DefaultTexEnvs, kMemShader)();
    if (dimension < 0 || dimension >= kTexDimCount)
        dimension = kTexDimAny;
    return s_DefaultTexEnvs->slots[dimension];
}

TexEnv* GetBuiltinTexEnv(uint32_t index)
{
    if (index >= (uint32_t)kBuiltinTexEnvParamCount)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    BuiltinTexEnvs* table = static_cast<BuiltinTexEnvs*>(device.GetBuiltinTextureSlots());
    if (table == nullptr)
    {
        table = KAVRA_NEW(BuiltinTexEnvs, kMemShader)();
        device.SetBuiltinTextureSlots(table, &DestroyBuiltinTexEnvs);
    }
    return &table->slots[index];
}

Vector4f* GetBuiltinVector(uint32_t index)
{
    if (index >= (uint32_t)kBuiltinVectorCount)
        return nullptr;
    return &GetGfxDevice().GetBuiltinParamValues().vectors[index];
}

void InstallDeviceValueLookups()
{
    SetShaderValueLookups(&kDeviceLookups);
    SetDisplayListPropertyResolver(&ResolveDisplayListProperty);
}
} // namespace ShaderLang
