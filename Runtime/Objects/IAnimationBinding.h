#pragma once
// A custom binding: resolves curve attributes that no plain field offset can reach. Animation
// binds through GenerateBinding and BindValue, then samples through the value operations.
#include <cstdint>
#include <string>

class Object;
struct BoundCurve;
struct GenericBinding;

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}

    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bind) const = 0;
    // Parses an attribute text into binding.attribute; false leaves the curve unbound.
    virtual bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const = 0;
    // Resolves the binding against a live target; returns the value type and the bound word.
    virtual int32_t BindValue(Object& target, const GenericBinding& binding, uint32_t& boundAttribute) const = 0;
    // Editor-facing names; the player has none to give.
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const
    {
        return std::string();
    }
    virtual std::string CurveAttributeToSerializedPath(const GenericBinding& binding) const { return std::string(); }
};
