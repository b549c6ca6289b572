#pragma once
// The root of every engine class. An object carries its instance ID, one packed flag word (memory
// label, hide flags, persistence, class ID), the head of its event list and the link to its managed
// wrapper. The class registry, instance-ID assignment, the instance-ID map and low-level deletion
// are static services of this class.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagedObjectHost.h"

class DirectWriter;
class DirectReader;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
class DirectReaderSwapped;
class ConvertingReader;
class InstanceIDMap;

// How an object is being created; passed to factories, constructors and Object::Produce.
enum ObjectCreationMode : int32_t
{
    // Registered now, under the object-creation lock.
    kCreateObjectDefault = 0,
    // Read by a background loading thread: not registered now (the loader registers it later).
    kCreateObjectFromNonMainThread = 1,
    // Registered now without taking the lock: the caller holds it.
    kCreateObjectDefaultNoLock = 2,
};

// Modes handed to Object::PostLoad. The loaders' modes are bit sets: kPostLoadReadFromFileBit
// (read from a file) and kPostLoadFromLoadingThreadBit (read on a loading thread, integrated on
// the main thread).
constexpr int32_t kPostLoadReadFromFileBit = 1;
constexpr int32_t kPostLoadFromLoadingThreadBit = 2;
// Made, reset or changed in code.
constexpr int32_t kPostLoadDefault = 0;
constexpr int32_t kPostLoadReadOnMainThread = kPostLoadReadFromFileBit;
constexpr int32_t kPostLoadThreadedIntegration = kPostLoadReadFromFileBit | kPostLoadFromLoadingThreadBit;
// Created whole at run time: cloned, serialized-copied or made by an engine service.
constexpr int32_t kPostLoadCreated = 4;
// A component woken by its game object's activation.
constexpr int32_t kPostLoadActivation = 8;

// Hide flag bits (the four bits Object::SetHideFlags stores).
constexpr int32_t kHideInHierarchy = 1;
constexpr int32_t kHideInInspector = 2;
constexpr int32_t kDontSave = 4;
constexpr int32_t kNotEditable = 8;
// Engine-made objects that are never shown, saved or edited.
constexpr int32_t kHideAndDontSave = kHideInHierarchy | kDontSave | kNotEditable;
constexpr int32_t kHideFlagsAll = kHideInHierarchy | kHideInInspector | kDontSave | kNotEditable;
static_assert(kHideAndDontSave == 13 && kHideFlagsAll == 0xF, "hide flag values are stored in files");

// The hot derived-class bit matrix: bit (base + derived * kClassIDCount).
constexpr int32_t kDerivedClassMatrixBits = kClassIDCount * kClassIDCount;
constexpr int32_t kDerivedClassMatrixWords = (kDerivedClassMatrixBits + 31) / 32;
extern const uint32_t* const gDerivedClassMatrix;

class Object
{
public:
    typedef Object* FactoryFunction(MemoryLabel label, ObjectCreationMode mode);
    typedef void ClassCallback();

    struct ClassRecord
    {
        ClassRecord* base; // null for the root and for a class registered before its base
        FactoryFunction* factory; // null for Object; abstract classes' factories return null
        int32_t classID;
        char* name; // owned
        int32_t size;
        bool isAbstract;
    };

    // Flag word layout.
    enum : uint32_t
    {
        kMemoryLabelBits = 13,
        kMemoryLabelMask = (1u << kMemoryLabelBits) - 1,
        kOwnedByLabelAllocatorBit = 1u << 13,
        kUnusedBit14 = 1u << 14,
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xFu << kHideFlagsShift,
        kPersistentBit = 1u << 19,
        kClassIDShift = 20,
        kLowBitsMask = (1u << kClassIDShift) - 1,
    };

    Object(MemoryLabel label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in this order. The destructor unlinks the managed wrapper; engine objects
    // are never deleted directly but through DeleteObjectInternal or the other deletion paths.
    virtual ~Object();
    // Frees run-time data that can be rebuilt; whether there was any.
    virtual bool UnloadRuntimeData() { return false; }
    // After loading, creation in code, cloning or a property change; mode bits set by the caller.
    virtual void PostLoad(int32_t mode) {}
    // The part of post-load work that may run on the loading thread.
    virtual void PostLoadThreaded() {}
    virtual void CheckConsistency() {}
    // Sets the class's default values.
    virtual void Reset() {}
    virtual void SmartReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    // A per-class constant for the reference scan.
    virtual bool IsReferenceScanExempt() const { return false; }
    // Stores the low four bits.
    virtual void SetHideFlags(int32_t flags);
    virtual int32_t GetRuntimeMemorySize() const { return 0; }
    virtual int32_t GetClassIDVirtual() const { return ClassID_Object; }
    // True when the stored layout differs between instances of the class.
    virtual bool IsTypeTreePerInstance() const { return false; }
    // One entry point per transfer kind; each class runs its Transfer (wrapped in a "Base" node
    // for the tree builder and the converting reader).
    virtual void TransferEntry(DirectWriter& transfer) {}
    virtual void TransferEntry(DirectReader& transfer) {}
    virtual void TransferEntry(ReferenceRemapTransfer& transfer) {}
    virtual void TransferEntry(TypeTreeBuilder& transfer) {}
    virtual void TransferEntry(DirectReaderSwapped& transfer) {}
    virtual void TransferEntry(ConvertingReader& transfer) {}

    // Object's own part of every transfer names no field.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) {}

    static int32_t GetClassIDStatic() { return ClassID_Object; }
    static const char* GetClassStringStatic() { return "Object"; }
    static bool IsAbstractStatic() { return true; }
    // Registers ID 0 "Object": no base, no factory, abstract.
    static void RegisterClass();

    int32_t GetInstanceID() const { return m_InstanceID; }
    // Valid once the instance ID has been assigned.
    int32_t GetClassID() const { return (int32_t)(m_Bits >> kClassIDShift); }
    MemoryLabel GetMemoryLabel() const { return (MemoryLabel)(m_Bits & kMemoryLabelMask); }
    int32_t GetHideFlags() const { return (int32_t)((m_Bits & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    bool IsOwnedByLabelAllocator() const { return (m_Bits & kOwnedByLabelAllocatorBit) != 0; }
    uint32_t GetFlagWord() const { return m_Bits; }
    void SetPersistent(bool persistent);
    void AssignClassIDFromVirtual();
    const char* GetClassName() const { return ClassIDToString(GetClassID()); }
    // Sets the ID without registering it (file loaders set the IDs of objects they read).
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

    // Managed wrapper link. The raw pointer is kept only beside a pinned strong handle (a pinned
    // object never moves); a weak link keeps the handle alone and its wrapper is read through the
    // handle's target.
    // Non-null: a strong handle is stored with the pointer (previous values are overwritten, not
    // released). Null: the linked wrapper forgets this object and the handle is freed.
    void SetCachedScriptingObject(ScriptingObjectPtr object);
    // Readable without the object-creation lock (acquire): a non-null wrapper is fully linked.
    ScriptingObjectPtr GetCachedScriptingObject() const
    {
        return std::atomic_ref<ScriptingObjectPtr>(const_cast<ScriptingObjectPtr&>(m_CachedScriptingObject))
            .load(std::memory_order_acquire);
    }
    ScriptingObjectHandle GetManagedHandle() const { return m_ManagedHandle; }
    // Keeps only a weak handle to the wrapper (so it can be collected); the pointer becomes null and
    // the wrapper forgets this object.
    void MakeManagedHandleWeak();
    // Back to a strong link (the wrapper names this object again) when the wrapper still exists;
    // whether it did.
    bool MakeManagedHandleStrong();

    // Event subscriptions (newest first).
    bool AddEvent(EventManager::EventCallback* callback, void* userData);
    void RemoveEvent(EventManager::EventCallback* callback, void* userData);
    bool HasEvent(EventManager::EventCallback* callback, void* userData) const;
    void InvokeEvent(int32_t eventType);
    bool HasEventList() const { return m_EventIndex != nullptr; }

    // --- Class registry ---
    static void RegisterClass(int32_t classID, int32_t baseClassID, const char* name, int32_t size,
                              FactoryFunction* factory, bool isAbstract);
    static const ClassRecord* ClassIDToClassRecord(int32_t classID);
    // 0 for a class without base record or that is not registered.
    static int32_t GetSuperClassID(int32_t classID);
    // -1 when no class has exactly that name.
    static int32_t StringToClassID(const char* name);
    static int32_t StringToClassID(const std::string& name) { return StringToClassID(name.c_str()); }
    static int32_t StringToClassIDCaseInsensitive(const char* name);
    static int32_t StringToClassIDCaseInsensitive(const std::string& name)
    {
        return StringToClassIDCaseInsensitive(name.c_str());
    }
    // The registered name; an empty text for an unknown ID.
    static const char* ClassIDToString(int32_t classID);
    static const char* ClassIDToString(const Object& object) { return ClassIDToString(object.GetClassID()); }
    // One bit of the derived-class matrix; only meaningful after InitializeAllClasses.
    static bool IsDerivedFromClassID(int32_t derivedClassID, int32_t baseClassID)
    {
        if (derivedClassID == baseClassID)
            return true;
        // IDs read from data are not trusted to be in range.
        if ((uint32_t)derivedClassID >= (uint32_t)kClassIDCount || (uint32_t)baseClassID >= (uint32_t)kClassIDCount)
            return false;
        const uint32_t bit = (uint32_t)(baseClassID + derivedClassID * kClassIDCount);
        return ((gDerivedClassMatrix[bit >> 5] >> (bit & 31)) & 1u) != 0;
    }
    static bool IsClassRegistered(int32_t classID);
    // Appends, in ascending ID order, every registered class derived from (or equal to) classID.
    static void FindAllDerivedClasses(int32_t classID, dynamic_array<int32_t>& result, bool onlyNonAbstract);

    static void RegisterClassCallbacks(int32_t classID, ClassCallback* registerClass, ClassCallback* initialize,
                                       ClassCallback* postInitialize, ClassCallback* cleanup);
    // Runs the register callbacks in ascending ID order, then builds the bit sets.
    static void InitializeAllClasses();
    // Rebuilds the registered-class set and the derived-class matrix from the records.
    static void BuildClassBitSets();
    static void CallInitializeClass();
    static void CallPostInitializeClass();
    // Runs the cleanup callbacks, then forgets the callback table.
    static void CleanupAllClasses();

    // Engine start and shutdown: the class maps, the bit sets and the instance-ID map.
    static void StaticInitialize();
    static void StaticDestroy();

    // --- Instance IDs ---
    // Assigns the next run-time ID and the class-ID bits, and registers the object.
    static Object* AllocateAndAssignInstanceID(Object* object);
    // A new object of the class, or null for an unknown or abstract class. instanceID 0 takes a
    // fresh run-time ID; registration follows the creation mode.
    static Object* Produce(int32_t classID, int32_t instanceID, MemoryLabel label, ObjectCreationMode mode);
    static void RegisterInstanceID(Object* object);
    // Re-derives the class-ID bits and registers without locking; the caller holds the lock.
    static void RegisterInstanceIDNoLock(Object* object);
    // Room in the instance-ID map for count more objects, before registering a batch; the caller
    // holds the lock.
    static void ReserveInstanceIDsNoLock(size_t count);
    // Destroy events, out of the map, ID 0. The caller holds the lock.
    static void UnregisterInstance(Object* object);
    // UnregisterInstance, destructor, free, without the lock and without the persistence step.
    static void DeleteUnlocked(Object* object);
    // Destructor and free only.
    static void DestroyAndFree(Object* object);

    // The standard dereference: the live object, else a load from the asset files.
    static Object* IDToPointer(int32_t instanceID);
    // Map lookup only: no lock, no loading.
    static Object* IDToPointerNoLoad(int32_t instanceID);
    // Starts fetching the map slot of the ID into the cache: for loops that look up many IDs.
    static void PrefetchInstanceID(int32_t instanceID);
    static Object* LockedIDToPointer(int32_t instanceID);
    // For any thread; loading threads take the lock and the thread-safe read.
    static Object* IDToPointerThreadSafe(int32_t instanceID);
    // Zeroes every ID of the array that names a live object.
    static void ClearLoadedInstanceIDs(int32_t* instanceIDs, int32_t count);
    // Every live object whose class derives from classID; with no vector only counts.
    static int32_t FindObjectsOfType(int32_t classID, dynamic_array<Object*>* result, bool sortByAddress);
    static int32_t FindAllDerivedObjects(int32_t classID, dynamic_array<int32_t>* result, bool sortByID);
    // The same objects with their IDs, in ID order, read from the map without touching the objects.
    struct WithID
    {
        int32_t instanceID;
        Object* object;
        bool operator<(const WithID& other) const { return instanceID < other.instanceID; }
    };
    static int32_t FindAllDerivedObjectsWithIDs(int32_t classID, dynamic_array<WithID>* result);
    static size_t GetLoadedObjectCount();
    static const InstanceIDMap* GetInstanceIDMap() { return s_IDToPointer; }
    // Grows whenever an object leaves the instance-ID map. While it stays the same, every object
    // seen in the map is still there under its ID: loops over many objects keep their pointers
    // instead of looking each one up again.
    static uint64_t GetUnregisterCount() { return s_UnregisterCount.load(std::memory_order_relaxed); }

    // Lowers the run-time counter to -10000 when it is above; never raises it.
    static void AdvanceRuntimeInstanceIDCounter();
    // The last run-time ID handed out (initially -10).
    static int32_t GetRuntimeInstanceIDCounter();

private:
    static void InsertIntoMap(Object* object);
    void UnlinkManagedWrapper();
    void StoreCachedScriptingObject(ScriptingObjectPtr object);

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventManager::EventIndex m_EventIndex;
    ScriptingObjectHandle m_ManagedHandle;
    ScriptingObjectPtr m_CachedScriptingObject;

    static InstanceIDMap* s_IDToPointer;
    static std::atomic<uint64_t> s_UnregisterCount;
};

// Takes and releases the recursive object-creation lock (asset loading, batch deletion, integration).
void LockObjectCreation();
void UnlockObjectCreation();

// Positive IDs are loaded on the main thread by the asset-file manager; IDs <= 0 give null.
Object* ReadObjectFromAssetFiles(int32_t instanceID);
// Live, or stored in a loaded file with a registered, non-abstract class.
bool IsObjectAvailable(int32_t instanceID);

// The normal final deletion: persistence step, then under the lock destroy events, unregistration,
// destructor and free with the object's own label. Null does nothing.
void DeleteObjectInternal(Object* object);
// The same without the persistence step: the file mapping stays so the object can be loaded again.
void UnloadObjectInternal(Object* object);
// Drops the ID's file mapping (file untouched), then unloads the live object, if any.
void DeleteLoadedObjectByID(int32_t instanceID);

// While set, high-level destruction refuses to destroy immediately.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();
