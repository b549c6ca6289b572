// Reading engine objects out of a serialized file: producing them through the class registry and
// filling them through their transfer entry points.
#include <set>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/SerializedFile.h"

// Takes the size from the record of the object's class and passes 0 when there is none, so a
// missing record is not an error here.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    const Object::ClassRecord* record = Object::ClassIDToClassRecord(object.GetClassID());
    GenerateTypeTree(object, tree, flags, record != nullptr ? record->size : 0);
}

// Fills the object in place when the caller passes one; instanceID is then not used, since it only
// feeds Produce. Each early return comes before any data is read and leaves the pointer as it was
// passed, so a null stays null.
void SerializedFile::ReadObject(int32_t fileID, int32_t instanceID, ObjectCreationMode mode, bool isPersistent,
                                TypeTree** storedTree, bool* layoutChanged, Object*& object)
{
    // Cleared before the first return, so callers never see stale results when the object is
    // missing, destroyed or refused.
    if (storedTree != nullptr)
        *storedTree = nullptr;
    if (layoutChanged != nullptr)
        *layoutChanged = false;
    const ObjectInfo* info = FindObjectInfo(fileID);
    if (info == nullptr || info->isDestroyed)
        return;

    // A type the file does not describe cannot be read; refuse before anything is produced.
    if (!m_Types.empty())
    {
        auto type = m_Types.find(info->typeID);
        if (type == m_Types.end() || type->second.GetOldType() == nullptr)
        {
            ErrorStringFormat(
                "The object %d in '%s' has type %d, which the file does not describe; the object is not read.",
                info->fileID, GetPathName().c_str(), info->typeID);
            return;
        }
    }

    if (object == nullptr)
    {
        object = Object::Produce(info->classID, instanceID, kMemBaseObject, mode);
        if (object == nullptr)
        {
            ErrorStringFormat("Could not produce class with ID %d", (int)info->classID);
            return;
        }
    }

    const Object::ClassRecord* record = Object::ClassIDToClassRecord(info->classID);
    object->SetPersistent(isPersistent);
    const ObjectReadResult result =
        ReadObjectData(*info, *object, info->classID, Object::ClassIDToString(info->classID), record != nullptr ? record->size : 0,
                       mode == kCreateObjectFromNonMainThread);
    if (storedTree != nullptr)
        *storedTree = result.storedTree;
    if (layoutChanged != nullptr)
        *layoutChanged = result.layoutChanged;
    // Comes after the data read, so these flags are the last ones set here.
    if (m_Options & SerializedFileOptions::kBuiltinResources)
        object->SetHideFlags(kHideFlagsAll);
}

// Appends to the list without clearing it. Destroyed entries and classes without a factory are
// left out, so with 3 IDs already there and 10 objects the reserve of 13 is an upper bound.
void SerializedFile::GetAllFileIDs(std::vector<int32_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed != 0)
            continue;
        const Object::ClassRecord* record = Object::ClassIDToClassRecord(info.classID);
        if (record != nullptr && record->factory != nullptr)
            out.push_back(info.fileID);
    }
}

void SerializedFile::MakeCurrentTypeTrees(bool (*readInRanges)(int32_t classID))
{
    if (m_Types.empty())
        return;
    std::set<int32_t> done;
    for (const ObjectInfo& info : m_Objects)
    {
        // The insert must stay last: a destroyed or rejected object must not mark its type as
        // done, or a later usable object of that type would be skipped.
        if (info.isDestroyed != 0 || !readInRanges(info.classID) || !done.insert(info.typeID).second)
            continue;
        auto type = m_Types.find(info.typeID);
        if (type == m_Types.end() || type->second.GetOldType() == nullptr || type->second.GetNewType() != nullptr)
            continue;
        // Only shows the class's layout: an ID of its own, never registered.
        Object* object = Object::Produce(info.classID, -1, kMemBaseObject, kCreateObjectFromNonMainThread);
        if (object == nullptr)
            continue;
        // Where layouts differ per instance, one sample cannot stand for the type, so no new tree
        // is set; the sample is destroyed either way.
        if (!object->IsTypeTreePerInstance())
        {
            TypeTree* current = KAVRA_NEW(TypeTree, kMemTypeTree)();
            GenerateTypeTree(*object, *current, m_Options | TransferInstructionFlags::kBuildingCurrentTypeTree);
            type->second.SetNewType(current);
        }
        Object::DestroyAndFree(object);
    }
}

// Scopes nest: each remembers the previous current one and the destructor puts it back, so they
// must end in reverse order of creation.
SerializedFileRangeRead::SerializedFileRangeRead(const SerializedFile& file)
    : m_File(&file)
    , m_Previous(s_Current)
{
    if (file.m_Source != nullptr)
        m_Source = file.m_Source->OpenAnother();
    s_Current = this;
}

SerializedFileRangeRead::~SerializedFileRangeRead()
{
    s_Current = m_Previous;
    if (m_Source != nullptr)
    {
        // The release works on the source, so it has to come before the source is deleted.
        CachedReader::ReleaseHeld(*m_Source, m_Held);
        KAVRA_DELETE(m_Source, kMemFile);
    }
}
