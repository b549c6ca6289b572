/*
 * Links engine classes to their managed counterparts and keeps the results so that later lookups
 * are cheap. Constructing the manager creates the class and method caches and publishes them
 * process-wide, and the free functions at the end reach them through that publication or through
 * the manager slot. A rebuild asks the class cache for each engine class by name and fills a
 * forward table by ID and a sorted reverse map. Component queries are resolved from the class
 * cache and that reverse map, so rebuilding or clearing the maps also drops the resolved queries.
 * A shared generation counter then tells callers that anything they kept is stale.
 */
#include "Runtime/Mono/ScriptRuntimeManager.h"

#include <algorithm>
#include <cstring>

#include <mono/metadata/appdomain.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
const char kEngineNamespace[] = "KavraEngine";

// Matches by name first and by ancestry second. The lookup goes through the given cache, so the
// same code serves a rebuild on the manager's own cache and the free function that uses the
// published one.
MonoClass* FindEngineClassIn(ScriptClassCache& cache, int32_t classID, MonoClass* baseClass)
{
    const char* name = Object::ClassIDToString(classID);
    // A null base class makes the lookup fail for every ID, so without a managed Object class
    // nothing gets mapped.
    if (baseClass == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    MonoClass* klass = cache.FindClass(kEngineNamespace, name);
    if (klass == nullptr)
        return nullptr;
    // A managed class that merely shares an engine class's name is turned down here. The base
    // class is compared separately so that it is accepted whatever the subclass test says about a
    // class and itself.
    return klass == baseClass || ScriptingClassIsSubclassOf(klass, baseClass) ? klass : nullptr;
}

// The lookups of the common classes, each as its kind says.
class CommonClassLookup
{
public:
    explicit CommonClassLookup(MonoManager& manager) : m_Manager(manager) {}

    MonoClass* Required(const char* name) { return Class(kEngineNamespace, name, true); }
    MonoClass* Optional(const char* name) { return Class(kEngineNamespace, name, false); }
    MonoClass* Class(const char* nameSpace, const char* name, bool required)
    {
        // Goes through the class cache, so a type found here is the one later cached lookups by
        // the same name work with. An optional miss is silent and leaves null, which users of the
        // field have to expect.
        MonoClass* klass = m_Manager.GetClassCache().FindClass(nameSpace, name);
        if (klass == nullptr && required)
            ErrorStringFormat("Unable to find type %s.%s", nameSpace, name);
        return klass;
    }
    // A missing class and a missing method both end as a null method, and a required miss logs the
    // method message in either case. The class lookup itself logs nothing, so one failure gives
    // one message.
    ScriptMethod* Method(const char* nameSpace, const char* className, const char* methodName, bool required)
    {
        ScriptMethod* method = nullptr;
        if (MonoClass* klass = m_Manager.GetClassCache().FindClass(nameSpace, className))
            method = m_Manager.GetMethodCache().FindMethod(klass, methodName, kScriptMethodAny);
        if (method == nullptr && required)
            ErrorStringFormat("Unable to find method %s in %s", methodName, className);
        return method;
    }
    ScriptMethod* RequiredMethod(const char* className, const char* methodName)
    {
        return Method(kEngineNamespace, className, methodName, true);
    }
    // Across every loaded assembly, corlib first, without the cache; no message.
    MonoClass* Anywhere(const char* nameSpace, const char* name) { return m_Manager.FindClass(nameSpace, name); }
    MonoClass* EngineAssemblyOnly(const char* name) { return m_Manager.GetEngineScriptClass(name, false); }

private:
    MonoManager& m_Manager;
};

// Every assignment stores its result even when that is null, so refilling an already filled struct
// replaces those handles instead of keeping ones from an earlier load. Missing required entries
// are logged but do not stop the fill.
void FillCommonClasses(MonoManager& manager, CommonScriptingClasses& c)
{
    CommonClassLookup find(manager);
    c.monoBehaviour = find.Required("MonoBehaviour");
    c.component = find.Required("Component");
    c.scriptableObject = find.Required("ScriptableObject");
    c.vector2 = find.Required("Vector2");
    c.vector3 = find.Required("Vector3");
    c.vector4 = find.Required("Vector4");
    c.rect = find.Required("Rect");
    c.rectOffset = find.Required("RectOffset");
    c.quaternion = find.Required("Quaternion");
    c.matrix4x4 = find.Required("Matrix4x4");
    c.bounds = find.Required("Bounds");
    c.resolution = find.Required("Resolution");
    c.particle = find.Required("Particle");
    c.color = find.Required("Color");
    c.color32 = find.Required("Color32");
    c.raycastHit = find.Optional("RaycastHit");
    c.raycastHit2D = find.Optional("RaycastHit2D");
    c.animationState = find.Optional("AnimationState");
    c.collider = find.Optional("Collider");
    c.camera = find.Required("Camera");
    c.renderTexture = find.Required("RenderTexture");
    c.layerMask = find.Required("LayerMask");
    c.serializeField = find.Required("SerializeField");
    // Taken straight from Mono rather than looked up by name, so it does not depend on the class
    // cache.
    c.enumClass = mono_get_enum_class();
    c.iEnumerator = find.Class("System.Collections", "IEnumerator", false);
    c.systemObject = find.Class("System", "Object", false);
    c.intPtr = find.Class("System", "IntPtr", false);
    c.uInt16 = find.Class("System", "UInt16", false);
    c.uInt32 = find.Class("System", "UInt32", false);
    c.int16 = find.Class("System", "Int16", false);
    c.multicastDelegate = find.Class("System", "MulticastDelegate", false);
    c.byteClass = find.Class("System", "Byte", false);
    c.int32 = find.Class("System", "Int32", false);
    c.string = find.Class("System", "String", false);
    c.floatSingle = find.Class("System", "Single", false);
    c.floatDouble = find.Class("System", "Double", false);
    c.waitForSeconds = find.Required("WaitForSeconds");
    c.waitForFixedUpdate = find.Required("WaitForFixedUpdate");
    c.waitForEndOfFrame = find.Required("WaitForEndOfFrame");
    c.characterInfo = find.Required("CharacterInfo");
    c.fontInvokeFontTextureRebuildCallback = find.RequiredMethod("Font", "InvokeFontTextureRebuildCallback_Internal");
    c.assetBundleCreateRequest = find.Required("AssetBundleCreateRequest");
    c.www = find.Optional("WWW");
    c.mesh = find.Optional("Mesh");
    c.coroutine = find.Required("Coroutine");
    c.collision = find.Optional("Collision");
    c.contactPoint = find.Optional("ContactPoint");
    c.controllerColliderHit = find.Optional("ControllerColliderHit");
    c.collision2D = find.Optional("Collision2D");
    c.contactPoint2D = find.Optional("ContactPoint2D");
    c.event = find.Required("Event");
    c.engineObject = find.Required("Object");
    c.hideInInspector = find.EngineAssemblyOnly("HideInInspector");
    c.serializePrivateVariables = find.EngineAssemblyOnly("SerializePrivateVariables");
    c.rpc = find.Optional("RPC");
    c.hostData = find.Optional("HostData");
    c.bitStream = find.Optional("BitStream");
    c.networkPlayer = find.Optional("NetworkPlayer");
    c.networkViewID = find.Optional("NetworkViewID");
    c.networkMessageInfo = find.Optional("NetworkMessageInfo");
    c.guiStyle = find.Required("GUIStyle");
    c.animationCurve = find.Required("AnimationCurve");
    c.keyframe = find.Required("Keyframe");
    c.boneWeight = find.Required("BoneWeight");
    c.setupCoroutineInvokeMember = find.RequiredMethod("SetupCoroutine", "InvokeMember");
    c.setupCoroutineInvokeStatic = find.RequiredMethod("SetupCoroutine", "InvokeStatic");
    c.checkIsEditorScript = find.RequiredMethod("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = find.RequiredMethod("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal = find.RequiredMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = find.RequiredMethod("StackTraceUtility", "PostprocessStacktrace");
    // Required although the IEnumerator class above is optional: if the interface is missing, the
    // class lookup stays silent and the error appears here, as a missing method.
    c.iEnumeratorMoveNext = find.Method("System.Collections", "IEnumerator", "MoveNext", true);
    c.callLogCallback = find.RequiredMethod("Application", "CallLogCallback");
    c.iEnumeratorCurrent = find.Method("System.Collections", "IEnumerator", "get_Current", false);
    c.iDisposableDispose = find.Method("System", "IDisposable", "Dispose", false);
    c.getRequiredComponents = find.RequiredMethod("AttributeHelperEngine", "GetRequiredComponents");
    c.beginGUI = find.RequiredMethod("GUIUtility", "BeginGUI");
    c.endGUI = find.RequiredMethod("GUIUtility", "EndGUI");
    c.callGUIWindowDelegate = find.RequiredMethod("GUI", "CallWindowDelegate");
    c.terrain = find.Optional("Terrain");
    c.detailPrototype = find.Optional("DetailPrototype");
    c.treePrototype = find.Optional("TreePrototype");
    c.treeInstance = find.Optional("TreeInstance");
    c.splatPrototype = find.Optional("SplatPrototype");
    c.animationEvent = find.Required("AnimationEvent");
    c.assetBundleRequest = find.Required("AssetBundleRequest");
    c.asyncOperation = find.Required("AsyncOperation");
    c.cacheIndex = find.Required("CacheIndex");
    c.cachedFile = find.Optional("CachedFile");
    // Same lookup as the event field above, so both fields refer to the Event class, and a missing
    // Event type is logged once for each.
    c.guiEvent = find.Required("Event");
    c.imageEffectOpaque = find.Optional("ImageEffectOpaque");
    c.imageEffectTransformsToLDR = find.Optional("ImageEffectTransformsToLDR");
    c.makeMasterEventCurrent = find.RequiredMethod("Event", "Internal_MakeMasterEventCurrent");
    c.doSendMouseEvents = find.RequiredMethod("SendMouseEvents", "DoSendMouseEvents");
    c.stackTraceUtilitySetProjectFolder = find.RequiredMethod("StackTraceUtility", "SetProjectFolder");
    c.gradient = find.Required("Gradient");
    c.gradientColorKey = find.Required("GradientColorKey");
    c.gradientAlphaKey = find.Required("GradientAlphaKey");
    c.proceduralPropertyDescription = find.Optional("ProceduralPropertyDescription");
    c.animatorStateInfo = find.Required("AnimatorStateInfo");
    c.animatorTransitionInfo = find.Required("AnimatorTransitionInfo");
    c.animationInfo = find.Required("AnimationInfo");
    // Derived from floatSingle, so it must stay after that assignment. Rank 1 gives the class of
    // float[]; without a float class the field is null and Mono is not called.
    c.floatArray = c.floatSingle != nullptr ? mono_array_class_get(c.floatSingle, 1) : nullptr;
    c.skeletonBone = find.Required("SkeletonBone");
    c.humanBone = find.Required("HumanBone");
    const char kGameCenter[] = "KavraEngine.SocialPlatforms.GameCenter";
    // These types live in a nested namespace, which Required and Optional cannot reach because
    // they always search the engine namespace. The search goes through the manager's virtual
    // FindClass, and a miss leaves null without a message.
    c.gameCenterPlatform = find.Anywhere(kGameCenter, "GameCenterPlatform");
    c.gcScoreData = find.Anywhere(kGameCenter, "GcScoreData");
    c.gcAchievementData = find.Anywhere(kGameCenter, "GcAchievementData");
    c.gcAchievementDescriptionData = find.Anywhere(kGameCenter, "GcAchievementDescriptionData");
    c.gcUserProfileData = find.Anywhere(kGameCenter, "GcUserProfileData");
    c.display = find.Required("Display");
    c.displayRecreateDisplayList = find.RequiredMethod("Display", "RecreateDisplayList");
    c.displayFireDisplaysUpdated = find.RequiredMethod("Display", "FireDisplaysUpdated");
}
} // namespace

ScriptRuntimeManager::ScriptRuntimeManager(MemoryLabel label, ObjectCreationMode mode, ScriptClassFinder* classFinder,
                                           ScriptMethodFinder* methodFinder)
    : GlobalGameManager(label, mode),
      m_ClassIDToClass(kMemScriptManager),
      m_ClassToClassID(kMemScriptManager),
      m_ComponentQueries(kMemScriptManager),
      m_MethodFinder(methodFinder)
{
    // Cleared before the struct is published below, so a reader that comes before the first fill
    // sees null handles and not indeterminate memory.
    ClearCommonScriptingClasses(m_CommonClasses);
    m_ClassCache = KAVRA_NEW(ScriptClassCache, kMemManager)(classFinder);
    // The method cache is built on the class cache, so the class cache has to be created first.
    m_MethodCache = KAVRA_NEW(ScriptMethodCache, kMemManager)(methodFinder, m_ClassCache);
    SetManagerPtrInContext(ManagerContext::kMonoManager, this);
    SetScriptRuntimeCaches(&m_CommonClasses, m_ClassCache, m_MethodCache);
    // The counter is shared by all managers. Raising it here makes callers discard queries they
    // kept from an earlier manager.
    s_ComponentQueryGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// Teardown order matters: the published pointers are withdrawn before the caches behind them are
// deleted, and the method finder goes last because the method cache still uses it. The class
// finder was only handed to the class cache and is not deleted here.
ScriptRuntimeManager::~ScriptRuntimeManager()
{
    // Only the manager that published its tables takes them back.
    if (GetScriptClassCachePtr() == m_ClassCache)
        SetScriptRuntimeCaches(nullptr, nullptr, nullptr);
    KAVRA_DELETE(m_ClassCache, kMemManager);
    // Clearing hands every method record back to the finder, which must still exist.
    m_MethodCache->Clear();
    KAVRA_DELETE(m_MethodCache, kMemManager);
    KAVRA_DELETE(m_MethodFinder, kMemManager);
    s_ComponentQueryGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// Call it once the engine assembly's classes can be found through the class cache. Both maps are
// emptied first, so handles from a previous load do not survive, and running it again simply
// starts over.
void ScriptRuntimeManager::RebuildClassIDTables()
{
    dynamic_array<int32_t> classIDs(kMemTempAlloc);
    Object::FindAllDerivedClasses(ClassID_Object, classIDs, false);
    // The table is indexed directly by class ID, so it needs the highest ID plus one. With IDs 1,
    // 4 and 20 it gets 21 slots, and the unused ones stay null. Starting at 1 keeps slot 0 present
    // even when the list is empty.
    int32_t size = 1;
    for (int32_t classID : classIDs)
        size = std::max(size, classID + 1);
    m_ClassIDToClass.clear();
    m_ClassIDToClass.resize_initialized((size_t)size, nullptr);
    m_ClassToClassID.clear();
    // Resolved queries hold class IDs read from the old reverse map, so they have to go together
    // with it.
    ClearComponentQueries();

    MonoClass* baseClass = m_ClassCache->FindClass(kEngineNamespace, "Object");
    for (int32_t classID : classIDs)
    {
        MonoClass* exact = FindEngineClassIn(*m_ClassCache, classID, baseClass);
        // An engine class without a managed class of its own takes its nearest base's.
        MonoClass* found = exact;
        int32_t walked = classID;
        // Climbs one base at a time, and the root Object is itself tried before the loop ends. The
        // step limit ends the walk even if the chain of super classes never arrives at the root.
        // If nothing matches, the slot stays null.
        for (int32_t steps = 0; found == nullptr && walked != ClassID_Object && steps < kClassIDCount; ++steps)
        {
            walked = Object::GetSuperClassID(walked);
            found = FindEngineClassIn(*m_ClassCache, walked, baseClass);
        }
        m_ClassIDToClass[classID] = found;
        // Borrowed classes stay out of the reverse map. If ID 7 has no managed class and takes the
        // one of its base, ID 3, both table slots hold the same class, but GetClassIDForClass must
        // still answer 3.
        if (exact == nullptr)
            continue;
        // Finds the insertion point that keeps the map sorted, which the binary search in
        // GetClassIDForClass relies on. std::less is used because a plain < on unrelated pointers
        // has no guaranteed order; both places must compare the same way.
        ClassIDEntry* position =
            std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), exact,
                             [](const ClassIDEntry& e, MonoClass* k) { return std::less<MonoClass*>()(e.klass, k); });
        // Should two IDs resolve to the same managed class, the later one in the list wins and the
        // map keeps a single entry per class.
        if (position != m_ClassToClassID.end() && position->klass == exact)
            position->classID = classID;
        else
            m_ClassToClassID.insert(position, ClassIDEntry{exact, classID});
    }
}

// Afterwards each ID maps to null and each class to -1 until the next rebuild.
void ScriptRuntimeManager::ClearClassIDTables()
{
    m_ClassIDToClass.clear();
    m_ClassToClassID.clear();
    ClearComponentQueries();
}

std::atomic<uint32_t> ScriptRuntimeManager::s_ComponentQueryGeneration{0};

// The entry count must be reset along with the table, since the growth check relies on it. The
// next query finds an empty table, skips probing and goes to ResolveComponentQuery, which
// allocates it again.
void ScriptRuntimeManager::ClearComponentQueries()
{
    m_ComponentQueries.clear();
    m_ComponentQueryCount = 0;
    // Pairs with the acquire load in GetComponentQueryGeneration. Growing the table does not raise
    // the counter, because queries are handed out by value and stay correct when entries move.
    s_ComponentQueryGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// The slow path behind GetComponentQuery, entered after its probe has missed. It resolves the key,
// makes room if needed, stores the answer and returns it. A type without a class is stored too, as
// null and -1, so repeated searches for it do not resolve it again.
ScriptRuntimeManager::ComponentQuery ScriptRuntimeManager::ResolveComponentQuery(MonoType* key)
{
    ComponentQuery query{nullptr, -1};
    // Null marks an empty slot, so a null key must never be stored. When the table exists, the
    // probe in GetComponentQuery already matches an empty slot for a null key and returns the same
    // null and -1.
    if (key == nullptr)
        return query;
    query.klass = m_ClassCache->GetClassForTypeKey(key);
    query.classID = query.klass != nullptr ? GetClassIDForClass(query.klass) : -1;

    // Keeps the table at most half full counting the new entry, which guarantees that probing
    // meets an empty slot. With 64 slots the 32nd entry still fits (64 > 64 is false), while the
    // 33rd (66 > 64) doubles the table to 128.
    if ((m_ComponentQueryCount + 1) * 2 > m_ComponentQueries.size())
    {
        dynamic_array<ComponentQueryEntry> old(kMemScriptManager);
        old.swap(m_ComponentQueries);
        // Starting at 64 and doubling keeps the size a power of two, as the index mask requires.
        // Unused slots need the null key and the -1 class ID, because probing reads them.
        m_ComponentQueries.resize_initialized(std::max<size_t>(64, old.size() * 2), ComponentQueryEntry{nullptr, {nullptr, -1}});
        m_ComponentQueryCount = 0;
        // The mask depends on the size, so entries cannot keep their old positions and are
        // inserted afresh. The count was set to zero because each insertion counts its entry
        // again.
        for (const ComponentQueryEntry& entry : old)
        {
            if (entry.key != nullptr)
                InsertComponentQuery(entry);
        }
    }
    InsertComponentQuery(ComponentQueryEntry{key, query});
    return query;
}

// Linear probing without a duplicate check: the key must not be in the table yet, and at least one
// slot must be free or the loop would not end. The caller ensures both.
void ScriptRuntimeManager::InsertComponentQuery(const ComponentQueryEntry& entry)
{
    const size_t mask = m_ComponentQueries.size() - 1;
    size_t i = HashTypeKey(entry.key) & mask;
    // The mask wraps the probe around the end: in a table of 64, a taken slot 63 leads to (63 + 1)
    // & 63, which is slot 0. GetComponentQuery must step in the same way to find the entry again.
    while (m_ComponentQueries[i].key != nullptr)
        i = (i + 1) & mask;
    m_ComponentQueries[i] = entry;
    ++m_ComponentQueryCount;
}

// Binary search by handle value. lower_bound returns the first entry not below the class, so
// equality still has to be checked. Null gives -1, since null classes are never inserted.
int32_t ScriptRuntimeManager::GetClassIDForClass(MonoClass* klass) const
{
    const ClassIDEntry* position =
        std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                         [](const ClassIDEntry& e, MonoClass* k) { return std::less<MonoClass*>()(e.klass, k); });
    if (position == m_ClassToClassID.end() || position->klass != klass)
        return -1;
    return position->classID;
}

MonoObject* ScriptRuntimeManager::CreateObjectOfClass(MonoClass* klass)
{
    return klass != nullptr ? CreateScriptingObjectOfClass(klass) : nullptr;
}

// The cast is unchecked. The ScriptRuntimeManager constructor puts itself into this slot, so the
// object being built must be a MonoManager, and its derived part is not yet constructed when the
// slot is first filled.
MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(GetGameManagerFromContext(ManagerContext::kMonoManager));
}

// Dereferences the slot without a check, so call it only while a manager exists; otherwise use
// GetMonoManagerPtr and test the result.
MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

// Without a manager the struct is zeroed rather than left alone, so the caller never keeps old
// handles.
void FillCommonScriptingClasses(CommonScriptingClasses& common)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
    {
        ClearCommonScriptingClasses(common);
        return;
    }
    FillCommonClasses(*manager, common);
}

// Takes the manager explicitly, so the result does not depend on which one occupies the manager
// slot.
void FillCommonScriptingClasses(MonoManager& manager, CommonScriptingClasses& common)
{
    FillCommonClasses(manager, common);
}

void ClearCommonScriptingClasses(CommonScriptingClasses& common)
{
    // Zeroes raw bytes, so the struct must stay plain data such as handles, without members that
    // need a constructor.
    memset(&common, 0, sizeof(common));
}

// Logs the same error when no class cache is published as when the type is missing, so a call made
// before the manager exists also shows up in the log.
MonoClass* RequireEngineClass(const char* name)
{
    ScriptClassCache* cache = GetScriptClassCachePtr();
    MonoClass* klass = cache != nullptr ? cache->FindClass(kEngineNamespace, name) : nullptr;
    if (klass == nullptr)
        ErrorStringFormat("Unable to find type %s.%s", kEngineNamespace, name);
    return klass;
}

// Unlike the table lookup by ID, this does not fall back to a base class and logs nothing; it also
// returns null while no class cache is published.
MonoClass* FindEngineClassForClassID(int32_t classID, MonoClass* baseClass)
{
    ScriptClassCache* cache = GetScriptClassCachePtr();
    return cache != nullptr ? FindEngineClassIn(*cache, classID, baseClass) : nullptr;
}
