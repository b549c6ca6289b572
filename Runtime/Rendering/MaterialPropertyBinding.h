#pragma once
// Lets animation curves drive a renderer's material properties ("material._Color.a",
// "material._Glossiness"). Values go into the renderer's own property block, never into the
// shared materials, so renderers animate independently.
#include <cstdint>
#include <string>

#include "Runtime/Objects/IAnimationBinding.h"

class MaterialPropertyBinding : public IAnimationBinding
{
public:
    // The custom binding type it is registered under, for renderers.
    enum { kCustomType = 22 };

    // Attribute word: bits 0-27 property key, 28-29 component, 30-31 kind.
    enum Kind : uint32_t
    {
        kVectorComponent = 0,
        kColorComponent = 1,
        kFloat = 2,
    };
    static constexpr uint32_t kKeyMask = 0x0FFFFFFFu;
    static uint32_t MakeAttribute(Kind kind, uint32_t component, uint32_t key)
    {
        return ((uint32_t)kind << 30) | ((component & 3u) << 28) | (key & kKeyMask);
    }
    static Kind GetKind(uint32_t attribute) { return (Kind)(attribute >> 30); }
    static uint32_t GetComponent(uint32_t attribute) { return (attribute >> 28) & 3u; }
    static uint32_t GetKey(uint32_t attribute) { return attribute & kKeyMask; }

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const override {}
    int32_t GetPPtrValue(const BoundCurve& bind) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, uint32_t& boundAttribute) const override;
};

// Lets object-reference curves swap a renderer's materials ("m_Materials.Array.data[2]"); the bound
// word is the slot index, and slots outside the renderer's list read null and ignore writes.
class MaterialSlotBinding : public IAnimationBinding
{
public:
    enum { kCustomType = 21 };

    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bind) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    // Answers the value class, Material.
    int32_t BindValue(Object& target, const GenericBinding& binding, uint32_t& boundAttribute) const override;
};

// The renderer module's start-up and shutdown: both bindings registered for class 25.
void InitializeMaterialPropertyAnimationBinding();
void CleanupMaterialPropertyAnimationBinding();
