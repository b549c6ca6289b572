#pragma once
// The asset that says how surfaces rub and bounce. Each material owns one kit material in the
// dynamics scene; colliders give its index to their shapes.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/NamedObject.h"

class NxMaterial;
struct NxMaterialDesc;

class PhysicMaterial : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    KAVRA_DECLARE_SERIALIZE(PhysicMaterial)

public:
    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~PhysicMaterial() override;

    static void InitializeClass();
    bool UnloadRuntimeData() override;
    void PostLoad(int32_t mode) override;
    void Reset() override;

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value);
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return m_StaticFriction2; }
    void SetStaticFriction2(float value);
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(float x, float y, float z);
    // Script codes: 0 average, 1 multiply, 2 minimum, 3 maximum.
    int32_t GetFrictionCombine() const;
    void SetFrictionCombine(int32_t scriptCode);
    int32_t GetBounceCombine() const;
    void SetBounceCombine(int32_t scriptCode);

    // -1 until the kit material exists.
    int32_t GetMaterialIndex() const { return m_MaterialIndex; }
    NxMaterial* GetKitMaterial() const { return m_KitMaterial; }
    // The kit description built from the stored values.
    void BuildDescription(NxMaterialDesc& desc) const;
    // Scene rebuilds: the manager detaches and re-attaches the kit material.
    void SetKitMaterial(NxMaterial* material);
    // Copies this material into kit material 0 when it is the manager's default.
    void RefreshDefaultMaterial();

    // The material that belongs to owner: material itself when it was made for owner, else a new
    // copy of it named "<name> (Instance)" (or "Default (Instance)" with the defaults for none).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, Object* owner);
    // The instance ID of the object this material was instantiated for; 0 for a shared material.
    int32_t GetOwner() const { return m_Owner; }

    // Swaps codes 1 and 2; 3 stays; anything else is 0. The same both ways.
    static int32_t ConvertCombineMode(int32_t code);

private:
    void ApplyAnisotropy();
    bool CheckNotNegative(float& value, const char* field);

    Vector3f m_FrictionDirection2 = Vector3f::zero;
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    float m_DynamicFriction = 0.4f;
    float m_StaticFriction = 0.4f;
    float m_Bounciness = 0.0f;
    float m_DynamicFriction2 = 0.0f;
    float m_StaticFriction2 = 0.0f;
    int32_t m_MaterialIndex = -1;
    NxMaterial* m_KitMaterial = nullptr;
    int32_t m_Owner = 0;
};

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", 0x800);
    transfer.Transfer(m_StaticFriction, "staticFriction", 0x800);
    transfer.Transfer(m_Bounciness, "bounciness", 0x800);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}
