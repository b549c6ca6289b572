// Stored references that name an object of another class than their field's: for every engine class
// that stores references, a file written by the data writer whose references name objects of a
// wrong class, read through the asset file manager. Each reference keeps its ID but resolves to
// null, and loading and waking the object survives it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Stand-ins for the decoys while writing: the writer maps them to their file IDs.
constexpr int32_t kDecoyTextAssetID = 2000002;
constexpr int32_t kDecoyGameObjectID = 2000004;
constexpr int32_t kOwnerGameObjectID = 2000006;
constexpr int32_t kDecoyTextAssetFileID = 2;
constexpr int32_t kDecoyGameObjectFileID = 3;
constexpr int32_t kOwnerGameObjectFileID = 4;

struct ReferenceField
{
    int32_t target; // -1 for a target that is no engine class
    bool array;
};

// The reference fields' target classes in transfer order; an array's elements are one entry.
void CollectReferenceFields(const TypeTree& node, bool inArray, std::vector<ReferenceField>& fields)
{
    const std::string type(node.m_Type.c_str());
    if (type.size() > 6 && type.compare(0, 5, "PPtr<") == 0 && type.back() == '>')
    {
        fields.push_back({Object::StringToClassID(type.substr(5, type.size() - 6)), inArray});
        return;
    }
    for (const TypeTree& child : node.m_Children)
        CollectReferenceFields(child, inArray || node.m_IsArray != 0, fields);
}

// The target of each stored reference in transfer order: the fields outside arrays, and the
// elements of the one array that holds any. False when that cannot be told apart.
bool MatchReferenceTargets(const std::vector<ReferenceField>& fields, size_t stored, std::vector<int32_t>& targets)
{
    size_t singles = 0;
    size_t arrays = 0;
    for (const ReferenceField& field : fields)
        (field.array ? arrays : singles) += 1;
    if (stored < singles || (stored > singles && arrays != 1))
    {
        // Several arrays: fine only while all of them are empty.
        if (stored != singles)
            return false;
    }
    targets.clear();
    for (const ReferenceField& field : fields)
    {
        if (!field.array)
            targets.push_back(field.target);
        else if (arrays == 1)
            targets.insert(targets.end(), stored - singles, field.target);
    }
    return targets.size() == stored;
}

// Reads every reference of an object in transfer order; with replacements, stores those instead.
class WrongClassReferenceVisitor : public ReferenceRemapFunctor
{
public:
    int32_t Remap(int32_t instanceID, uint32_t) override
    {
        const size_t index = seen.size();
        seen.push_back(instanceID);
        return index < replacements.size() ? replacements[index] : instanceID;
    }

    std::vector<int32_t> replacements;
    std::vector<int32_t> seen;
};

std::vector<int32_t> ReadReferences(Object& object)
{
    WrongClassReferenceVisitor visitor;
    ReferenceRemapTransfer transfer(0, false, &visitor);
    object.TransferEntry(transfer);
    return visitor.seen;
}

void StoreReferences(Object& object, const std::vector<int32_t>& ids)
{
    WrongClassReferenceVisitor visitor;
    visitor.replacements = ids;
    ReferenceRemapTransfer transfer(0, true, &visitor);
    object.TransferEntry(transfer);
}

// An object that is not of the target class: a text asset, else a game object; 0 when both are
// (references to any object).
int32_t WrongClassDecoy(int32_t target)
{
    if (target == -1 || !Object::IsDerivedFromClassID(ClassID_TextAsset, target))
        return kDecoyTextAssetID;
    if (!Object::IsDerivedFromClassID(ClassID_GameObject, target))
        return kDecoyGameObjectID;
    return 0;
}

int32_t DecoyFileID(int32_t decoy)
{
    return decoy == kDecoyTextAssetID ? kDecoyTextAssetFileID : kDecoyGameObjectFileID;
}

struct WrongClassCase
{
    int32_t classID = 0;
    std::vector<int32_t> targets;
    // The component's own game object stays right: the references after it are the wrong ones.
    bool component = false;
};

// Every class whose fresh object stores references, with their target classes.
std::vector<WrongClassCase> ClassesWithReferences()
{
    std::vector<WrongClassCase> cases;
    dynamic_array<int32_t> classes;
    Object::FindAllDerivedClasses(ClassID_Object, classes, true);
    for (int32_t classID : classes)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        object->Reset();
        TypeTree tree;
        {
            TypeTreeBuilder builder(tree, TransferInstructionFlags::kReadWriteFromSerializedFile);
            object->TransferEntry(builder);
        }
        WrongClassCase c;
        c.classID = classID;
        std::vector<ReferenceField> fields;
        CollectReferenceFields(tree, false, fields);
        const size_t stored = ReadReferences(*object).size();
        c.component = Object::IsDerivedFromClassID(classID, ClassID_Component);
        DeleteObjectInternal(object);
        EXPECT_TRUE(MatchReferenceTargets(fields, stored, c.targets)) << Object::ClassIDToString(classID);
        if (!c.targets.empty())
            cases.push_back(c);
    }
    return cases;
}

// Writes the object of the case at file ID 1 with its references naming wrong-class decoys, the
// decoys, and (for a component) its game object.
bool WriteWrongClassFile(const WrongClassCase& c, const std::string& path, std::vector<int32_t>& decoys)
{
    SerializedFileWriter writer;
    writer.MapReference(kDecoyTextAssetID, 0, kDecoyTextAssetFileID);
    writer.MapReference(kDecoyGameObjectID, 0, kDecoyGameObjectFileID);
    writer.MapReference(kOwnerGameObjectID, 0, kOwnerGameObjectFileID);
    Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    GameObject* owner = nullptr;
    if (c.component)
    {
        owner = NewObject<GameObject>();
        owner->AttachComponent(*static_cast<Component*>(object));
        writer.MapReference(object->GetInstanceID(), 0, 1);
    }
    decoys.clear();
    for (size_t i = 0; i < c.targets.size(); ++i)
        decoys.push_back(c.component && i == 0 ? kOwnerGameObjectID : WrongClassDecoy(c.targets[i]));
    StoreReferences(*object, decoys);
    bool written = writer.AddObject(1, c.classID, *object);
    if (owner != nullptr)
    {
        writer.MapReference(owner->GetInstanceID(), 0, kOwnerGameObjectFileID);
        written = written && writer.AddObject(kOwnerGameObjectFileID, ClassID_GameObject, *owner);
    }
    TextAsset* text = NewObject<TextAsset>();
    GameObject* decoyGameObject = NewObject<GameObject>();
    written = written && writer.AddObject(kDecoyTextAssetFileID, ClassID_TextAsset, *text) &&
              writer.AddObject(kDecoyGameObjectFileID, ClassID_GameObject, *decoyGameObject) &&
              writer.WriteToFile(path);
    DeleteObjectInternal(text);
    DeleteObjectInternal(decoyGameObject);
    if (owner != nullptr)
        DestroyObjectHighLevel(owner, true);
    else
        DeleteObjectInternal(object);
    return written;
}
} // namespace

TEST(WrongClassReferences, EveryStoredReferenceToAnObjectOfAnotherClassResolvesToNull)
{
    LogCapture log;
    const std::vector<WrongClassCase> cases = ClassesWithReferences();
    ASSERT_FALSE(cases.empty());
    std::set<int32_t> covered;
    ScopedDataFiles data;
    for (const WrongClassCase& c : cases)
    {
        const char* className = Object::ClassIDToString(c.classID);
        SCOPED_TRACE(className);
        const std::string path = data.Path(std::string("wrong-") + className);
        std::vector<int32_t> decoys;
        ASSERT_TRUE(WriteWrongClassFile(c, path, decoys));

        Object* loaded = ReadBackObject(data, path, 1);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetClassID(), c.classID);
        const std::vector<int32_t> references = ReadReferences(*loaded);
        ASSERT_EQ(references.size(), decoys.size());
        for (size_t i = 0; i < references.size(); ++i)
        {
            if (decoys[i] == 0 || decoys[i] == kOwnerGameObjectID)
                continue;
            // The reference names the decoy in the file, which is there, but not as the field's class.
            const int32_t decoyID = data.manager->GetInstanceIDFromPathAndFileID(path, DecoyFileID(decoys[i]));
            EXPECT_EQ(references[i], decoyID) << "reference " << i;
            EXPECT_NE(CastInstanceIDToObject(references[i], ClassID_Object), nullptr) << "reference " << i;
            EXPECT_EQ(CastInstanceIDToObject(references[i], c.targets[i]), nullptr) << "reference " << i;
            covered.insert(c.classID);
        }
        if (c.classID == ClassID_MeshFilter)
        {
            EXPECT_EQ(static_cast<MeshFilter*>(loaded)->GetSharedMesh().Get(), nullptr);
        }
        if (c.component)
        {
            GameObject* owner = static_cast<Component*>(loaded)->GetGameObjectPtr();
            ASSERT_NE(owner, nullptr);
            // As a level's objects: no longer file-owned, then switched on, which wakes the
            // components and runs their hooks over the references.
            data.manager->MakeObjectUnpersistent(owner->GetInstanceID(), 0);
            data.manager->MakeObjectUnpersistent(loaded->GetInstanceID(), 0);
            owner->SetActive(false);
            owner->SetActive(true);
            EXPECT_TRUE(owner->IsActive());
            DestroyObjectHighLevel(owner, true);
        }
        DeleteLoadedObjects(data, path);
    }
    RecordProperty("classes_covered", (int)covered.size());
    // The classes the issue names are among those covered.
    EXPECT_EQ(covered.count(ClassID_MeshFilter), 1u);
    EXPECT_EQ(covered.count(ClassID_MeshRenderer), 1u);
}
