/*
 * Owns the shared fallbacks of shader values, namely the global sheet and the default texture
 * slots, and gives the device its functions for reading values. A Device lookup first tries the
 * property block set for the current thread, then the sheet given, with an empty sheet standing in
 * for null. InstallDeviceValueLookups hands these functions and the display list resolver to the
 * device layer. ScopedPropertyBlockOverlay sets the block for the length of a scope. The global
 * objects are created on first use and dropped by CleanupShaderLang.
 */
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"

#include <climits>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/MaterialPropertyRecord.h"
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
// One slot for each texture dimension, each built with its own index, so GetDefaultTexEnv can
// index by dimension.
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

// Given to the device together with the table, which the device holds only as a void pointer; the
// cast restores the type so that the slots' destructors run.
void DestroyBuiltinTexEnvs(void* slots)
{
    BuiltinTexEnvs* table = static_cast<BuiltinTexEnvs*>(slots);
    KAVRA_DELETE(table, kMemShader);
}

// What a null sheet reads as: nothing of its own.
const PropertySheet& GetEmptySheet()
{
    // Made once and kept. Having no values of its own, it sends a lookup on to the global sheet,
    // the built-ins or the defaults.
    static const PropertySheet* empty = KAVRA_NEW(PropertySheet, kMemShader)();
    return *empty;
}

const PropertySheet& SheetOrEmpty(const PropertySheet* sheet)
{
    return sheet != nullptr ? *sheet : GetEmptySheet();
}

// ---- a draw's property block, read first

thread_local const PropertyBlockOverlay* s_BlockOverlay = nullptr;
// A block value of fewer than four floats read as a vector: the rest are zeros.
thread_local float s_BlockVector[4];

const MaterialPropertyRecord* FindBlockValue(int32_t id)
{
    return s_BlockOverlay != nullptr && id != -1 ? s_BlockOverlay->Find(id, false) : nullptr;
}

// The values are floats, but a texture's entry holds the bits of its ID, so they are copied rather
// than converted. Call it only while an overlay is set.
TextureID BlockTextureOf(const MaterialPropertyRecord& r)
{
    TextureID texture = 0;
    memcpy(&texture, &s_BlockOverlay->values[r.offset], sizeof(texture));
    return texture;
}

// The block's texture of the name when it has one of the wanted dimension (5: any).
const MaterialPropertyRecord* FindBlockTexture(int32_t id, int32_t dimension)
{
    if (s_BlockOverlay == nullptr || id == -1)
        return nullptr;
    const MaterialPropertyRecord* r = s_BlockOverlay->Find(id, true);
    // A zero texture or one of another dimension counts as absent, so the caller goes on to the
    // sheet.
    if (r == nullptr || BlockTextureOf(*r) == 0 || (dimension != kTexDimAny && r->texDim != dimension))
        return nullptr;
    return r;
}

// The slot that gives a block texture its coordinates: the sheet's, else the global sheet's.
const TexEnv* CoordinateSlotOf(const PropertySheet& sheet, int32_t id)
{
    if (const TexEnv* slot = sheet.FindTexEnv(id))
        return slot;
    // The global sheet is not searched a second time when it is the sheet already asked.
    return &sheet != s_GlobalSheet && s_GlobalSheet != nullptr ? s_GlobalSheet->FindTexEnv(id) : nullptr;
}

// ---- the device's way in

const float* DeviceGetFloat(const PropertySheet* sheet, int32_t id, int32_t& source)
{
    // A block value is reported as coming from the sheet, so the device does not take it for a
    // default. The pointer leads into the block's own values.
    if (const MaterialPropertyRecord* r = FindBlockValue(id))
    {
        source = kValueSourceSheet;
        return &s_BlockOverlay->values[r->offset];
    }
    return SheetOrEmpty(sheet).GetValueProp(id, source);
}

const float* DeviceGetVector(const PropertySheet* sheet, int32_t id, int32_t& source)
{
    if (const MaterialPropertyRecord* r = FindBlockValue(id))
    {
        source = kValueSourceSheet;
        const float* values = &s_BlockOverlay->values[r->offset];
        // Four columns can be returned in place. A value (1, 2) is widened to (1, 2, 0, 0) in the
        // thread's buffer, which the next such read on this thread overwrites.
        if (r->cols == 4)
            return values;
        for (int i = 0; i < 4; ++i)
            s_BlockVector[i] = i < r->cols ? values[i] : 0.0f;
        return s_BlockVector;
    }
    return &SheetOrEmpty(sheet).GetVectorValueProp(id, source)->x;
}

const float* DeviceGetArray(const PropertySheet* sheet, int32_t id, int32_t wanted, int32_t& count, int32_t& source)
{
    if (const MaterialPropertyRecord* r = FindBlockValue(id))
    {
        // The same rule as a sheet's arrays: taken when it holds what is wanted.
        const int32_t held = (int32_t)MaterialPropertyValueCount(*r);
        // Up to 16 floats must be there in full: with 16 wanted and 4 held, the sheet is asked
        // instead. Above 16 a shorter array is accepted, so 32 wanted and 16 held gives a count of
        // 16.
        if (wanted > 16 || held >= wanted)
        {
            source = kValueSourceSheet;
            count = held < wanted ? held : wanted;
            return &s_BlockOverlay->values[r->offset];
        }
    }
    return SheetOrEmpty(sheet).GetArrayValueProp(id, wanted, count, source);
}

void DevicePrepareTexture(const PropertySheet* sheet, int32_t id, int32_t dimension, int32_t unit, TexEnvBinding& out,
                          int32_t& source)
{
    const PropertySheet& from = SheetOrEmpty(sheet);
    if (const MaterialPropertyRecord* r = FindBlockTexture(id, dimension))
    {
        // The block names the texture only: scale, offset and coordinate generation stay the
        // material's, as a program's do (its "_ST" vector is the material's).
        source = kValueSourceSheet;
        out = TexEnvBinding();
        out.textureID = BlockTextureOf(*r);
        out.textureUnit = (uint32_t)unit;
        const TexEnv* slot = CoordinateSlotOf(from, id);
        const int32_t texGen = slot != nullptr ? slot->GetTexGen() : 0;
        bool identity = true;
        // A slot has either its own matrix or one named by a property. Without any slot, the
        // binding keeps its initial matrix and is marked as identity.
        if (slot != nullptr && slot->GetMatrixProperty() == -1)
        {
            memcpy(out.matrix, slot->GetOwnMatrix(), sizeof(out.matrix));
            identity = slot->IsIdentity();
        }
        else if (slot != nullptr)
        {
            int32_t count = 0, matrixSource = 0;
            // Read through DeviceGetArray, so the block can supply this matrix too. At most 16
            // floats are copied, and the result is not tested for identity.
            const float* values = DeviceGetArray(&from, slot->GetMatrixProperty(), 16, count, matrixSource);
            memcpy(out.matrix, values, (size_t)(count < 16 ? count : 16) * sizeof(float));
            identity = false;
        }
        // Bits 0 to 3 hold the dimension, bits 4 to 7 the coordinate generation and bit 8 the
        // identity mark: dimension 2 with generation 3 gives 0x32, or 0x132 with an identity
        // matrix.
        out.flags = (uint16_t)((r->texDim & 15) | ((texGen & 15) << 4) | (identity ? 0x100 : 0));
        return;
    }
    from.GetTexEnvProp(id, dimension, source)->PrepareBindingWithMatrix(unit, -1, &from, out);
}

// Picks block or sheet as DevicePrepareTexture does, but accepts a block texture of any dimension,
// since the dimension is what is being asked.
void DeviceGetTextureInfo(const PropertySheet* sheet, int32_t id, int32_t& dimension, int32_t& texGen)
{
    if (const MaterialPropertyRecord* r = FindBlockTexture(id, kTexDimAny))
    {
        const TexEnv* slot = CoordinateSlotOf(SheetOrEmpty(sheet), id);
        dimension = r->texDim;
        texGen = slot != nullptr ? slot->GetTexGen() : 0;
        return;
    }
    SheetOrEmpty(sheet).GetTextureInfoProp(id, dimension, texGen);
}

// The property block is not consulted for compute buffers.
int32_t DeviceGetComputeBuffer(const PropertySheet* sheet, int32_t id, int32_t& source)
{
    return *SheetOrEmpty(sheet).GetComputeBufferProp(id, source);
}

// The functions must stand in the order of the members of ShaderValueLookups. The table is static
// because the device layer is given its address.
const ShaderValueLookups kDeviceLookups = {&DeviceGetFloat,       &DeviceGetVector,      &DeviceGetArray,
                                           &DevicePrepareTexture, &DeviceGetTextureInfo, &DeviceGetComputeBuffer};

// A recorded display list replays values that were defaults when it was recorded from wherever
// they live now (the global sheet or the built-ins).
const void* ResolveDisplayListProperty(int32_t id, int32_t kind)
{
    // Looking up in the empty sheet leaves out any material's own values.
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
        // A matrix needs all 16 floats, so a shorter array counts as not found.
        if (count < 16)
            return nullptr;
        break;
    }
    default: return nullptr;
    }
    // A plain default gives null, as an unknown kind does; only values living in the global sheet
    // or the built-ins are handed out.
    return source == kValueSourceGlobal || source == kValueSourceBuiltin ? value : nullptr;
}
} // namespace

// Repeated calls do nothing until CleanupShaderLang resets the flag. The two getters are called
// for their side effect of creating the objects.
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
        // Released rather than deleted, and the pointer is cleared so that the next
        // GetGlobalPropertySheet call makes a new sheet.
        s_GlobalSheet->Release();
        s_GlobalSheet = nullptr;
    }
    if (s_DefaultTexEnvs != nullptr)
    {
        // The slots are unregistered while the table still exists, the last one first.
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
    // An unknown dimension falls back to the slot for any dimension, so the index stays within the
    // array.
    if (dimension < 0 || dimension >= kTexDimCount)
        dimension = kTexDimAny;
    return s_DefaultTexEnvs->slots[dimension];
}

TexEnv* GetBuiltinTexEnv(uint32_t index)
{
    if (index >= (uint32_t)kBuiltinTexEnvParamCount)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // The table belongs to the device and is made on the first request; the destroy function goes
    // along with it so the device can free it.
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
    // Points at the device's live values, so a write through it changes what later reads see.
    return &GetGfxDevice().GetBuiltinParamValues().vectors[index];
}

void InstallDeviceValueLookups()
{
    SetShaderValueLookups(&kDeviceLookups);
    SetDisplayListPropertyResolver(&ResolveDisplayListProperty);
}

// The scan does not stop at a match, so the last usable record of a name wins. A record with a bad
// shape or range is passed over and an earlier good one stands. A texture and a plain value may
// share a name, as texDim tells them apart.
const MaterialPropertyRecord* PropertyBlockOverlay::Find(int32_t id, bool texture) const
{
    const MaterialPropertyRecord* found = nullptr;
    for (uint32_t i = 0; i < recordCount; ++i)
    {
        const MaterialPropertyRecord& r = records[i];
        if (r.nameIndex != id || (r.texDim != 0) != texture)
            continue;
        // Plain values may be one row of 1 to 4 columns or a 4 by 4 matrix; a texture is a single
        // value. Arrays are not accepted.
        const bool shaped = r.arraySize == 1 && r.cols >= 1 && r.cols <= 4 &&
                            (texture ? r.rows == 1 && r.cols == 1 : r.rows == 1 || (r.rows == 4 && r.cols == 4));
        // The sign is tested before the cast, and the sum is made in 64 bits so that it cannot
        // wrap: 16 values at offset 8 need a valueCount of at least 24.
        if (shaped && r.offset >= 0 && (uint64_t)r.offset + MaterialPropertyValueCount(r) <= valueCount)
            found = &r;
    }
    return found;
}

// Only the address is kept, so the overlay must outlive this scope. It applies to the constructing
// thread alone.
ScopedPropertyBlockOverlay::ScopedPropertyBlockOverlay(const PropertyBlockOverlay& overlay)
    : m_Previous(s_BlockOverlay)
{
    s_BlockOverlay = &overlay;
}

ScopedPropertyBlockOverlay::~ScopedPropertyBlockOverlay()
{
    // Putting back the previous overlay lets scopes nest, provided they end in reverse order and
    // on the thread that opened them.
    s_BlockOverlay = m_Previous;
}
} // namespace ShaderLang
