/*
 * Builds game objects and adds components to them, by class ID, by name or from a null-ended list
 * of names. The routes that add a component meet in AddComponentChecked, which runs its refusal
 * tests, adds missing requirements by calling itself through AddRequiredComponent, and only then
 * lets ProduceAndAttachComponent create the object. One ScriptClassProcessingSet travels through
 * that recursion so that scripts requiring each other come to an end. Failures return null. The
 * reason goes to the caller's string or to the log, and some failures leave the caller's string
 * untouched.
 */
#include "Runtime/Objects/GameObjectUtility.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// The bare form is compared with a class's whole namespace; the one with the dot is cut from the
// front of names in AddComponentByName.
const char kEngineNamespace[] = "KavraEngine";
const char kEngineNamePrefix[] = "KavraEngine.";

// Callers that don't want the reason pass null, so every failure path can report without testing
// for it.
void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

// An ID without a class record counts as not abstract.
bool IsAbstractClass(int32_t classID)
{
    const Object::ClassRecord* record = Object::ClassIDToClassRecord(classID);
    return record != nullptr && record->isAbstract;
}

// "'A' or 'B'": the non-abstract classes derived from an abstract requirement, ascending ID.
std::string AddRequiredFirstText(int32_t abstractClassID, GameObject& gameObject)
{
    dynamic_array<int32_t> candidates(kMemTempAlloc);
    Object::FindAllDerivedClasses(abstractClassID, candidates, true);
    std::string list;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += FormatString("'%s'", Object::ClassIDToString(candidates[i]));
    }
    return FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                        list.c_str(), gameObject.GetName());
}

// Adds a requirement that is missing; the reason of a failure goes to the log, never to the caller.
bool AddRequiredComponent(GameObject& gameObject, int32_t classID, Object* script,
                          ScriptClassProcessingSet& processing)
{
    std::string localError;
    // An abstract class can't be instantiated and nothing here picks among its derived classes, so
    // the choice is handed to the user through the log.
    if (IsAbstractClass(classID))
        localError = AddRequiredFirstText(classID, gameObject);
    else if (AddComponentChecked(gameObject, classID, script, processing, &localError) != nullptr)
        return true;
    ErrorStringObject(localError, gameObject.GetInstanceID());
    return false;
}

// Empty when the script can be attached.
std::string ScriptStatusText(Object& script)
{
    // The order of the tests decides which text wins. Status -3 is reported before the editor
    // test, and the editor test before the rest, so an editor script with status -4 gets the
    // editor text, not the abstract one. Non-zero values without a case of their own end in the
    // default text.
    const int32_t status = ScriptTypeStatus(script);
    if (status == 0)
        return std::string();
    const char* name = script.GetName();
    if (status == -3)
        return FormatString("Can't add script behaviour %s. The scripts file name does not match the name of the class "
                            "defined in the script!",
                            name);
    if (IsEditorMonoScript(script))
        return FormatString("Can't add script behaviour %s because it is an editor script. To attach a script it needs "
                            "to be outside the 'Editor' folder.",
                            name);
    switch (status)
    {
    case -5:
        return FormatString("Can't add script behaviour %s. The script can't be an interface!", name);
    case -4:
        return FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
    case -1:
        return FormatString("Script %s has not finished compilation yet. Please wait until compilation of the script "
                            "has finished and try again.",
                            name);
    case -6:
        return FormatString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
    default:
        return FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }
}

// A component of a derived class counts as a match, so a requirement for a base class is met by
// any of its subclasses already attached.
bool GameObjectMatchesScriptingClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && ComponentMatchesScriptingClass(*component, klass))
            return true;
    }
    return false;
}

// The required-component attributes of a script class. Unmet requirements are logged, not fatal.
void AddScriptRequirements(GameObject& gameObject, ScriptingClassPtr scriptClass, ScriptClassProcessingSet& processing)
{
    ScriptingArrayPtr types = GetRequiredComponentTypes(scriptClass);
    const int32_t count = GetScriptingArrayLengthSafe(types);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr type = GetScriptingArrayObjectElement(types, i);
        if (type == nullptr)
            continue;
        ScriptingClassPtr klass = ScriptingClassFromType(type);
        // Skips a requirement that is being processed further up the recursion or is already met.
        // A class in the set may not be attached yet, which is why the component search alone
        // would not do.
        if (klass == nullptr || processing.Contains(klass) || GameObjectMatchesScriptingClass(gameObject, klass))
            continue;

        int32_t classID = -1;
        Object* script = nullptr;
        // The namespace is compared without regard to case. A class in it that is not a known
        // engine component keeps classID at -1 and still gets the script lookup below; if that
        // finds nothing too, the requirement is passed over without a log entry.
        if (StrICmp(GetScriptingClassNamespace(klass), kEngineNamespace) == 0)
        {
            const int32_t engineClassID = Object::StringToClassID(GetScriptingClassName(klass));
            if (engineClassID != -1 && Object::IsDerivedFromClassID(engineClassID, ClassID_Component))
                classID = engineClassID;
        }
        if (classID == -1)
        {
            script = FindScriptForClass(klass);
            if (script == nullptr)
                continue;
            classID = ClassID_MonoBehaviour;
        }
        // The result is ignored on purpose: a failure is already in the log, and the remaining
        // requirements are still tried.
        AddRequiredComponent(gameObject, classID, script, processing);
    }
}

// Stops at the first null name, so a null firstName adds nothing and reads no argument. A name
// that fails doesn't stop the ones after it. The error can be empty on failure, for example when a
// script destroyed the new component or an engine requirement was already logged, and then nothing
// more is written.
void AddComponentsFromList(GameObject& gameObject, const char* firstName, va_list names)
{
    for (const char* name = firstName; name != nullptr; name = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponentByName(gameObject, name, &error) == nullptr && !error.empty())
            ErrorStringObject(error, gameObject.GetInstanceID());
    }
}

GameObject* NewGameObject()
{
    Object* object = GameObject::Factory(kMemBaseObject, kCreateObjectDefault);
    return static_cast<GameObject*>(Object::AllocateAndAssignInstanceID(object));
}
}

// Keeps the array sorted by pointer value and free of duplicates; Contains does a binary search
// and depends on that order. Returns false when the class was there already.
bool ScriptClassProcessingSet::Insert(ScriptingClassPtr klass)
{
    ScriptingClassPtr* at = std::lower_bound(m_Classes.begin(), m_Classes.end(), klass);
    if (at != m_Classes.end() && *at == klass)
        return false;
    m_Classes.insert(at, klass);
    return true;
}

bool ScriptClassProcessingSet::Contains(ScriptingClassPtr klass) const
{
    return std::binary_search(m_Classes.begin(), m_Classes.end(), klass);
}

bool ComponentMatchesScriptingClass(Component& component, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    // Script behaviours share one class ID, so their class comes from the attached script; engine
    // components map from the ID. A component without a scripting class matches nothing.
    ScriptingClassPtr componentClass = component.GetClassID() == ClassID_MonoBehaviour
                                           ? GetMonoBehaviourClass(component)
                                           : GetScriptingClassForClassID(component.GetClassID());
    return componentClass != nullptr && ScriptingClassIsSubclassOf(componentClass, klass);
}

Component* ProduceAndAttachComponent(GameObject& gameObject, int32_t classID, Object* script, std::string* error)
{
    Object* produced = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.",
                                     Object::ClassIDToString(classID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    // Taken while the component surely exists. The later checks look the ID up and compare
    // pointers only, so they never read through a pointer whose object may be gone. They return
    // null without setting an error.
    const int32_t instanceID = component->GetInstanceID();
    component->Reset();
    // Attached before the script is set and before PostLoad, so script code that runs in those
    // steps finds the component on its game object.
    gameObject.AttachComponent(*component);

    if (classID == ClassID_MonoBehaviour)
    {
        // Script code runs here and may destroy the new component.
        SetMonoBehaviourScript(*component, script);
        if (Object::IDToPointerNoLoad(instanceID) != component)
            return nullptr;
    }

    component->Reset();
    component->SmartReset();
    if (Object::IDToPointerNoLoad(instanceID) != component)
        return nullptr;
    component->PostLoad(kPostLoadCreated);
    // Awake and OnEnable ran by now; a script may have destroyed the component in them.
    if (Object::IDToPointerNoLoad(instanceID) != component)
        return nullptr;
    return component;
}

Component* AddComponentChecked(GameObject& gameObject, int32_t classID, Object* script,
                               ScriptClassProcessingSet& processing, std::string* error)
{
    const char* className = Object::ClassIDToString(classID);
    if (!Object::IsClassRegistered(classID) || !Object::IsDerivedFromClassID(classID, ClassID_Component))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
        return nullptr;
    }

    if (Component* conflict = FindConflictingComponent(gameObject, classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                                     "derived component!",
                                     className, gameObject.GetName(), conflict->GetClassName()));
        return nullptr;
    }

    // Derived classes count too: a base class that isn't repeatable is refused while a component
    // derived from it is present.
    if (gameObject.CountDerivedComponents(classID) > 0 && !IsComponentRepeatable(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     className, gameObject.GetName()));
        return nullptr;
    }

    const uint32_t generatedPrefabBits = ((uint32_t)kNotEditable << Object::kHideFlagsShift) | Object::kPersistentBit;
    // Refused only when all of these bits are set together; a game object that is only persistent,
    // or only not editable, passes.
    if ((gameObject.GetFlagWord() & generatedPrefabBits) == generatedPrefabBits)
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab and "
                                     "can only be modified through an AssetPostprocessor.",
                                     className, gameObject.GetName()));
        return nullptr;
    }

    // Engine requirements come first and are mandatory: one failure gives up the whole addition,
    // with the reason in the log and the caller's error unset. Those attached before it stay. The
    // set records script classes only, so this table must be free of cycles.
    const dynamic_array<int32_t>& required = GetRequiredComponents(classID);
    for (int32_t requiredClassID : required)
    {
        if (gameObject.CountDerivedComponents(requiredClassID) > 0)
            continue;
        if (!AddRequiredComponent(gameObject, requiredClassID, nullptr, processing))
            return nullptr;
    }

    if (classID == ClassID_MonoBehaviour)
    {
        if (script == nullptr)
        {
            SetError(error, "Can't add script behaviour because the script couldn't be found.");
            return nullptr;
        }
        // Tested before the class enters the set, so a script that can't be attached doesn't pull
        // in the components its attributes ask for.
        const std::string statusText = ScriptStatusText(*script);
        if (!statusText.empty())
        {
            SetError(error, statusText);
            return nullptr;
        }
        ScriptingClassPtr scriptClass = GetMonoScriptClass(*script);
        if (scriptClass != nullptr)
        {
            // Must precede the requirements. If A requires B and B requires A, adding A records A
            // and goes on to B; B records itself, finds A in the set and skips it. B is attached
            // first, then A.
            processing.Insert(scriptClass);
            AddScriptRequirements(gameObject, scriptClass, processing);
        }
    }

    // Reached by direct requests: AddRequiredComponent turns abstract requirements away before
    // calling here.
    if (IsAbstractClass(classID))
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     className, className));
        return nullptr;
    }

    return ProduceAndAttachComponent(gameObject, classID, classID == ClassID_MonoBehaviour ? script : nullptr, error);
}

Component* AddComponent(GameObject& gameObject, int32_t classID, Object* script, std::string* error)
{
    // A fresh set for each outermost request; its entries are not removed while the recursion
    // runs.
    ScriptClassProcessingSet processing;
    return AddComponentChecked(gameObject, classID, script, processing, error);
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    if (name == nullptr)
        name = "";
    // The sizeof counts the terminating zero, hence the minus one: 13 - 1 skips the 12 characters
    // of the prefix, and "KavraEngine.Transform" becomes "Transform". The error texts below show
    // the shortened name.
    if (BeginsWith(name, kEngineNamePrefix))
        name += sizeof(kEngineNamePrefix) - 1;

    // Engine components win over scripts of the same name. A name that belongs to an engine class
    // other than a component still gets the script lookup, and classID then selects which of the
    // two errors is given.
    const int32_t classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID_Component))
        return AddComponent(gameObject, classID, nullptr, error);

    if (Object* script = FindScriptByClassName(name))
        return AddComponent(gameObject, ClassID_MonoBehaviour, script, error);

    if (classID == -1)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsV(GameObject& gameObject, const char* firstName, va_list names)
{
    va_list copy;
    // Reading a va_list may advance the caller's own, depending on the platform, so the names are
    // read from a copy and the caller's list stays where it was.
    va_copy(copy, names);
    AddComponentsFromList(gameObject, firstName, copy);
    va_end(copy);
}

// The arguments must end with a null of pointer type, since each is read as a const char*; a plain
// 0 is an int and may be read wrongly.
void AddComponents(GameObject& gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentsFromList(gameObject, firstName, names);
    va_end(names);
}

// Activation is up to the caller and comes before the components are added. The game object is
// returned even when some or all of the named components failed; those failures show only in the
// log.
GameObject* CreateGameObjectWithHideFlagsV(const char* name, bool activate, int32_t hideFlags,
                                           const char* firstComponentName, va_list names)
{
    GameObject* gameObject = NewGameObject();
    if (gameObject == nullptr)
        return nullptr;
    gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->PostLoad(kPostLoadCreated);
    if (activate)
        gameObject->Activate();
    AddComponentsV(*gameObject, firstComponentName, names);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int32_t hideFlags,
                                          const char* firstComponentName, ...)
{
    va_list names;
    va_start(names, firstComponentName);
    GameObject* gameObject = CreateGameObjectWithHideFlagsV(name, activate, hideFlags, firstComponentName, names);
    va_end(names);
    return gameObject;
}

// Always activates, through the GameObject overload of ResetAndName.
GameObject* CreateGameObjectV(const char* name, const char* firstComponentName, va_list names)
{
    GameObject* gameObject = NewGameObject();
    if (gameObject == nullptr)
        return nullptr;
    ResetAndName(*gameObject, name);
    AddComponentsV(*gameObject, firstComponentName, names);
    return gameObject;
}

GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...)
{
    va_list names;
    va_start(names, firstComponentName);
    GameObject* gameObject = CreateGameObjectV(name, firstComponentName, names);
    va_end(names);
    return gameObject;
}

void ResetAndName(Object& object, const char* name)
{
    object.Reset();
    object.SetName(name);
    object.PostLoad(kPostLoadCreated);
}

void ResetAndName(GameObject& gameObject, const char* name)
{
    // The cast selects the Object overload; without it this function would call itself without
    // end.
    ResetAndName(static_cast<Object&>(gameObject), name);
    gameObject.Activate();
}

// For an object that keeps its name: unlike ResetAndName it runs SmartReset as well, and it loads
// with the default mode instead of the created one.
void ResetAndPostLoad(Object& object)
{
    object.Reset();
    object.SmartReset();
    object.PostLoad(kPostLoadDefault);
}
