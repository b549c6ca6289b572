// An engine object's link to its managed wrapper on the real runtime: GC handles, the native pointer
// inside the wrapper, and what scripts see of it.
#include <gtest/gtest.h>

#include "Mono/ScriptTestEnvironment.h"
#include "Mono/ScriptTestHost.h"
#include "Objects/ObjectTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// A wrapper as the engine makes one: a KavraEngine.Object holding the object's instance ID and,
// once linked, its native pointer.
MonoObject* NewWrapper(Object& object)
{
    MonoClass* klass = mono_class_from_name(GetScriptTestEngineImage(), "KavraEngine", "Object");
    EXPECT_NE(nullptr, klass);
    if (klass == nullptr)
        return nullptr;
    MonoObject* wrapper = mono_object_new(GetScriptTestDomain(), klass);
    SetInstanceIDOnManagedWrapper(wrapper, object.GetInstanceID());
    SetCachedPtrOnManagedWrapper(wrapper, &object);
    return wrapper;
}

// Whether a script comparing the wrapper with null finds a live object.
bool ScriptSeesObject(MonoObject* wrapper)
{
    MonoMethod* method = GetScriptTestMethod("KavraTests", "Wrappers", "IsAlive", 1);
    void* arguments[] = {wrapper};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception);
    return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

TEST(ManagedLink, StrongWeakAndUnlink)
{
    ScopedScriptingHost host;
    TestBase* object = NewObject<TestBase>();
    MonoObject* wrapperA = NewWrapper(*object);
    MonoObject* wrapperB = NewWrapper(*object);

    object->SetCachedScriptingObject(wrapperA);
    const ScriptingObjectHandle first = object->GetManagedHandle();
    EXPECT_NE(0u, first);
    EXPECT_EQ(wrapperA, object->GetCachedScriptingObject());
    EXPECT_TRUE(host.WasMade(first));
    EXPECT_FALSE(host.IsWeak(first));
    EXPECT_EQ(wrapperA, ScriptingGCHandleGetTarget(first));

    // Linking again replaces the handle without freeing the first.
    object->SetCachedScriptingObject(wrapperB);
    const ScriptingObjectHandle second = object->GetManagedHandle();
    EXPECT_NE(first, second);
    EXPECT_FALSE(host.IsFreed(first));
    EXPECT_EQ(wrapperA, ScriptingGCHandleGetTarget(first));
    EXPECT_TRUE(ScriptSeesObject(wrapperB));

    // Weak: the pointer goes and a weak handle remains; scripts still find the living object by the
    // wrapper's instance ID.
    object->MakeManagedHandleWeak();
    const ScriptingObjectHandle weak = object->GetManagedHandle();
    EXPECT_TRUE(host.WasMade(weak));
    EXPECT_TRUE(host.IsWeak(weak));
    EXPECT_TRUE(host.IsFreed(second));
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    EXPECT_EQ(nullptr, GetCachedPtrFromManagedWrapper(wrapperB));
    EXPECT_TRUE(ScriptSeesObject(wrapperB));
    EXPECT_EQ(wrapperB, ScriptingGCHandleGetTarget(weak));

    // Strong again while the wrapper lives.
    EXPECT_TRUE(object->MakeManagedHandleStrong());
    const ScriptingObjectHandle strong = object->GetManagedHandle();
    EXPECT_TRUE(host.IsFreed(weak));
    EXPECT_FALSE(host.IsWeak(strong));
    EXPECT_EQ(wrapperB, object->GetCachedScriptingObject());
    EXPECT_EQ(wrapperB, ScriptingGCHandleGetTarget(strong));

    // Unlink: the handle is freed and the pointer cleared; only the object's end makes scripts see it
    // as destroyed.
    SetCachedPtrOnManagedWrapper(wrapperB, object);
    EXPECT_TRUE(ScriptSeesObject(wrapperB));
    object->SetCachedScriptingObject(nullptr);
    EXPECT_TRUE(host.IsFreed(strong));
    EXPECT_EQ(0u, object->GetManagedHandle());
    EXPECT_EQ(nullptr, GetCachedPtrFromManagedWrapper(wrapperB));
    EXPECT_TRUE(ScriptSeesObject(wrapperB));

    // The replaced first handle is still the test's to free.
    ScriptingGCHandleFree(first);
    DeleteObjectInternal(object);
    EXPECT_FALSE(ScriptSeesObject(wrapperB));
}

// The wrappers are made on a thread that ends before the collection, so only the engine's handles
// hold them: the strong one keeps its wrapper where it is (the cached pointer stays good), the weak
// one lets its wrapper go.
TEST(ManagedLink, CollectionKeepsStronglyLinkedWrappersAndTakesWeakOnes)
{
    ScopedScriptingHost host;
    TestBase* strongObject = NewObject<TestBase>();
    TestBase* weakObject = NewObject<TestBase>();
    RunOnFreshScriptThread([&] {
        strongObject->SetCachedScriptingObject(NewWrapper(*strongObject));
        weakObject->SetCachedScriptingObject(NewWrapper(*weakObject));
        weakObject->MakeManagedHandleWeak();
    });
    const ScriptingObjectHandle weak = weakObject->GetManagedHandle();
    ASSERT_TRUE(host.IsWeak(weak));
    ScriptingObjectPtr strongWrapper = strongObject->GetCachedScriptingObject();

    CollectScriptGarbage();

    EXPECT_EQ(strongWrapper, ScriptingObjectHandleGetTarget(strongObject->GetManagedHandle()));
    EXPECT_EQ(strongObject, GetCachedPtrFromManagedWrapper(static_cast<MonoObject*>(strongWrapper)));
    EXPECT_TRUE(ScriptSeesObject(static_cast<MonoObject*>(strongWrapper)));
    EXPECT_EQ(nullptr, ScriptingObjectHandleGetTarget(weak));

    // Strong after the weak target was collected: nothing to link, and the weak handle is freed.
    EXPECT_FALSE(weakObject->MakeManagedHandleStrong());
    EXPECT_TRUE(host.IsFreed(weak));
    EXPECT_EQ(0u, weakObject->GetManagedHandle());
    EXPECT_EQ(nullptr, weakObject->GetCachedScriptingObject());

    DeleteObjectInternal(strongObject);
    DeleteObjectInternal(weakObject);
}

TEST(ManagedLink, DestructorUnlinksTheWrapper)
{
    ScopedScriptingHost host;
    TestBase* object = NewObject<TestBase>();
    MonoObject* wrapper = NewWrapper(*object);
    object->SetCachedScriptingObject(wrapper);
    const ScriptingObjectHandle handle = object->GetManagedHandle();
    EXPECT_TRUE(ScriptSeesObject(wrapper));
    DeleteObjectInternal(object);
    EXPECT_TRUE(host.IsFreed(handle));
    EXPECT_EQ(nullptr, GetCachedPtrFromManagedWrapper(wrapper));
    EXPECT_FALSE(ScriptSeesObject(wrapper));
}
} // namespace
