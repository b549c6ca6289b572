// The class registry: class records by ID, class names to IDs, the registered-class set and the
// derived-class matrix, and the per-class callback table that drives start-up and shutdown.
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Object.h"

namespace
{
// Kept in static storage so the hot derived-class test never meets a null pointer.
uint32_t s_DerivedClassMatrix[kDerivedClassMatrixWords];
// One bit per class ID, rounded up to whole words: 235 IDs give (235 + 31) / 32 = 8 words.
uint32_t s_RegisteredClasses[(kClassIDCount + 31) / 32];

struct NameEntry
{
    const char* name; // points into the record's own name
    int32_t classID;
};

// The class map (indexed by ID, so walks are in ascending ID order) and the name map (sorted by
// strcmp, searched by halves).
struct ClassRegistry
{
    Object::ClassRecord* records[kClassIDCount];
    NameEntry names[kClassIDCount];
    int32_t nameCount;
};

// The start-up and shutdown hooks of one class; any of them may be null and is then skipped.
struct ClassCallbacks
{
    Object::ClassCallback* registerClass;
    Object::ClassCallback* initialize;
    Object::ClassCallback* postInitialize;
    Object::ClassCallback* cleanup;
};

ClassRegistry* s_Registry = nullptr;
ClassCallbacks* s_Callbacks = nullptr;
// The array's length, which is the highest class ID given callbacks plus one, not the number of
// classes that have them.
int32_t s_CallbackCount = 0;

const char s_EmptyClassName[] = "";

ClassRegistry& GetRegistry()
{
    // Registration normally follows the engine start, but a class may be registered first.
    if (s_Registry == nullptr)
    {
        // Zeroed memory is already a valid empty registry: every record is null and nameCount is
        // 0.
        s_Registry = static_cast<ClassRegistry*>(CallocWithLabel(1, sizeof(ClassRegistry), 16, kMemBaseObject,
                                                                  kAllocateOptionNone, __FILE__, __LINE__));
    }
    return *s_Registry;
}

// Position of name in the sorted name map, or where it would go.
int32_t LowerBoundName(const ClassRegistry& registry, const char* name)
{
    // Names before low sort below the wanted name and names from high on do not, so the loop ends
    // on the first name that is not below it, or on nameCount.
    int32_t low = 0;
    int32_t high = registry.nameCount;
    while (low < high)
    {
        int32_t mid = (low + high) / 2;
        if (strcmp(registry.names[mid].name, name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The upper part of the bit number picks the word and the low five bits the place in it: bit 70 is
// bit 6 of word 2.
inline void SetBit(uint32_t* words, uint32_t bit, bool value)
{
    if (value)
        words[bit >> 5] |= 1u << (bit & 31);
    else
        words[bit >> 5] &= ~(1u << (bit & 31));
}

char ToLowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool EqualsCaseInsensitiveASCII(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        if (ToLowerASCII(*a) != ToLowerASCII(*b))
            return false;
    }
    // The loop stops when either text ends, so they are equal only if both ended: "Mesh" against
    // "MeshFilter" compares 0 with 'F' and fails.
    return *a == *b;
}
}

// Points at static storage, so the address stays good even after DestroyClassRegistry, which only
// clears the bits.
const uint32_t* const gDerivedClassMatrix = s_DerivedClassMatrix;

void Object::RegisterClass()
{
    RegisterClass(ClassID_Object, -1, "Object", (int32_t)sizeof(Object), nullptr, true);
}

void Object::RegisterClass(int32_t classID, int32_t baseClassID, const char* name, int32_t size,
                           FactoryFunction* factory, bool isAbstract)
{
    if (classID < 0 || classID >= kClassIDCount || name == nullptr)
    {
        ErrorStringFormat("Class ID %d is outside the class ID range and cannot be registered", (int)classID);
        return;
    }
    ClassRegistry& registry = GetRegistry();
    if (registry.records[classID] != nullptr)
        return; // first registration wins; ancestors are requested often

    // A base that is not registered yet leaves this link null and nothing fills it in later, so
    // register a class after its base or its ancestor chain is cut short.
    ClassRecord* base = nullptr;
    if (baseClassID >= 0 && baseClassID < kClassIDCount)
        base = registry.records[baseClassID];

    size_t nameLength = strlen(name);
    ClassRecord* record = KAVRA_NEW(ClassRecord, kMemBaseObject)();
    record->base = base;
    record->factory = factory;
    record->classID = classID;
    // The record owns a copy of the name, so the caller's text need not outlive the call; the
    // extra byte takes the terminator.
    record->name = static_cast<char*>(KAVRA_MALLOC(kMemBaseObject, nameLength + 1));
    memcpy(record->name, name, nameLength + 1);
    record->size = size;
    record->isAbstract = isAbstract;
    registry.records[classID] = record;

    // The last class registered under a name owns it.
    int32_t at = LowerBoundName(registry, record->name);
    if (at < registry.nameCount && strcmp(registry.names[at].name, record->name) == 0)
    {
        // The entry must move to the new record's text as well as its ID, since both belong to the
        // owning record. The earlier class can still be found by its ID.
        registry.names[at].name = record->name;
        registry.names[at].classID = classID;
        return;
    }
    // Opens a gap at the sorted position; the ranges overlap, hence memmove. The array cannot
    // overflow, because it has one slot per class ID and each record adds at most one name.
    memmove(&registry.names[at + 1], &registry.names[at], (size_t)(registry.nameCount - at) * sizeof(NameEntry));
    registry.names[at].name = record->name;
    registry.names[at].classID = classID;
    ++registry.nameCount;
}

// Unlike GetRegistry this does not create the registry, so a query made too early just gets null.
const Object::ClassRecord* Object::ClassIDToClassRecord(int32_t classID)
{
    if (s_Registry == nullptr || classID < 0 || classID >= kClassIDCount)
        return nullptr;
    return s_Registry->records[classID];
}

bool Object::IsClassRegistered(int32_t classID)
{
    return ClassIDToClassRecord(classID) != nullptr;
}

// Returns 0 both for an unregistered class and for one without a base, so the result alone does
// not tell them apart.
int32_t Object::GetSuperClassID(int32_t classID)
{
    const ClassRecord* record = ClassIDToClassRecord(classID);
    if (record == nullptr || record->base == nullptr)
        return 0;
    return record->base->classID;
}

int32_t Object::StringToClassID(const char* name)
{
    if (s_Registry == nullptr || name == nullptr)
        return -1;
    int32_t at = LowerBoundName(*s_Registry, name);
    if (at < s_Registry->nameCount && strcmp(s_Registry->names[at].name, name) == 0)
        return s_Registry->names[at].classID;
    return -1;
}

// The map is sorted with case, so a search by halves would not work and each name is tried in
// turn. Of names that differ only in case, the first in strcmp order wins, which puts capitals
// first.
int32_t Object::StringToClassIDCaseInsensitive(const char* name)
{
    if (s_Registry == nullptr || name == nullptr)
        return -1;
    for (int32_t i = 0; i < s_Registry->nameCount; ++i)
    {
        if (EqualsCaseInsensitiveASCII(s_Registry->names[i].name, name))
            return s_Registry->names[i].classID;
    }
    return -1;
}

const char* Object::ClassIDToString(int32_t classID)
{
    const ClassRecord* record = ClassIDToClassRecord(classID);
    return record != nullptr ? record->name : s_EmptyClassName;
}

// Appends the IDs in ascending order and keeps what result already held. Without a registry it
// adds nothing.
void Object::FindAllDerivedClasses(int32_t classID, dynamic_array<int32_t>& result, bool onlyNonAbstract)
{
    if (s_Registry == nullptr)
        return;
    for (int32_t i = 0; i < kClassIDCount; ++i)
    {
        const ClassRecord* record = s_Registry->records[i];
        if (record == nullptr || !IsDerivedFromClassID(i, classID))
            continue;
        if (onlyNonAbstract && record->isAbstract)
            continue;
        result.push_back(i);
    }
}

void Object::RegisterClassCallbacks(int32_t classID, ClassCallback* registerClass, ClassCallback* initialize,
                                    ClassCallback* postInitialize, ClassCallback* cleanup)
{
    if (classID < 0 || classID >= kClassIDCount)
    {
        ErrorStringFormat("Class ID %d is outside the class ID range; its callbacks are ignored", (int)classID);
        return;
    }
    if (classID >= s_CallbackCount)
    {
        // The array is indexed by class ID, so it grows to reach this one. Count and pointer
        // change only once the allocation has succeeded.
        ClassCallbacks* grown = static_cast<ClassCallbacks*>(
            KAVRA_REALLOC(kMemBaseObject, s_Callbacks, (size_t)(classID + 1) * sizeof(ClassCallbacks)));
        if (grown == nullptr)
        {
            ErrorString("Out of memory registering class callbacks");
            return;
        }
        // Clears the new tail, because the loops below test every slot for null. With a count of 5
        // and class ID 9 the array grows to 10 entries and 5 to 9 are cleared.
        memset(&grown[s_CallbackCount], 0, (size_t)(classID + 1 - s_CallbackCount) * sizeof(ClassCallbacks));
        s_Callbacks = grown;
        s_CallbackCount = classID + 1;
    }

    ClassCallbacks& entry = s_Callbacks[classID];
    // A slot counts as taken when at least one callback is set; a class registered with four nulls
    // leaves it free.
    if (entry.registerClass != nullptr || entry.initialize != nullptr || entry.postInitialize != nullptr ||
        entry.cleanup != nullptr)
    {
        char message[512];
        snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique",
                 (int)classID);
        KAVRA_LOG_AT(message, LogMode::Error | LogMode::Fatal | LogMode::Critical);
    }
    entry.registerClass = registerClass;
    entry.initialize = initialize;
    entry.postInitialize = postInitialize;
    entry.cleanup = cleanup;
}

void Object::InitializeAllClasses()
{
    // A register callback may register further callbacks; re-read the count each time.
    for (int32_t i = 0; i < s_CallbackCount; ++i)
    {
        if (s_Callbacks[i].registerClass != nullptr)
            s_Callbacks[i].registerClass();
    }
    // Comes after all register callbacks, as it reads the finished records. A class registered
    // later has no bits until this is run again.
    BuildClassBitSets();
}

void Object::BuildClassBitSets()
{
    ClassRegistry& registry = GetRegistry();
    // Bits are only ever set in the matrix below, so it has to start empty; this makes a rebuild
    // after further registrations correct. The row of class j starts at bit j * 235: class 4 with
    // base 2 sets bits 944 and 942.
    memset(s_DerivedClassMatrix, 0, sizeof(s_DerivedClassMatrix));
    for (int32_t j = 0; j < kClassIDCount; ++j)
    {
        const ClassRecord* derived = registry.records[j];
        // Written for both outcomes, so this set needs no clearing first.
        SetBit(s_RegisteredClasses, (uint32_t)j, derived != nullptr);
        if (derived == nullptr)
            continue;
        // Walking the base chain sets exactly the ancestors (and j itself).
        for (const ClassRecord* r = derived; r != nullptr; r = r->base)
            SetBit(s_DerivedClassMatrix, (uint32_t)(r->classID + j * kClassIDCount), true);
    }
}

void Object::CallInitializeClass()
{
    for (int32_t i = 0; i < s_CallbackCount; ++i)
    {
        if (s_Callbacks[i].initialize != nullptr)
            s_Callbacks[i].initialize();
    }
}

void Object::CallPostInitializeClass()
{
    for (int32_t i = 0; i < s_CallbackCount; ++i)
    {
        if (s_Callbacks[i].postInitialize != nullptr)
            s_Callbacks[i].postInitialize();
    }
}

// Runs the cleanup hooks in ascending ID order, then drops the whole callback table, so callbacks
// must be registered again before another start. The class records stay until
// DestroyClassRegistry.
void Object::CleanupAllClasses()
{
    for (int32_t i = 0; i < s_CallbackCount; ++i)
    {
        if (s_Callbacks[i].cleanup != nullptr)
            s_Callbacks[i].cleanup();
    }
    KAVRA_FREE(kMemBaseObject, s_Callbacks);
    s_Callbacks = nullptr;
    s_CallbackCount = 0;
}

void DestroyClassRegistry()
{
    if (s_Registry == nullptr)
        return;
    for (int32_t i = 0; i < kClassIDCount; ++i)
    {
        Object::ClassRecord* record = s_Registry->records[i];
        if (record == nullptr)
            continue;
        // The name is a separate allocation owned by the record and goes first, while the record
        // can still be read.
        KAVRA_FREE(kMemBaseObject, record->name);
        KAVRA_DELETE(record, kMemBaseObject);
    }
    KAVRA_FREE(kMemBaseObject, s_Registry);
    s_Registry = nullptr;
    // With the records gone, stale bits would go on reporting classes and ancestors that are no
    // longer registered.
    memset(s_DerivedClassMatrix, 0, sizeof(s_DerivedClassMatrix));
    memset(s_RegisteredClasses, 0, sizeof(s_RegisteredClasses));
}

// Creates the registry if there is none yet and otherwise leaves it as it is, so classes
// registered earlier are kept.
void CreateClassRegistry()
{
    GetRegistry();
}
