/*
 * Builds the method table of a script class and words the reason when a class cannot be used.
 * Build first sorts the class into a status; classes derived from one of the two script base
 * classes go on. FillNameMap collects their methods, FillFixedSlots and FillMessageSlots look them
 * up by name, check the signatures and store what fits in m_Methods, and ReportRPCMethods walks
 * the same map. A method with a wrong signature is logged and costs its slot, not the whole cache.
 * The table does not change after Build, so holders can share it and only the reference count is
 * atomic.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageHandler.h"

const char kMonoScriptCacheLogFile[] = "Runtime/Mono/MonoScriptCache";

namespace
{
// Script errors that can all be cleared together (identified by the script runtime manager).
constexpr int32_t kScriptCacheLogMode = 0x804;
// The type attribute of abstract classes.
constexpr uint32_t kTypeAttributeAbstract = 0x80;

RPCMethodRegistrationCallback* s_RPCCallback = nullptr;

void LogCacheMessage(const std::string& message, int32_t line, int32_t scriptInstanceID)
{
    MonoManager* manager = GetMonoManagerPtr();
    LogMessage(message.c_str(), 0, kMonoScriptCacheLogFile, line, kScriptCacheLogMode, scriptInstanceID,
               manager != nullptr ? manager->GetInstanceID() : 0);
}

int32_t InstanceIDOf(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}


// Exact match only, and a null class is not System.Object, so an unresolved parameter type does
// not pass as one.
bool IsSystemObject(MonoClass* klass)
{
    return klass != nullptr && klass == mono_get_object_class();
}

bool IsGenericClass(MonoClass* klass)
{
    // Generic definitions carry the arity in their name ("Name`1"); instances are GENERICINST types.
    const char* name = mono_class_get_name(klass);
    if (name != nullptr && strchr(name, '`') != nullptr)
        return true;
    MonoType* type = mono_class_get_type(klass);
    return type != nullptr && mono_type_get_type(type) == MONO_TYPE_GENERICINST;
}

struct FixedSlot
{
    int32_t index;
    const char* name;
};
// Each row carries its own slot index, so the order of rows is free. Start and Main have two rows
// each, which makes FillFixedSlots judge the same method twice under different rules.
const FixedSlot kFixedSlots[kScriptMessageSlotBase] = {
    {kScriptSlotUpdate, "Update"},
    {kScriptSlotLateUpdate, "LateUpdate"},
    {kScriptSlotFixedUpdate, "FixedUpdate"},
    {kScriptSlotAwake, "Awake"},
    {kScriptSlotStart, "Start"},
    {kScriptSlotMain, "Main"},
    {kScriptSlotRenderObject, "OnRenderObject"},
    {kScriptSlotOnEnable, "OnEnable"},
    {kScriptSlotOnDisable, "OnDisable"},
    {kScriptSlotOnDisableInternal, "OnDisableINTERNAL"},
    {kScriptSlotCoroutineStart, "Start"},
    {kScriptSlotCoroutineMain, "Main"},
    {kScriptSlotRenderImage, "OnRenderImage"},
    {kScriptSlotDrawGizmos, "OnDrawGizmos"},
    {kScriptSlotGUI, "OnGUI"},
    {kScriptSlotValidate, "OnValidate"},
    {kScriptSlotSerializeNetworkView, "OnSerializeNetworkView"},
    {kScriptSlotNetworkInstantiate, "OnNetworkInstantiate"},
    {kScriptSlotOnDestroy, "OnDestroy"},
    {kScriptSlotAudioFilterRead, "OnAudioFilterRead"},
};
} // namespace

MonoScriptCache::MonoScriptCache(MonoClass* klass) : m_Class(klass), m_Methods(kMemDynamicArray)
{
}

// The early returns leave m_Names and m_Methods empty, so FindMethod and GetMethod give null for
// such a class. The caller receives the first reference.
MonoScriptCache* MonoScriptCache::Build(MonoClass* klass, Object* script)
{
    MonoScriptCache* cache = new MonoScriptCache(klass);
    if (klass == nullptr)
    {
        cache->m_Status = kScriptCacheClassNotFound;
        return cache;
    }
    // Borrowed from Mono's metadata, not copied: the pointer is good only while the class's image
    // stays loaded.
    cache->m_ClassName = mono_class_get_name(klass);
    // Interfaces carry the abstract attribute in .NET metadata as well, so they also end here with
    // kScriptCacheIsAbstract.
    if ((mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0)
    {
        cache->m_Status = kScriptCacheIsAbstract;
        return cache;
    }
    // Has to come before the base class test, which a generic class derived from MonoBehaviour
    // would otherwise pass.
    if (IsGenericClass(klass))
    {
        cache->m_Status = kScriptCacheIsGeneric;
        return cache;
    }
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && ScriptingClassIsSubclassOf(klass, common->monoBehaviour))
        cache->m_Status = kScriptCacheIsMonoBehaviour;
    else if (common != nullptr && ScriptingClassIsSubclassOf(klass, common->scriptableObject))
        cache->m_Status = kScriptCacheIsScriptableObject;
    else
    {
        cache->m_Status = kScriptCacheNotDerived;
        return cache;
    }

    const int32_t scriptID = InstanceIDOf(script);
    // The name map comes first: both fill steps and the RPC report read it.
    cache->FillNameMap();
    MessageHandler* messages = GetMessageHandlerPtr();
    const int32_t messageCount = messages != nullptr ? messages->messageCount : 0;
    // With 60 registered messages the table has 20 + 60 = 80 slots, and message 5 sits at 25. All
    // start null, so the fill steps can simply skip what the class lacks. The size is fixed here;
    // a message registered later has no slot in this cache.
    cache->m_Methods.resize_initialized(kScriptMessageSlotBase + (size_t)messageCount, nullptr);
    cache->FillFixedSlots(scriptID);
    cache->FillMessageSlots(scriptID);
    cache->ReportRPCMethods();
    return cache;
}

void MonoScriptCache::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

void MonoScriptCache::Release()
{
    // fetch_add returns the count before the change, so 1 means this was the last reference.
    // Testing that value, instead of reading the counter again, lets exactly one caller delete.
    if (m_RefCount.fetch_add(-1, std::memory_order_seq_cst) == 1)
        delete this;
}

ScriptMethod* MonoScriptCache::FindMethod(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_Names.find(name);
    return found != m_Names.end() ? found->second : nullptr;
}

void MonoScriptCache::FillNameMap()
{
    ScriptMethodCache* methodCache = GetScriptMethodCachePtr();
    if (methodCache == nullptr)
        return;
    std::vector<ScriptMethod*> methods;
    // Own methods first, then each base's: the first of a name (the most derived) stays.
    methodCache->ListMethods(m_Class, methods, kScriptMethodInstanceOnly);
    for (ScriptMethod* method : methods)
    {
        const char* name = GetScriptingMethodName(method);
        // emplace keeps an existing entry. If a class and its base both have Update, the class's
        // own is listed first and the base's is dropped. Overloads share one entry as well, so
        // just the first one listed is checked against a slot.
        if (name != nullptr)
            m_Names.emplace(name, method);
    }
}

void MonoScriptCache::FillFixedSlots(int32_t scriptID)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* iEnumerator = common != nullptr ? common->iEnumerator : nullptr;
    for (const FixedSlot& slot : kFixedSlots)
    {
        ScriptMethod* method = FindMethod(slot.name);
        if (method == nullptr)
            continue;
        switch (slot.index)
        {
        case kScriptSlotRenderImage:
        {
            MonoClass* expected[] = {common != nullptr ? common->renderTexture : nullptr,
                                     common != nullptr ? common->renderTexture : nullptr};
            if (!CheckParameters(m_Class, method, expected, 2, nullptr))
                method = nullptr;
            break;
        }
        case kScriptSlotSerializeNetworkView:
        {
            MonoClass* expected[] = {common != nullptr ? common->bitStream : nullptr,
                                     common != nullptr ? common->networkMessageInfo : nullptr};
            // The second parameter is optional. One parameter is checked against the bit stream
            // alone; 0 or 3 parameters go on with count 2 and fail with that number in the
            // message.
            const int32_t count = GetScriptingMethodParameterCount(method) == 1 ? 1 : 2;
            if (!CheckParameters(m_Class, method, expected, count, nullptr))
                method = nullptr;
            break;
        }
        case kScriptSlotNetworkInstantiate:
        {
            MonoClass* expected[] = {common != nullptr ? common->networkMessageInfo : nullptr};
            if (!CheckParameters(m_Class, method, expected, 1, nullptr))
                method = nullptr;
            break;
        }
        case kScriptSlotAudioFilterRead:
        {
            // The first parameter is float[] (an array of rank 1 of System.Single), the second an
            // int.
            MonoClass* expected[] = {mono_array_class_get(mono_get_single_class(), 1),
                                     common != nullptr ? common->int32 : nullptr};
            if (!CheckParameters(m_Class, method, expected, 2, nullptr))
                method = nullptr;
            break;
        }
        default:
            // The remaining slots accept no parameters. A Start(int) is logged twice, once for
            // each of its two rows.
            if (GetScriptingMethodParameterCount(method) != 0)
            {
                LogCacheMessage(std::string("Script error (") + m_ClassName + "): " + slot.name +
                                    "() can not take parameters.",
                                355, scriptID);
                method = nullptr;
            }
            else if (iEnumerator != nullptr && GetScriptingMethodReturnClass(method) == iEnumerator)
            {
                // IEnumerator Start() leaves slot 4 null without a log entry and is stored in slot
                // 10; void Start() goes into both. IEnumerator Update() has no coroutine slot, so
                // it is logged and dropped. When the IEnumerator class is unknown, none of this is
                // tested.
                if (slot.index == kScriptSlotStart || slot.index == kScriptSlotMain)
                    method = nullptr;
                else if (slot.index != kScriptSlotCoroutineStart && slot.index != kScriptSlotCoroutineMain)
                {
                    LogCacheMessage(std::string("Script error (") + m_ClassName + "): " + slot.name +
                                        "() can not be a coroutine.",
                                    365, scriptID);
                    method = nullptr;
                }
            }
            break;
        }
        m_Methods[(size_t)slot.index] = method;
    }
}

void MonoScriptCache::FillMessageSlots(int32_t scriptID)
{
    MessageHandler* messages = GetMessageHandlerPtr();
    if (messages == nullptr)
        return;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Assembly 0 is searched for the parameter types that messages give by name; without a manager
    // that search is skipped.
    MonoImage* engineImage = nullptr;
    if (MonoManager* manager = GetMonoManagerPtr())
        engineImage = manager->GetAssemblyImage(0);

    for (int32_t k = 0; k < messages->messageCount; ++k)
    {
        const MessageDescriptor& message = messages->GetDescriptor(k);
        // Messages not meant for scripts keep a null slot even when the class has a method of that
        // name.
        if ((message.options & kMessageAlsoToScripts) == 0)
            continue;
        ScriptMethod* method = FindMethod(message.name);
        if (method == nullptr)
            continue;
        const std::string prefix = std::string("Script error: ") + message.name + "\n";
        const int32_t parameterCount = GetScriptingMethodParameterCount(method);
        if (parameterCount >= 2 || parameterCount < 0)
        {
            LogCacheMessage(prefix + "The message must have 0 or 1 parameters.\n" + "The message will be ignored.", 197,
                            scriptID);
            continue;
        }
        // A method may leave out the parameter even when the message carries one.
        if (parameterCount == 0)
        {
            m_Methods[kScriptMessageSlotBase + (size_t)k] = method;
            continue;
        }
        const int32_t parameterID = message.parameterClassID;
        if (parameterID == ParamNone)
        {
            LogCacheMessage(prefix + "The message may not have any parameters.\n" + "The message will be ignored.", 210,
                            scriptID);
            continue;
        }

        std::vector<MonoType*> types = GetScriptingMethodParameterTypes(method);
        MonoType* parameterType = types.empty() ? nullptr : types[0];
        MonoClass* parameterClass = parameterType != nullptr ? mono_class_from_mono_type(parameterType) : nullptr;
        const int typeCode = parameterType != nullptr ? mono_type_get_type(parameterType) : 0;
        bool accepted = false;
        std::string expectedText;
        // A named type has to match exactly. A mismatch is not final: the tests below may still
        // accept, and expectedText only matters if they refuse too.
        if (message.scriptParameterType != nullptr)
        {
            MonoClass* named = engineImage != nullptr
                                   ? mono_class_from_name(engineImage, "KavraEngine", message.scriptParameterType)
                                   : nullptr;
            if (named != nullptr && parameterClass == named)
                accepted = true;
            expectedText = message.scriptParameterType;
        }
        if (!accepted && parameterID != -1)
        {
            if (IsSystemObject(parameterClass))
                accepted = true;
            else if (parameterID == ParamCollision2D)
            {
                accepted = parameterClass != nullptr && common != nullptr && parameterClass == common->collision2D;
                if (!accepted)
                    expectedText = "Collision2D";
            }
            else if (parameterID == ParamCollision)
            {
                accepted = parameterClass != nullptr && common != nullptr && parameterClass == common->collision;
                if (!accepted)
                    expectedText = "Collision";
            }
            else
            {
                // The message's class must derive from the declared one, so a method may declare a
                // base class of what it is sent but not a more derived class. The test for -1
                // drops declared types that have no engine class.
                const int32_t classID = GetClassIDFromScriptingClass(parameterClass);
                accepted = classID != -1 && Object::IsDerivedFromClassID(parameterID, classID);
                if (!accepted)
                    expectedText = Object::ClassIDToString(parameterID);
            }
        }
        if (!accepted)
        {
            // Apart from System.Object, accepted above, plain values need the exact type: a float
            // message takes float (R4) but not double or int. ParamScriptObject accepts whatever
            // type is declared.
            accepted = parameterID == ParamScriptObject || (typeCode == MONO_TYPE_R4 && parameterID == ParamFloat) ||
                       (typeCode == MONO_TYPE_I4 && parameterID == ParamInt) ||
                       (typeCode == MONO_TYPE_BOOLEAN && parameterID == ParamBool);
        }
        if (!accepted)
        {
            LogCacheMessage(prefix + "This message parameter has to be of type: " + expectedText + "\n" +
                                "The message will be ignored.",
                            283, scriptID);
            continue;
        }
        m_Methods[kScriptMessageSlotBase + (size_t)k] = method;
    }
}

void MonoScriptCache::ReportRPCMethods()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (s_RPCCallback == nullptr || common == nullptr || common->rpc == nullptr)
        return;
    // Covers inherited methods too, one per name, in name order. Each class reports its own, so
    // the same name can arrive several times. The text belongs to this map; a callback that keeps
    // it longer than the cache lives needs a copy.
    for (const auto& entry : m_Names)
    {
        if (ScriptingMethodHasAttribute(entry.second, common->rpc))
            s_RPCCallback(entry.first.c_str());
    }
}

bool MonoScriptCache::CheckParameters(MonoClass* klass, ScriptMethod* method, MonoClass* const* expected,
                                      int32_t count, Object* script)
{
    const char* className = klass != nullptr ? mono_class_get_name(klass) : "";
    const char* methodName = GetScriptingMethodName(method);
    if (methodName == nullptr)
        methodName = "";
    const int32_t scriptID = InstanceIDOf(script);
    std::vector<MonoType*> types = GetScriptingMethodParameterTypes(method);
    // Both counts are compared because the loop below indexes types with i up to count - 1.
    if ((int32_t)types.size() != count || GetScriptingMethodParameterCount(method) != count)
    {
        LogCacheMessage(FormatString("%sThe function must have exactly %i parameters.\n%s",
                                     FormatString("Script error (%s): %s.\n", className, methodName).c_str(), (int)count,
                                     "The function will be ignored."),
                        125, scriptID);
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        MonoClass* declared = mono_class_from_mono_type(types[(size_t)i]);
        // The direction matters: the argument is of the expected class and has to fit the declared
        // one, so declaring a subclass of the expected class is refused.
        if (IsSystemObject(declared) || ScriptingClassIsSubclassOf(expected[i], declared))
            continue;
        std::string names;
        // Lists the whole expected signature, not just the parameter that failed, as in "A and B"
        // for two classes. The return below ends the check at the first mismatch, so one call logs
        // one entry at most.
        for (int32_t k = 0; k < count; ++k)
        {
            if (k > 0)
                names += " and ";
            names += expected[k] != nullptr ? mono_class_get_name(expected[k]) : "";
        }
        LogCacheMessage(FormatString("Script error(%s): %s.\n", className, methodName) +
                            "The function parameters have to be of type: " + names + "." + "\n" +
                            "The function will be ignored.",
                        155, scriptID);
        return false;
    }
    return true;
}

// The last callback set wins, and null turns reporting off. Caches built earlier are not reported
// again, so it has to be set before the first build to hear of every class.
void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback* callback)
{
    s_RPCCallback = callback;
}

std::string GetScriptErrorText(int32_t status, const std::string& scriptName)
{
    const char* format = nullptr;
    switch (status)
    {
    case kScriptCacheNotInitialized:
        format = "The class in script file named '%s' is not yet initialized!";
        break;
    case kScriptCacheNotDerived:
        format = "The class defined in the script file named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        break;
    case kScriptCacheClassNotFound:
        format = "The class defined in script file named '%s' does not match the file name!";
        break;
    case kScriptCacheIsAbstract:
        format = "The class in script file named '%s' is abstract. The script class can't be abstract!";
        break;
    case kScriptCacheIsInterface:
        format = "The class in script file named '%s' is an interface. The script can't be an interface!";
        break;
    case kScriptCacheIsGeneric:
        format = "The class in script file named '%s' is generic. Generic MonoBehaviours are not supported!";
        break;
    // This text has no placeholder, so it returns at once and leaves scriptName out.
    case kScriptCacheScriptMissing:
        return "The referenced script on this Behaviour is missing!";
    default:
        return std::string();
    }
    return FormatString(format, scriptName.c_str());
}
