/*
 * Lets animation curves drive a renderer's materials through two bindings, one swapping the
 * material in a slot and one changing single values of a property. GenerateBinding parses a
 * curve's path into one integer, BindValue turns that into the form used at run time, and the
 * getters and setters decode it from the bound curve on each access. Property values are written
 * to the renderer's own property block, while slot changes go to its material list. Both bindings
 * are registered for the renderer class and share one set-up and one clean-up.
 */
#include "Runtime/Rendering/MaterialPropertyBinding.h"

#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
const char kMaterialPrefix[] = "material.";
// The terminating zero is left out, so "material." counts as 9 characters.
const size_t kMaterialPrefixLength = sizeof(kMaterialPrefix) - 1;

// r/x -> 0, g/y -> 1, b/z -> 2, a/w -> 3; -1 for anything else.
int32_t ComponentFromLetter(char c, bool& isColor)
{
    // isColor is left untouched for an unknown letter, so callers must check for -1 before reading
    // it.
    switch (c)
    {
        case 'r': isColor = true; return 0;
        case 'g': isColor = true; return 1;
        case 'b': isColor = true; return 2;
        case 'a': isColor = true; return 3;
        case 'x': isColor = false; return 0;
        case 'y': isColor = false; return 1;
        case 'z': isColor = false; return 2;
        case 'w': isColor = false; return 3;
        default: return -1;
    }
}

// The class check is what makes the downcast valid. Callers treat null as nothing to do, or as a
// value of 0.
Renderer* TargetRenderer(const BoundCurve& bind)
{
    Object* target = bind.targetObject;
    if (target == nullptr || !Object::IsDerivedFromClassID(target->GetClassID(), ClassID_Renderer))
        return nullptr;
    return static_cast<Renderer*>(target);
}

// Doubles as the flag that both bindings are registered.
MaterialPropertyBinding* s_Binding = nullptr;
MaterialSlotBinding* s_SlotBinding = nullptr;

const char kSlotPrefix[] = "m_Materials.Array.data[";
}

// Accepts paths such as "m_Materials.Array.data[12]" and stores the slot number, here 12. The
// binding is written at the very end, so a refused path leaves it unchanged.
bool MaterialSlotBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const
{
    if (attribute.empty() || attribute.find('[') == std::string::npos || attribute.find(']') == std::string::npos)
        return false;
    if (attribute.compare(0, sizeof(kSlotPrefix) - 1, kSlotPrefix) != 0)
        return false;
    // Digits up to the closing bracket; anything else (a sign, an overflow) is not a slot.
    const size_t start = sizeof(kSlotPrefix) - 1;
    // Nine digits at most: 999999999 still fits in 32 bits, so the sum below cannot wrap. Empty
    // brackets are refused too.
    const size_t close = attribute.find(']', start);
    if (close == std::string::npos || close == start || close - start > 9)
        return false;
    uint32_t index = 0;
    for (size_t i = start; i < close; ++i)
    {
        if (attribute[i] < '0' || attribute[i] > '9')
            return false;
        // Each digit shifts the earlier ones up a decimal place: for "12" the index goes 0, 1, 12.
        index = index * 10 + (uint32_t)(attribute[i] - '0');
    }
    // Slots hold object references, so a float curve on a well-formed slot path is refused.
    if (!isPPtrCurve)
        return false;
    binding.attribute = index;
    return true;
}

int32_t MaterialSlotBinding::BindValue(Object&, const GenericBinding& binding, uint32_t& boundAttribute) const
{
    // A slot number needs no lookup, so it passes through as it is; the returned class tells which
    // type of object the curve holds.
    boundAttribute = binding.attribute;
    return ClassID_Material;
}

int32_t MaterialSlotBinding::GetPPtrValue(const BoundCurve& bind) const
{
    Renderer* renderer = TargetRenderer(bind);
    // Checked on each access and not once at binding, because the renderer's material count can
    // change in between. The unsigned comparison covers every slot value.
    if (renderer == nullptr || bind.attribute >= (uint32_t)renderer->GetMaterialCount())
        return 0;
    return renderer->GetMaterial((int32_t)bind.attribute).GetInstanceID();
}

void MaterialSlotBinding::SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const
{
    Renderer* renderer = TargetRenderer(bind);
    if (renderer == nullptr || bind.attribute >= (uint32_t)renderer->GetMaterialCount())
        return;
    renderer->SetMaterial(PPtr<Material>(instanceID), (int32_t)bind.attribute);
}

// "material._Shininess" becomes a float keyed by the hash of "_Shininess". "material._Color.g"
// becomes colour component 1 keyed by the hash of "_Color".
bool MaterialPropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const
{
    if (isPPtrCurve)
        return false;
    if (attribute.compare(0, kMaterialPrefixLength, kMaterialPrefix) != 0)
        return false;
    const std::string rest = attribute.substr(kMaterialPrefixLength);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
    {
        binding.attribute = MakeAttribute(kFloat, 0, GetFastPropertyNameHash(rest.c_str()));
        return true;
    }
    // Exactly one character must follow the first dot. In "_Color.g" the dot is at 6 and the
    // length is 8, so it passes; "_Color.rg" and "_Color." do not. This also keeps the read of the
    // letter in range.
    if (dot + 2 != rest.size())
        return false;
    bool isColor = false;
    const int32_t component = ComponentFromLetter(rest[dot + 1], isColor);
    if (component < 0)
        return false;
    // The hash leaves out the component letter, so the curves of one property share a key and
    // differ in their component. The letter set, rgba or xyzw, picks the kind.
    binding.attribute = MakeAttribute(isColor ? kColorComponent : kVectorComponent, (uint32_t)component,
                                      GetFastPropertyNameHash(rest.substr(0, dot).c_str()));
    return true;
}

int32_t MaterialPropertyBinding::BindValue(Object& target, const GenericBinding& binding, uint32_t& boundAttribute) const
{
    // Hashes are not reversible: only names interned by now can be found. The bound word has room
    // for ordinary IDs only; the device's built-in values are not animated per renderer.
    int32_t id = FindFastPropertyNameByHash(GetKey(binding.attribute));
    if (id != -1 && (uint32_t)id > kKeyMask)
        id = -1;
    // Kind and component bits are kept and the key bits are swapped from the hash to the property
    // ID. As those bits were just cleared, adding works like a bitwise or. An ID of -1 sets all
    // the key bits.
    boundAttribute = (binding.attribute & ~kKeyMask) + ((uint32_t)id & kKeyMask);
    return ParamFloat;
}

float MaterialPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    Renderer* renderer = TargetRenderer(bind);
    if (renderer == nullptr)
        return 0.0f;
    FastPropertyName name;
    // The key is a property ID here, no longer a hash, so the attribute must have been through
    // BindValue.
    name.index = (int32_t)GetKey(bind.attribute);
    const Kind kind = GetKind(bind.attribute);
    const uint32_t component = GetComponent(bind.attribute);
    // Relies on kFloat being the highest of the three kinds, or the component branches below could
    // not be reached.
    if (kind > kFloat)
        return 0.0f;

    // The renderer's own block is asked first, since its values override the materials; a property
    // missing there falls through to them.
    if (const MaterialPropertyBlock* block = renderer->GetCustomProperties())
    {
        if (kind == kFloat)
        {
            if (const float* value = block->FindFloat(name))
                return *value;
        }
        else if (kind == kVectorComponent)
        {
            if (const Vector4f* value = block->FindVector(name))
                return (*value)[(int)component];
        }
        else if (kind == kColorComponent)
        {
            ColorRGBAf color;
            if (block->GetColor(name, color))
                return color.GetPtr()[component];
        }
    }

    const int32_t count = renderer->GetMaterialCount();
    // The first material that has the property answers. Empty slots are skipped, and later
    // materials are not asked even if their values differ.
    for (int32_t i = 0; i < count; ++i)
    {
        Material* material = renderer->GetMaterial(i);
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (kind == kFloat)
            return material->GetFloat(name);
        return material->GetColor(name).GetPtr()[component];
    }
    return 0.0f;
}

void MaterialPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Renderer* renderer = TargetRenderer(bind);
    if (renderer == nullptr)
        return;
    FastPropertyName name;
    name.index = (int32_t)GetKey(bind.attribute);
    const Kind kind = GetKind(bind.attribute);
    const uint32_t component = GetComponent(bind.attribute);
    // Created if the renderer has none yet. Writing here leaves the material itself alone, so
    // other renderers sharing it keep their look.
    MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();

    if (kind == kFloat)
        block.ReplaceFloat(name, value);
    else if (kind == kVectorComponent)
        block.ReplaceFloatComponent(name, value, 4, (int32_t)component);
    else if (kind == kColorComponent)
    {
        // Colours are stored as the shader reads them: red, green and blue linear when rendering in
        // linear space; alpha is linear already.
        if (component < 3)
            block.ReplaceColorComponent(name, value, 4, (int32_t)component);
        else
            block.ReplaceFloatComponent(name, value, 4, (int32_t)component);
    }
    // Recomputed after each write, so the hash keeps matching the block's changed contents.
    renderer->ComputeCustomPropertiesHash();
}

void InitializeMaterialPropertyAnimationBinding()
{
    if (s_Binding != nullptr)
        return;
    s_SlotBinding = KAVRA_NEW(MaterialSlotBinding, kMemAnimation)();
    AnimationBindingTable::RegisterCustomBinding(ClassID_Renderer, MaterialSlotBinding::kCustomType, s_SlotBinding);
    // Assigned last, so a non-null pointer means the slot binding exists as well.
    s_Binding = KAVRA_NEW(MaterialPropertyBinding, kMemAnimation)();
    AnimationBindingTable::RegisterCustomBinding(ClassID_Renderer, MaterialPropertyBinding::kCustomType, s_Binding);
}

void CleanupMaterialPropertyAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    // The table entry is cleared before the object is deleted, so the table holds no pointer to
    // freed memory; the slot binding follows the same order.
    AnimationBindingTable::RegisterCustomBinding(ClassID_Renderer, MaterialPropertyBinding::kCustomType, nullptr);
    KAVRA_DELETE(s_Binding, kMemAnimation);
    AnimationBindingTable::RegisterCustomBinding(ClassID_Renderer, MaterialSlotBinding::kCustomType, nullptr);
    KAVRA_DELETE(s_SlotBinding, kMemAnimation);
}
