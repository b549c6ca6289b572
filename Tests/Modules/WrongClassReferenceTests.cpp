// Stored references that name an object of another class than their field's: for every engine class
// that stores references or lists of them, a file written by the data writer whose references (and
// one element added to each empty list of references) name objects of a wrong class, read through
// the asset file manager. Each reference keeps its ID (or is dropped by its class) and resolves to
// null, and loading and waking the object survives it.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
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
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferFlags.h"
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

bool IsReferenceType(const TypeTreeString& type)
{
    return type.size() > 6 && type.compare(0, 5, "PPtr<") == 0 && type.back() == '>';
}

int32_t ReferenceTarget(const TypeTreeString& type)
{
    return Object::StringToClassID(std::string(type.c_str() + 5, type.size() - 6));
}

int32_t WrongClassDecoy(int32_t target);
int32_t DecoyFileID(int32_t decoy);

// Walks an object's stored bytes along its type tree, copying them, and notes the target class of
// each reference in stored order (the order the reference transfers visit them). With fill set, an
// empty array of references gets one element naming a wrong-class decoy (a fresh object leaves
// its lists empty).
class StoredReferenceWalker
{
public:
    StoredReferenceWalker(const uint8_t* bytes, size_t size, bool fill) : m_Bytes(bytes), m_Size(size), m_Fill(fill) {}

    bool Walk(const TypeTree& node)
    {
        if (IsReferenceType(node.m_Type))
        {
            targets.push_back(ReferenceTarget(node.m_Type));
            filled.push_back(false);
            if (!Copy(8))
                return false;
        }
        else if (node.m_IsArray != 0)
        {
            if (node.m_Children.size() != 2 || m_Position + 4 > m_Size)
                return false;
            int32_t count = 0;
            memcpy(&count, m_Bytes + m_Position, 4);
            const TypeTree& element = node.m_Children.back();
            const int32_t decoy = IsReferenceType(element.m_Type) ? WrongClassDecoy(ReferenceTarget(element.m_Type)) : 0;
            if (m_Fill && count == 0 && decoy != 0)
            {
                m_Position += 4;
                const int32_t element1[3] = {1, 0, DecoyFileID(decoy)};
                out.insert(out.end(), (const uint8_t*)element1, (const uint8_t*)element1 + sizeof(element1));
                targets.push_back(ReferenceTarget(element.m_Type));
                filled.push_back(true);
                ++filledArrays;
            }
            else
            {
                if (count < 0 || !Copy(4))
                    return false;
                for (int32_t i = 0; i < count; ++i)
                    if (!Walk(element))
                        return false;
            }
        }
        else if (node.m_Children.empty())
        {
            if (node.m_ByteSize < 0 || !Copy((size_t)node.m_ByteSize))
                return false;
        }
        else
        {
            for (const TypeTree& child : node.m_Children)
                if (!Walk(child))
                    return false;
        }
        if ((node.m_MetaFlag & MetaFlag::AlignAfter) != 0)
        {
            m_Position = (m_Position + 3) & ~size_t(3);
            out.resize((out.size() + 3) & ~size_t(3), 0);
        }
        return m_Position <= m_Size;
    }
    bool Finished() const { return m_Position == m_Size; }

    std::vector<uint8_t> out;
    std::vector<int32_t> targets;
    std::vector<bool> filled; // per target: an element this walk added
    int filledArrays = 0;

private:
    bool Copy(size_t count)
    {
        if (m_Position + count > m_Size)
            return false;
        out.insert(out.end(), m_Bytes + m_Position, m_Bytes + m_Position + count);
        m_Position += count;
        return true;
    }

    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Fill;
};

// The decoys stand for themselves in the file being written: (0, their file ID).
class DecoyResolver : public InstanceIDResolver
{
public:
    int32_t LocalToInstanceID(int32_t, int32_t) override { return 0; }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
        for (const std::pair<int32_t, int32_t>& entry : entries)
            if (entry.first == instanceID)
                pathID = entry.second;
    }
    std::vector<std::pair<int32_t, int32_t>> entries;
};

// The object's stored bytes as the data writer stores them, and its type tree.
bool StoredBytes(Object& object, DecoyResolver& resolver, dynamic_array<uint8_t>& bytes, TypeTree& tree)
{
    {
        InstanceIDResolver* previous = SetInstanceIDResolver(&resolver);
        MemoryCacheWriter sink(bytes);
        DirectWriter writer(TransferInstructionFlags::kReadWriteFromSerializedFile, 0);
        writer.GetCachedWriter().InitWrite(sink);
        object.TransferEntry(writer);
        const bool completed = writer.GetCachedWriter().CompleteWriting();
        SetInstanceIDResolver(previous);
        if (!completed)
            return false;
    }
    TypeTreeBuilder builder(tree, 0);
    object.TransferEntry(builder);
    return true;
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
    // The component's own game object stays right: the references after it are the wrong ones.
    bool component = false;
};

// Every class whose fresh object stores references or lists of them.
std::vector<WrongClassCase> ClassesWithReferences()
{
    std::vector<WrongClassCase> cases;
    dynamic_array<int32_t> classes;
    Object::FindAllDerivedClasses(ClassID_Object, classes, true);
    for (int32_t classID : classes)
    {
        // The engine's classes: the test programs' stand-ins take IDs outside its table.
        if (GetEngineBaseClassID(classID) == -1)
            continue;
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        object->Reset();
        DecoyResolver resolver;
        dynamic_array<uint8_t> bytes(kMemSerialization);
        TypeTree tree;
        const bool stored = StoredBytes(*object, resolver, bytes, tree);
        StoredReferenceWalker walker(bytes.data(), bytes.size(), true);
        const bool walked = stored && walker.Walk(tree) && walker.Finished();
        EXPECT_TRUE(walked) << Object::ClassIDToString(classID);
        const size_t visited = ReadReferences(*object).size();
        const bool component = Object::IsDerivedFromClassID(classID, ClassID_Component);
        DeleteObjectInternal(object);
        if (walked && !walker.targets.empty())
        {
            EXPECT_EQ(visited, walker.targets.size() - (size_t)walker.filledArrays) << Object::ClassIDToString(classID);
            cases.push_back({classID, component});
        }
    }
    return cases;
}

// Writes the object of the case at file ID 1 with every reference (and one element of each empty
// list of references) naming a wrong-class decoy, the decoys, and (for a component) its game
// object. targets and decoys: per stored reference, in stored order.
bool WriteWrongClassFile(const WrongClassCase& c, const std::string& path, std::vector<int32_t>& targets,
                         std::vector<int32_t>& decoys, int& filledLists)
{
    SerializedFileWriter writer;
    DecoyResolver resolver;
    resolver.entries = {{kDecoyTextAssetID, kDecoyTextAssetFileID},
                        {kDecoyGameObjectID, kDecoyGameObjectFileID},
                        {kOwnerGameObjectID, kOwnerGameObjectFileID}};
    Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    GameObject* owner = nullptr;
    if (c.component)
    {
        owner = NewObject<GameObject>();
        owner->AttachComponent(*static_cast<Component*>(object));
        writer.MapReference(object->GetInstanceID(), 0, 1);
        resolver.entries.push_back({object->GetInstanceID(), 1});
    }
    bool written = false;
    {
        dynamic_array<uint8_t> bytes(kMemSerialization);
        TypeTree tree;
        StoredBytes(*object, resolver, bytes, tree);
        StoredReferenceWalker plain(bytes.data(), bytes.size(), false);
        plain.Walk(tree);
        decoys.clear();
        for (size_t i = 0; i < plain.targets.size(); ++i)
            decoys.push_back(c.component && i == 0 ? kOwnerGameObjectID : WrongClassDecoy(plain.targets[i]));
        StoreReferences(*object, decoys);
        bytes.clear();
        TypeTree storedTree;
        written = StoredBytes(*object, resolver, bytes, storedTree);
        StoredReferenceWalker filling(bytes.data(), bytes.size(), true);
        written = written && filling.Walk(storedTree) && filling.Finished();
        targets = filling.targets;
        filledLists += filling.filledArrays;
        // The filled elements name their decoys; the rest keep theirs.
        std::vector<int32_t> all;
        size_t kept = 0;
        for (size_t i = 0; i < targets.size(); ++i)
            all.push_back(filling.filled[i] || kept >= decoys.size() ? WrongClassDecoy(targets[i]) : decoys[kept++]);
        decoys = all;
        writer.AddObjectData(1, c.classID, c.classID, filling.out.data(), filling.out.size());
        writer.SetTypeTree(c.classID, storedTree);
    }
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
    int filledLists = 0;
    ScopedDataFiles data;
    for (const WrongClassCase& c : cases)
    {
        const char* className = Object::ClassIDToString(c.classID);
        SCOPED_TRACE(className);
        const std::string path = data.Path(std::string("wrong-") + className);
        std::vector<int32_t> targets;
        std::vector<int32_t> decoys;
        ASSERT_TRUE(WriteWrongClassFile(c, path, targets, decoys, filledLists));

        Object* loaded = ReadBackObject(data, path, 1);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetClassID(), c.classID);
        const std::vector<int32_t> references = ReadReferences(*loaded);
        if (references.size() != decoys.size())
        {
            // The class's consistency check dropped list entries of the wrong class while loading
            // (a transform's children that are no transforms): none of the decoys may be left.
            ASSERT_LT(references.size(), decoys.size());
            for (size_t i = 0; i < decoys.size(); ++i)
            {
                if (decoys[i] == 0 || decoys[i] == kOwnerGameObjectID)
                    continue;
                const int32_t decoyID = data.manager->GetInstanceIDFromPathAndFileID(path, DecoyFileID(decoys[i]));
                EXPECT_EQ(std::count(references.begin(), references.end(), decoyID), 0) << "decoy " << i;
            }
            covered.insert(c.classID);
            DeleteLoadedObjects(data, path);
            continue;
        }
        for (size_t i = 0; i < references.size(); ++i)
        {
            if (decoys[i] == 0 || decoys[i] == kOwnerGameObjectID)
                continue;
            // The reference names the decoy in the file, which is there, but not as the field's class.
            // A class may also drop it while loading (a transform's children that are no
            // transforms, say).
            const int32_t decoyID = data.manager->GetInstanceIDFromPathAndFileID(path, DecoyFileID(decoys[i]));
            if (references[i] != 0)
            {
                EXPECT_EQ(references[i], decoyID) << "reference " << i;
                EXPECT_NE(CastInstanceIDToObject(references[i], ClassID_Object), nullptr) << "reference " << i;
            }
            EXPECT_EQ(CastInstanceIDToObject(references[i], targets[i]), nullptr) << "reference " << i;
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
    RecordProperty("lists_filled", filledLists);
    EXPECT_GT(filledLists, 0);
    // The classes the issue names are among those covered.
    EXPECT_EQ(covered.count(ClassID_MeshFilter), 1u);
    EXPECT_EQ(covered.count(ClassID_MeshRenderer), 1u);
}
