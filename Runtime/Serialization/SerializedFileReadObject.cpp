// Reading engine objects out of a serialized file: producing them through the class registry and
// filling them through their transfer entry points.
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/SerializedFile.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    const Object::ClassRecord* record = Object::ClassIDToClassRecord(object.GetClassID());
    GenerateTypeTree(object, tree, flags, record != nullptr ? record->size : 0);
}

void SerializedFile::ReadObject(int32_t fileID, int32_t instanceID, ObjectCreationMode mode, bool isPersistent,
                                TypeTree** storedTree, bool* layoutChanged, Object*& object)
{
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
    if (m_Options & SerializedFileOptions::kBuiltinResources)
        object->SetHideFlags(kHideFlagsAll);
}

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
