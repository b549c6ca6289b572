/*
 * Describes, writes and reads each test class through one Transfer body, so the order of its calls
 * is the stored layout. TransferEntry is the way in: it decides by the type of the transfer
 * whether the fields are wrapped in a root node and then calls Transfer. The Make functions build
 * an object from its index k alone, so a test can make the same object again and compare it with
 * the one read back. Changing a Transfer or a Make value therefore also changes the fixtures and
 * the dump text the tests expect.
 */
#pragma once
// Small object classes for the serialized-file tests, the fixture generator, the fuzz target and
// the benchmark: each has one Transfer and the entry points a serialized file reads through.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace SerializedFileTest
{
// The entry points of a stored class: the tree builder and the converting reader see a "Base" node.
template<class Derived>
struct StoredObject
{
    // The layout does not depend on the values of an object, so one tree can stand for the whole
    // class.
    bool IsTypeTreePerInstance() const { return false; }
    // Assigns a newly constructed object, so members return to their initializers, such as an
    // active game object or a scale of 1, and containers become empty.
    void Reset() { static_cast<Derived&>(*this) = Derived(); }

    template<class TransferFunction>
    void TransferEntry(TransferFunction& transfer)
    {
        Derived& self = static_cast<Derived&>(*this);
        // Chosen at compile time, so transfer types that take the last branch need not accept
        // these BeginTransfer arguments.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            transfer.BeginTransfer("Base", Derived::GetClassStringStatic(), &self, 0);
            self.Transfer(transfer);
            transfer.EndTransfer();
        }
        else if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        {
            // If the stored tree has no matching root, the object keeps the values it had.
            // EndTransfer is skipped because no node was entered.
            if (transfer.BeginTransfer("Base", Derived::GetClassStringStatic(), &self, 0) == kNotFound)
                return;
            self.Transfer(transfer);
            transfer.EndTransfer();
        }
        else
            self.Transfer(transfer);
    }
};

struct Vector3f
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr uint32_t kTypeMetaFlags = MetaFlag::VectorRecord;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    // Floats are compared exactly, because storing and loading must give back the same value and
    // not a near one. A NaN would make an object unequal to itself.
    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct Quaternionf
{
    // The default is the identity rotation, with w = 1.
    float x = 0, y = 0, z = 0, w = 1;
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr uint32_t kTypeMetaFlags = MetaFlag::VectorRecord;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// This struct and the three after it only give a PPtr the class name of its target. They hold no
// data, so a reference can name a class without needing its test class.
struct Component
{
    static const char* GetClassStringStatic() { return "Component"; }
};
struct GameObjectRef
{
    static const char* GetClassStringStatic() { return "GameObject"; }
};
struct TransformRef
{
    static const char* GetClassStringStatic() { return "Transform"; }
};
struct MaterialRef
{
    static const char* GetClassStringStatic() { return "Material"; }
};

struct TestGameObject : StoredObject<TestGameObject>
{
    static constexpr int32_t kClassID = 1;
    static const char* GetClassStringStatic() { return "GameObject"; }
    // Each pair is the component's class ID followed by a reference to it.
    std::vector<std::pair<int32_t, PPtr<Component>>> m_Component;
    uint32_t m_Layer = 0;
    std::string m_Name;
    uint16_t m_Tag = 0;
    bool m_IsActive = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Component, "m_Component", 0x10041);
        transfer.Transfer(m_Layer, "m_Layer");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Tag, "m_Tag");
        transfer.Transfer(m_IsActive, "m_IsActive");
        // The 2-byte tag and the 1-byte flag leave the position off a multiple of 4; the padding
        // makes up for it. Dropping this call would change the stored layout.
        transfer.Align();
    }
    bool operator==(const TestGameObject& o) const
    {
        return m_Component == o.m_Component && m_Layer == o.m_Layer && m_Name == o.m_Name && m_Tag == o.m_Tag &&
               m_IsActive == o.m_IsActive;
    }
};

struct TestTransform : StoredObject<TestTransform>
{
    static constexpr int32_t kClassID = 4;
    static const char* GetClassStringStatic() { return "Transform"; }
    PPtr<GameObjectRef> m_GameObject;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    // A scale of 1 in each direction leaves the size unchanged, where zeros would collapse it.
    Vector3f m_LocalScale{1, 1, 1};
    std::vector<PPtr<TransformRef>> m_Children;
    PPtr<TransformRef> m_Father;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject", 0x10041);
        transfer.Transfer(m_LocalRotation, "m_LocalRotation");
        transfer.Transfer(m_LocalPosition, "m_LocalPosition");
        transfer.Transfer(m_LocalScale, "m_LocalScale");
        transfer.Transfer(m_Children, "m_Children", 0x10041);
        transfer.Transfer(m_Father, "m_Father", 0x10001);
    }
    bool operator==(const TestTransform& o) const
    {
        return m_GameObject == o.m_GameObject && m_LocalRotation == o.m_LocalRotation && m_LocalPosition == o.m_LocalPosition &&
               m_LocalScale == o.m_LocalScale && m_Children == o.m_Children && m_Father == o.m_Father;
    }
};

struct Slot
{
    std::string label;
    PPtr<MaterialRef> material;
    int16_t order = 0;
    static const char* GetTypeString() { return "Slot"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(material, "material");
        transfer.Transfer(order, "order");
        // Slots are stored one after another, so the 2-byte order is padded to let the next label
        // start on a multiple of 4.
        transfer.Align();
    }
    bool operator==(const Slot& o) const { return label == o.label && material == o.material && order == o.order; }
};

// A component with one field of every kind the transfer protocol knows.
struct TestMixedComponent : StoredObject<TestMixedComponent>
{
    static constexpr int32_t kClassID = 114;
    static const char* GetClassStringStatic() { return "MixedComponent"; }
    PPtr<GameObjectRef> m_GameObject;
    uint8_t m_Enabled = 0;
    std::string m_Name;
    int32_t m_Count = 0;
    float m_Weight = 0;
    double m_Precise = 0;
    int16_t m_Short = 0;
    uint16_t m_Unsigned16 = 0;
    bool m_Flag = false;
    char m_Letter = 0;
    int64_t m_Big = 0;
    uint64_t m_BigUnsigned = 0;
    std::vector<PPtr<MaterialRef>> m_Materials;
    dynamic_array<float> m_Weights;
    std::map<std::string, int32_t> m_Table;
    std::set<int32_t> m_Ids;
    std::vector<Vector3f> m_Points;
    std::vector<Slot> m_Slots;
    std::vector<std::string> m_Labels;
    std::pair<int32_t, std::string> m_Pair;
    dynamic_array<uint8_t> m_Data;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject", 0x10041);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        // One byte was stored, so from an aligned start 3 bytes of padding follow before the name.
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Precise, "m_Precise");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Unsigned16, "m_Unsigned16");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Letter, "m_Letter");
        // The four fields above take 2 + 2 + 1 + 1 = 6 bytes, so from an aligned start 2 bytes of
        // padding bring the position to 8.
        transfer.Align();
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_BigUnsigned, "m_BigUnsigned");
        transfer.Transfer(m_Materials, "m_Materials", MetaFlag::CollectDependency);
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Ids, "m_Ids");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Slots, "m_Slots");
        transfer.Transfer(m_Labels, "m_Labels");
        transfer.Transfer(m_Pair, "m_Pair");
        // A local carries the length both ways: when writing it is the current size, when reading
        // it is replaced by the stored one.
        uint32_t size = m_Data.size();
        transfer.TransferUntyped(size, "m_Data");
        // The array must get its new size before data() is called below, since resizing can move
        // the storage. The new bytes are left unset because the next call fills them.
        if (transfer.IsReading())
            m_Data.resize_uninitialized(size);
        transfer.TransferUntypedData(size, m_Data.data());
    }
    bool operator==(const TestMixedComponent& o) const
    {
        // Sizes are compared first, so the loops can index both arrays by the length of one.
        if (m_Weights.size() != o.m_Weights.size() || m_Data.size() != o.m_Data.size())
            return false;
        for (uint32_t i = 0; i < m_Weights.size(); ++i)
            if (m_Weights[i] != o.m_Weights[i])
                return false;
        for (uint32_t i = 0; i < m_Data.size(); ++i)
            if (m_Data[i] != o.m_Data[i])
                return false;
        return m_GameObject == o.m_GameObject && m_Enabled == o.m_Enabled && m_Name == o.m_Name && m_Count == o.m_Count &&
               m_Weight == o.m_Weight && m_Precise == o.m_Precise && m_Short == o.m_Short && m_Unsigned16 == o.m_Unsigned16 &&
               m_Flag == o.m_Flag && m_Letter == o.m_Letter && m_Big == o.m_Big && m_BigUnsigned == o.m_BigUnsigned &&
               m_Materials == o.m_Materials && m_Table == o.m_Table && m_Ids == o.m_Ids && m_Points == o.m_Points &&
               m_Slots == o.m_Slots && m_Labels == o.m_Labels && m_Pair == o.m_Pair;
    }
};

// Objects of a small scene. Path IDs: game objects 2k+1, transforms 2k+2, a mixed component every
// tenth game object at 100000 + k. References use instance IDs 1000 + path ID.
constexpr int32_t kInstanceIDBase = 1000;

// For k = 10 this gives two components with instance IDs 1022 and 101010, layer 10, tag 3 and an
// active object. The remainders keep layers in 0 to 31 and tags in 0 to 6 for larger scenes, and
// each third object, starting with 0, is inactive.
inline TestGameObject MakeGameObject(int k)
{
    TestGameObject go;
    go.m_Component.push_back({TestTransform::kClassID, PPtr<Component>(kInstanceIDBase + 2 * k + 2)});
    if (k % 10 == 0)
        go.m_Component.push_back({TestMixedComponent::kClassID, PPtr<Component>(kInstanceIDBase + 100000 + k)});
    go.m_Layer = (uint32_t)(k % 32);
    go.m_Name = "Object " + std::to_string(k);
    go.m_Tag = (uint16_t)(k % 7);
    go.m_IsActive = k % 3 != 0;
    return go;
}

inline TestTransform MakeTransform(int k)
{
    TestTransform t;
    t.m_GameObject = PPtr<GameObjectRef>(kInstanceIDBase + 2 * k + 1);
    t.m_LocalRotation = {0.1f * (float)(k % 5), 0.2f, 0.3f, 0.9f};
    t.m_LocalPosition = {(float)k, (float)-k, 0.5f * (float)k};
    t.m_LocalScale = {1, 2, 3};
    // Each later transform names transform 0 as its father, which has path ID 2 and so instance ID
    // 1002.
    if (k > 0)
        t.m_Father = PPtr<TransformRef>(kInstanceIDBase + 2);
    // The list is fixed at transforms 1 and 2, instance IDs 1004 and 1006, so the object does not
    // depend on how many are in the scene.
    if (k == 0)
        for (int c = 1; c < 3; ++c)
            t.m_Children.push_back(PPtr<TransformRef>(kInstanceIDBase + 2 * c + 2));
    return t;
}

// The values are picked so that a wrong width, sign or byte order changes them.
inline TestMixedComponent MakeMixed(int k)
{
    TestMixedComponent f;
    f.m_GameObject = PPtr<GameObjectRef>(kInstanceIDBase + 2 * k + 1);
    f.m_Enabled = 1;
    f.m_Name = "Mixed " + std::to_string(k);
    f.m_Count = -123456 - k;
    f.m_Weight = 1.5f;
    f.m_Precise = 3.141592653589793;
    f.m_Short = -2;
    // Above 32767, so reading it as a signed 16-bit value would turn it negative.
    f.m_Unsigned16 = 0xBEEF;
    f.m_Flag = true;
    f.m_Letter = 'k';
    // Needs more than 32 bits and is negative, so both a lost upper half and a lost sign would
    // show. The unsigned value below has its top bit set for the same reason.
    f.m_Big = -0x123456789ALL;
    f.m_BigUnsigned = 0xFEDCBA9876543210ULL;
    // One null reference and one real one, so both forms are stored.
    f.m_Materials = {PPtr<MaterialRef>(0), PPtr<MaterialRef>(kInstanceIDBase + 2 * k + 1)};
    f.m_Weights = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f};
    f.m_Table = {{"alpha", 1}, {"beta", -2}, {"gamma", 3}};
    // A set iterates in ascending order, so these are stored as -7, 5, 9.
    f.m_Ids = {5, -7, 9};
    f.m_Points = {{1, 0, 0}, {0, 1, 0}, {4, 5, 6}};
    f.m_Slots = {{"first", PPtr<MaterialRef>(0), 1}, {"second slot", PPtr<MaterialRef>(kInstanceIDBase + 2 * k + 2), -1}};
    // Lengths 1, 0 and 5 cover an empty string and strings that do not end on a multiple of 4.
    f.m_Labels = {"a", "", "three"};
    f.m_Pair = {42, "answer"};
    // 37 is not a multiple of 4, so the data ends off alignment. The cast keeps the low byte: for
    // k = 10 the last value is 36 * 7 + 10 = 262, stored as 6.
    for (int i = 0; i < 37; ++i)
        f.m_Data.push_back((uint8_t)(i * 7 + k));
    return f;
}
} // namespace SerializedFileTest

// Vector3f qualifies because its memory equals its stored form: three floats in the order of
// Transfer, 12 bytes without padding. A member added there, or a changed order in Transfer, would
// break that. C++ requires this specialization to be seen before the trait is first used for
// Vector3f.
template<>
struct SerializeAsPlainMemory<SerializedFileTest::Vector3f> : std::true_type
{
};
