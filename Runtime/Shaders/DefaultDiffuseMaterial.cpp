/*
 * Makes one hidden material on first request and returns it until it is destroyed, when the next
 * request makes a replacement.
 */
#include "Runtime/Shaders/DefaultDiffuseMaterial.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Kept by instance ID: a destroyed material is noticed and made again.
PPtr<Material> s_DefaultDiffuse;
}

Material* GetDefaultDiffuseMaterial()
{
    if (Material* material = s_DefaultDiffuse.Get())
        return material;
    Material* material = static_cast<Material*>(
        Object::Produce(ClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // Reset gives the default state from which PostLoad then derives the keyword set and runtime
    // sheet.
    material->Reset();
    material->PostLoad(kPostLoadCreated);
    material->SetHideFlags(kHideAndDontSave);
    s_DefaultDiffuse = material;
    return material;
}
