// The lookups every script binding resolves its objects with, and the converters from engine
// reference containers to managed arrays, on the real script runtime with the rendering classes.
#include <gtest/gtest.h>

#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingArrays.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Adds nothing to the behaviour fixture; it gives these tests a suite name of their own.
class BindingLookups : public BehaviourTest
{
};

MonoObject* Element(MonoArray* array, int32_t index)
{
    return GetScriptingArrayObjectElement(array, index);
}
} // namespace

TEST_F(BindingLookups, EachMemberReturnsOnlyObjectsOfItsClass)
{
    Material* material = NewObject<Material>();
    material->Reset();
    GameObject* object = NewGameObject("holder");
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    object->AttachComponent(*renderer);

    // ID 0 stands for no object, and the next line's ID belongs to a live object of another class.
    // Both have to give null rather than a wrongly typed pointer.
    EXPECT_EQ(nullptr, CastInstanceIDToObject<Camera>(0));
    EXPECT_EQ(nullptr, CastInstanceIDToObject<Camera>(material->GetInstanceID()));
    EXPECT_EQ(material, CastInstanceIDToObject<Material>(material->GetInstanceID()));
    // The class test accepts derived classes: a mesh renderer is found when a Renderer is asked
    // for.
    EXPECT_EQ(renderer, CastInstanceIDToObject<Renderer>(renderer->GetInstanceID()));
    EXPECT_EQ(nullptr, PPtr<Transform>::Deref(material->GetInstanceID()));
    EXPECT_EQ(object->QueryComponent<Transform>(), PPtr<Transform>::Deref(object->QueryComponent<Transform>()->GetInstanceID()));

    // A wrapper whose cached pointer is gone falls back to its ID, with the class test.
    MonoObject* wrapper = GetOrCreateScriptingWrapper(material);
    // Clearing the pointer forces the lookup by ID. It is put back afterwards, so that the wrapper
    // is whole again when the material is deleted.
    SetCachedPtrOnManagedWrapper(wrapper, nullptr);
    EXPECT_EQ(nullptr, ResolveScriptObject<Camera>(wrapper));
    EXPECT_EQ(material, ResolveScriptObject<Material>(wrapper));
    SetCachedPtrOnManagedWrapper(wrapper, material);

    // Read while the material still exists; the last check needs the ID after the object has gone.
    const int32_t destroyedID = material->GetInstanceID();
    DestroyGameObject(object);
    DeleteObjectInternal(material);
    EXPECT_EQ(nullptr, CastInstanceIDToObject<Material>(destroyedID));
}

TEST_F(BindingLookups, ReferenceArraysKeepTheirLengthWithNullForMissingOrWrongObjects)
{
    Material* live = NewObject<Material>();
    live->Reset();
    Material* doomed = NewObject<Material>();
    doomed->Reset();
    GameObject* object = NewGameObject("bones");
    // One entry for each case: a live material, one about to be deleted, an empty reference, and a
    // transform's ID held in a material reference. The reference itself does not check the class,
    // so the converter has to.
    std::vector<PPtr<Material>> materials{PPtr<Material>(live), PPtr<Material>(doomed), PPtr<Material>(),
                                          PPtr<Material>(object->QueryComponent<Transform>()->GetInstanceID())};
    // Deleted after the vector was filled, so that entry 1 keeps an ID with no object behind it.
    DeleteObjectInternal(doomed);

    MonoArray* array = PPtrVectorToScriptingArray(materials, ClassID_Material);
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(4, GetScriptingArrayLength(array));
    // Compares identity: the array holds the very wrapper that the object already has, not a
    // second one.
    EXPECT_EQ(GetOrCreateScriptingWrapper(live), Element(array, 0));
    EXPECT_EQ(nullptr, Element(array, 1));
    EXPECT_EQ(nullptr, Element(array, 2));
    EXPECT_EQ(nullptr, Element(array, 3)); // a transform in a Material[] would break the script's types
    // The array's element class must be Material itself, or a script could not take it as a
    // Material[].
    EXPECT_EQ(GetScriptingClassForClassID(ClassID_Material), (void*)mono_class_get_element_class(mono_object_get_class((MonoObject*)array)));

    dynamic_array<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(object->QueryComponent<Transform>()));
    // The reverse of the case above: a live material's ID held in a transform reference.
    bones.push_back(PPtr<Transform>(live->GetInstanceID()));
    MonoArray* boneArray = PPtrDynamicArrayToScriptingArray(bones, ClassID_Transform);
    ASSERT_EQ(2, GetScriptingArrayLength(boneArray));
    EXPECT_EQ(GetOrCreateScriptingWrapper(object->QueryComponent<Transform>()), Element(boneArray, 0));
    EXPECT_EQ(nullptr, Element(boneArray, 1));

    DestroyGameObject(object);
    DeleteObjectInternal(live);
}
