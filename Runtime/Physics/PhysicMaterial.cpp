/*
 * Keeps a surface's friction and bounce values in stored fields and mirrors them into a kit
 * material that lives in the dynamics scene. PostLoad builds a description from the fields,
 * creates or updates the kit material, adds the second friction direction and refreshes the
 * scene's default. A property setter stores its value first and then, if a kit material exists,
 * reads its description, changes the matching part and loads it back. The fields stay the
 * reference, so a value set without a kit material takes effect at the next PostLoad that finds a
 * scene.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialization/ConvertingReader.h"

KAVRA_IMPLEMENT_SERIALIZE(PhysicMaterial)

PhysicMaterial::~PhysicMaterial()
{
    UnloadRuntimeData();
}

void PhysicMaterial::InitializeClass()
{
    // Data that names the field bouncyness is matched to bounciness, the name that Transfer reads.
    RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness");
}

bool PhysicMaterial::UnloadRuntimeData()
{
    // The release goes through the scene, so without one the pointer is only dropped. Pointer and
    // index are reset together, which makes a second call harmless.
    if (m_KitMaterial != nullptr && GetDynamicsScene() != nullptr)
        GetDynamicsScene()->releaseMaterial(*m_KitMaterial);
    m_KitMaterial = nullptr;
    m_MaterialIndex = -1;
    return true;
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    m_DynamicFriction = 0.4f;
    m_StaticFriction = 0.4f;
    m_Bounciness = 0.0f;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_FrictionDirection2 = Vector3f::zero;
    m_DynamicFriction2 = 0.0f;
    m_StaticFriction2 = 0.0f;
}

int32_t PhysicMaterial::ConvertCombineMode(int32_t code)
{
    // Applying the conversion twice gives codes 0 to 3 back (1 to 2 to 1), which is why getters
    // and setters can share it. A changed case has to keep that symmetry.
    switch (code)
    {
        case 1:
            return 2;
        case 2:
            return 1;
        case 3:
            return 3;
        default:
            return 0;
    }
}

void PhysicMaterial::BuildDescription(NxMaterialDesc& desc) const
{
    // Starting from a fresh description leaves nothing of what the caller had in it.
    desc = NxMaterialDesc();
    // Stored data is not trusted: the kit refuses a description with a bad value altogether.
    auto safe = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
    desc.dynamicFriction = safe(m_DynamicFriction);
    desc.staticFriction = safe(m_StaticFriction);
    // A stored 1.7 becomes 1; -0.2 and NaN become 0.
    desc.restitution = std::clamp(safe(m_Bounciness), 0.0f, 1.0f);
    desc.dynamicFrictionV = safe(m_DynamicFriction2);
    desc.staticFrictionV = safe(m_StaticFriction2);
    // A unit X direction holds the place until ApplyAnisotropy, which PostLoad runs afterwards,
    // writes the real one or switches the effect off.
    desc.dirOfAnisotropy = NxVec3(1.0f, 0.0f, 0.0f);
    desc.frictionCombineMode = m_FrictionCombine >= 0 && m_FrictionCombine <= 3 ? m_FrictionCombine : 0;
    desc.restitutionCombineMode = m_BounceCombine >= 0 && m_BounceCombine <= 3 ? m_BounceCombine : 0;
}

void PhysicMaterial::ApplyAnisotropy()
{
    if (m_KitMaterial == nullptr)
        return;
    NxMaterialDesc desc;
    m_KitMaterial->saveToDesc(desc);
    const float length = Magnitude(m_FrictionDirection2);
    // The negated test also catches a NaN length. (0, 0, 2) has length 2 and gives the direction
    // (0, 0, 1), while (0.05, 0, 0) is below 0.1 and turns anisotropy off.
    if (!(length >= 0.1f) || !std::isfinite(length))
    {
        desc.dirOfAnisotropy = NxVec3(0.0f, 0.0f, 0.0f);
        desc.flags &= ~(uint32_t)NX_MF_ANISOTROPIC;
    }
    else
    {
        const Vector3f d = m_FrictionDirection2 / length;
        desc.dirOfAnisotropy = NxVec3(d.x, d.y, d.z);
        desc.flags |= NX_MF_ANISOTROPIC;
    }
    m_KitMaterial->loadFromDesc(desc);
}

void PhysicMaterial::SetKitMaterial(NxMaterial* material)
{
    m_KitMaterial = material;
    // Detaching with null gives index 0, the slot that RefreshDefaultMaterial fills.
    m_MaterialIndex = material != nullptr ? material->getMaterialIndex() : 0;
}

void PhysicMaterial::RefreshDefaultMaterial()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    NxScene* scene = GetDynamicsScene();
    if (manager == nullptr || scene == nullptr || m_KitMaterial == nullptr)
        return;
    if (manager->GetDefaultMaterial().Get() != this)
        return;
    NxMaterialDesc desc;
    m_KitMaterial->saveToDesc(desc);
    // The contents are copied, so the default slot and this material stay two separate kit
    // materials.
    scene->getMaterialFromIndex(0)->loadFromDesc(desc);
}

void PhysicMaterial::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    NxMaterialDesc desc;
    BuildDescription(desc);
    // An existing kit material is updated in place, which keeps the index that was read from it
    // valid.
    if (m_KitMaterial == nullptr)
        SetKitMaterial(scene->createMaterial(desc));
    else
        m_KitMaterial->loadFromDesc(desc);
    // Both paths above have loaded the placeholder direction, so this has to follow them. The
    // default is refreshed last because it copies the finished kit material.
    ApplyAnisotropy();
    RefreshDefaultMaterial();
}

bool PhysicMaterial::CheckNotNegative(float& value, const char* field)
{
    // NaN fails this comparison and is replaced by 0 as well. The value is changed through the
    // reference, so the setters carry on with the corrected number and need not look at the
    // result.
    if (value >= 0.0f)
        return true;
    ErrorStringObjectFormat(GetInstanceID(), "Physics material %s cannot have %s = %f", GetName(), field, value);
    value = 0.0f;
    return false;
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    CheckNotNegative(value, "dynamicFriction");
    m_DynamicFriction = value;
    if (m_KitMaterial != nullptr)
    {
        NxMaterialDesc desc;
        m_KitMaterial->saveToDesc(desc);
        // Infinity passes CheckNotNegative: the field keeps it, but the kit is given 0.
        desc.dynamicFriction = std::isfinite(value) ? value : 0.0f;
        m_KitMaterial->loadFromDesc(desc);
    }
}

void PhysicMaterial::SetStaticFriction(float value)
{
    CheckNotNegative(value, "staticFriction");
    m_StaticFriction = value;
    if (m_KitMaterial != nullptr)
    {
        NxMaterialDesc desc;
        m_KitMaterial->saveToDesc(desc);
        desc.staticFriction = std::isfinite(value) ? value : 0.0f;
        m_KitMaterial->loadFromDesc(desc);
    }
}

void PhysicMaterial::SetBounciness(float value)
{
    if (!(value >= 0.0f && value <= 1.0f))
    {
        ErrorStringObjectFormat(GetInstanceID(), "Physics material %s cannot have bounciness = %f", GetName(), value);
        // 1.5 becomes 1; -0.5 and NaN become 0.
        value = value > 1.0f ? 1.0f : 0.0f;
    }
    m_Bounciness = value;
    if (m_KitMaterial != nullptr)
    {
        NxMaterialDesc desc;
        m_KitMaterial->saveToDesc(desc);
        desc.restitution = value;
        m_KitMaterial->loadFromDesc(desc);
    }
    RefreshDefaultMaterial();
}

int32_t PhysicMaterial::GetFrictionCombine() const
{
    return ConvertCombineMode(m_FrictionCombine);
}

void PhysicMaterial::SetFrictionCombine(int32_t scriptCode)
{
    // The field holds the kit's order, not the script's: script code 1 is stored as 2.
    m_FrictionCombine = ConvertCombineMode(scriptCode);
    if (m_KitMaterial != nullptr)
    {
        NxMaterialDesc desc;
        m_KitMaterial->saveToDesc(desc);
        desc.frictionCombineMode = m_FrictionCombine;
        m_KitMaterial->loadFromDesc(desc);
    }
    RefreshDefaultMaterial();
}

int32_t PhysicMaterial::GetBounceCombine() const
{
    return ConvertCombineMode(m_BounceCombine);
}

void PhysicMaterial::SetBounceCombine(int32_t scriptCode)
{
    m_BounceCombine = ConvertCombineMode(scriptCode);
    if (m_KitMaterial != nullptr)
    {
        NxMaterialDesc desc;
        m_KitMaterial->saveToDesc(desc);
        desc.restitutionCombineMode = m_BounceCombine;
        m_KitMaterial->loadFromDesc(desc);
    }
    RefreshDefaultMaterial();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    CheckNotNegative(value, "dynamicFriction2");
    m_DynamicFriction2 = value;
    if (m_KitMaterial != nullptr)
    {
        NxMaterialDesc desc;
        m_KitMaterial->saveToDesc(desc);
        desc.dynamicFrictionV = std::isfinite(value) ? value : 0.0f;
        m_KitMaterial->loadFromDesc(desc);
    }
    RefreshDefaultMaterial();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    CheckNotNegative(value, "staticFriction2");
    m_StaticFriction2 = value;
    if (m_KitMaterial != nullptr)
    {
        NxMaterialDesc desc;
        m_KitMaterial->saveToDesc(desc);
        desc.staticFrictionV = std::isfinite(value) ? value : 0.0f;
        m_KitMaterial->loadFromDesc(desc);
    }
    RefreshDefaultMaterial();
}

void PhysicMaterial::SetFrictionDirection2(float x, float y, float z)
{
    m_FrictionDirection2 = Vector3f(x, y, z);
    ApplyAnisotropy();
    RefreshDefaultMaterial();
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, Object* owner)
{
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    // With no owner the ID is 0, which equals the owner of a shared material, so a shared material
    // is then returned itself and not copied.
    if (material != nullptr && material->m_Owner == ownerID)
        return material;
    PhysicMaterial* instance =
        static_cast<PhysicMaterial*>(Object::Produce(ClassID_PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    if (instance == nullptr)
        return nullptr;
    // These defaults are what remains when there is no source material.
    instance->Reset();
    if (material != nullptr)
    {
        instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        instance->m_FrictionDirection2 = material->m_FrictionDirection2;
        instance->m_FrictionCombine = material->m_FrictionCombine;
        instance->m_BounceCombine = material->m_BounceCombine;
        instance->m_DynamicFriction = material->m_DynamicFriction;
        instance->m_StaticFriction = material->m_StaticFriction;
        instance->m_Bounciness = material->m_Bounciness;
        instance->m_DynamicFriction2 = material->m_DynamicFriction2;
        instance->m_StaticFriction2 = material->m_StaticFriction2;
    }
    else
        instance->SetName("Default (Instance)");
    instance->m_Owner = ownerID;
    // Runs after the fields are filled, since the kit material is built from them.
    instance->PostLoad(kPostLoadDefault);
    return instance;
}
