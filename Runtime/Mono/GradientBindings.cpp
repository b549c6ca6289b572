// KavraEngine.Gradient: a managed class that owns a native record through its first field. The
// constructor makes the record; the finalizer (on the runtime's finalizer thread) clears the field
// and hands the record to the main thread to free.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// The managed key elements have the native keys' layouts.
static_assert(sizeof(GradientColorKey) == 5 * sizeof(float), "GradientColorKey: r, g, b, a, time");
static_assert(sizeof(GradientAlphaKey) == 2 * sizeof(float), "GradientAlphaKey: alpha, time");

// The element class of the exchanged arrays: the common class, else the engine assembly's own (the
// common classes are filled after each assembly load).
MonoClass* GetEngineValueClass(MonoClass* common, const char* name)
{
    if (common != nullptr)
        return common;
    MonoImage* image = GetEngineAssemblyImage();
    return image != nullptr ? mono_class_from_name(image, "KavraEngine", name) : nullptr;
}

// An array from a script: its real length, and whether its elements have the expected size (the
// managed signature fixes the type, so a mismatch means a changed layout).
bool GetValueArray(MonoArray* array, int32_t elementSize, int32_t& length)
{
    length = 0;
    if (array == nullptr)
        return false;
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    if (arrayClass == nullptr || mono_array_element_size(arrayClass) != elementSize)
        return false;
    length = GetScriptingArrayLength(array);
    return length >= 0;
}

// --- Gradient ---

void DestroyGradient(void* record)
{
    Gradient* gradient = static_cast<Gradient*>(record);
    KAVRA_DELETE(gradient, kMemMono);
}

Gradient* GetGradient(MonoObject* self)
{
    return static_cast<Gradient*>(GetScriptRecordPointer(self));
}

// The copy of a colour-key array, or false (with the error logged) for a null or too long one.
bool ReadColorKeys(MonoArray* array, GradientColorKey (&keys)[Gradient::kMaxNumKeys], int& count)
{
    int32_t length = 0;
    if (!GetValueArray(array, (int32_t)sizeof(GradientColorKey), length))
    {
        ErrorString("SetKeys: Invalid input ColorKey array");
        return false;
    }
    if (length > Gradient::kMaxNumKeys)
    {
        ErrorStringFormat("Max number of color keys is %d (given %d)", Gradient::kMaxNumKeys, (int)length);
        return false;
    }
    std::memcpy(keys, GetScriptingArrayStart(array), sizeof(GradientColorKey) * (size_t)length);
    count = length;
    return true;
}

bool ReadAlphaKeys(MonoArray* array, GradientAlphaKey (&keys)[Gradient::kMaxNumKeys], int& count)
{
    int32_t length = 0;
    if (!GetValueArray(array, (int32_t)sizeof(GradientAlphaKey), length))
    {
        ErrorString("SetKeys: Invalid input AlphaKey array");
        return false;
    }
    if (length > Gradient::kMaxNumKeys)
    {
        ErrorStringFormat("Max number of alpha keys is %d (given %d)", Gradient::kMaxNumKeys, (int)length);
        return false;
    }
    std::memcpy(keys, GetScriptingArrayStart(array), sizeof(GradientAlphaKey) * (size_t)length);
    count = length;
    return true;
}

// A null object, or one whose record is gone: NullReferenceException with an empty message.
[[noreturn]] void RaiseNoRecord()
{
    RaiseNullExceptionFormatted("%s", "");
}

void Gradient_CUSTOM_Init(MonoObject* self)
{
    if (self == nullptr)
        return;
    // A second constructor run (reflection) must not leak the first record.
    if (GetScriptRecordPointer(self) != nullptr)
        return;
    SetScriptRecordPointer(self, KAVRA_NEW(Gradient, kMemMono)());
}

void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    void* record = GetScriptRecordPointer(self);
    if (record == nullptr)
        return;
    // Cleared first: a second clean-up (or a late call) finds nothing instead of freed memory.
    SetScriptRecordPointer(self, nullptr);
    ReleaseOnMainThread(&DestroyGradient, record);
}

ColorRGBAf Gradient_CUSTOM_Evaluate(MonoObject* self, float time)
{
    const Gradient* gradient = GetGradient(self);
    if (gradient == nullptr)
        RaiseNoRecord();
    // NaN counts as 0; the gradient's own conversion to 16-bit time then stays defined.
    const float t = !(time > 0.0f) ? 0.0f : (time > 1.0f ? 1.0f : time);
    const ColorRGBA32 c = gradient->Evaluate(t);
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

MonoArray* Gradient_Get_Custom_PropColorKeys(MonoObject* self)
{
    const Gradient* gradient = GetGradient(self);
    if (gradient == nullptr)
        RaiseNoRecord();
    int count = gradient->GetNumColorKeys();
    if (count > Gradient::kMaxNumKeys)
        count = Gradient::kMaxNumKeys;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoArray* array =
        CreateScriptingArray(GetEngineValueClass(common ? common->gradientColorKey : nullptr, "GradientColorKey"), count);
    if (array == nullptr)
        return nullptr;
    GradientColorKey* keys = GetScriptingArrayElements<GradientColorKey>(array);
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBA32& key = gradient->GetKey(i);
        keys[i].color = ColorRGBAf(key.r / 255.0f, key.g / 255.0f, key.b / 255.0f, 1.0f);
        keys[i].time = gradient->GetColorTime(i) / 65535.0f;
    }
    return array;
}

void Gradient_Set_Custom_PropColorKeys(MonoObject* self, MonoArray* value)
{
    GradientColorKey keys[Gradient::kMaxNumKeys];
    int count = 0;
    if (!ReadColorKeys(value, keys, count))
        return;
    Gradient* gradient = GetGradient(self);
    if (gradient == nullptr)
        RaiseNoRecord();
    gradient->SetColorKeys(keys, count);
}

MonoArray* Gradient_Get_Custom_PropAlphaKeys(MonoObject* self)
{
    const Gradient* gradient = GetGradient(self);
    if (gradient == nullptr)
        RaiseNoRecord();
    int count = gradient->GetNumAlphaKeys();
    if (count > Gradient::kMaxNumKeys)
        count = Gradient::kMaxNumKeys;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoArray* array =
        CreateScriptingArray(GetEngineValueClass(common ? common->gradientAlphaKey : nullptr, "GradientAlphaKey"), count);
    if (array == nullptr)
        return nullptr;
    GradientAlphaKey* keys = GetScriptingArrayElements<GradientAlphaKey>(array);
    for (int i = 0; i < count; ++i)
    {
        keys[i].alpha = gradient->GetKey(i).a / 255.0f;
        keys[i].time = gradient->GetAlphaTime(i) / 65535.0f;
    }
    return array;
}

void Gradient_Set_Custom_PropAlphaKeys(MonoObject* self, MonoArray* value)
{
    GradientAlphaKey keys[Gradient::kMaxNumKeys];
    int count = 0;
    if (!ReadAlphaKeys(value, keys, count))
        return;
    Gradient* gradient = GetGradient(self);
    if (gradient == nullptr)
        RaiseNoRecord();
    gradient->SetAlphaKeys(keys, count);
}

void Gradient_CUSTOM_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    GradientColorKey colors[Gradient::kMaxNumKeys];
    GradientAlphaKey alphas[Gradient::kMaxNumKeys];
    int colorCount = 0;
    int alphaCount = 0;
    if (!ReadColorKeys(colorKeys, colors, colorCount))
        return;
    if (!ReadAlphaKeys(alphaKeys, alphas, alphaCount))
        return;
    Gradient* gradient = GetGradient(self);
    if (gradient == nullptr)
        RaiseNoRecord();
    gradient->SetKeys(colors, colorCount, alphas, alphaCount);
}

const InternalCallEntry kGradientBindings[] = {
    {"KavraEngine.Gradient::Init", (const void*)&Gradient_CUSTOM_Init},
    {"KavraEngine.Gradient::Cleanup", (const void*)&Gradient_CUSTOM_Cleanup},
    {"KavraEngine.Gradient::Evaluate", (const void*)&Gradient_CUSTOM_Evaluate},
    {"KavraEngine.Gradient::get_colorKeys", (const void*)&Gradient_Get_Custom_PropColorKeys},
    {"KavraEngine.Gradient::set_colorKeys", (const void*)&Gradient_Set_Custom_PropColorKeys},
    {"KavraEngine.Gradient::get_alphaKeys", (const void*)&Gradient_Get_Custom_PropAlphaKeys},
    {"KavraEngine.Gradient::set_alphaKeys", (const void*)&Gradient_Set_Custom_PropAlphaKeys},
    {"KavraEngine.Gradient::SetKeys", (const void*)&Gradient_CUSTOM_SetKeys},
};
static_assert(sizeof(kGradientBindings) / sizeof(kGradientBindings[0]) == 8, "the gradient binds 8 calls");

} // namespace

void RegisterGradientBindings()
{
    RegisterInternalCallTable(kGradientBindings, int(sizeof(kGradientBindings) / sizeof(kGradientBindings[0])));
}
