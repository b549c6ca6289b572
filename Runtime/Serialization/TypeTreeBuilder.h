#pragma once
// Turns a class's Transfer into the TypeTree that describes its stored layout: one node per field,
// byte sizes summed upwards (-1 when anything below is variable), meta flags flowing down, nodes
// numbered in pre-order.
#include <cstdint>

#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TypeTree.h"

class TypeTreeBuilder : public TransferBase
{
public:
    // root is filled; object and objectSize let each node record its offset inside the object.
    TypeTreeBuilder(TypeTree& root, uint32_t flags, const void* object = nullptr, int32_t objectSize = 0);

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, GetSerializedTypeString<T>(), &data, metaFlags | RecordMetaFlags<T>());
        TransferFieldValue(data, *this);
        EndTransfer();
    }
    // A field stored under a type name the caller gives.
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, typeName, &data, metaFlags | RecordMetaFlags<T>());
        TransferFieldValue(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T&)
    {
        m_Current->m_ByteSize = (int32_t)sizeof(T);
    }

    template<class Reference>
    void TransferPPtr(Reference&)
    {
        AddBasicNode("m_FileID", "int", &s_ReferenceScratch[0], 4, 0x1);
        AddBasicNode("m_PathID", "int", &s_ReferenceScratch[1], 4, 0x1);
    }

    template<class Container>
    void TransferSTLStyleArray(Container&, uint32_t metaFlags)
    {
        // One default element describes them all.
        using Element = typename ContainerTraits<Container>::Element;
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", count, metaFlags);
        Element scratch{};
        Transfer(scratch, "data");
        EndArrayTransfer();
    }

    void BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags = 0);
    void EndArrayTransfer();
    void Align();
    void SetVersion(int version);
    void AddMetaFlag(uint32_t metaFlags);
    void TransferUntyped(uint32_t& count, const char* name, uint32_t metaFlags = 0);
    void TransferUntypedData(uint32_t count, const void* data) {}

    TypeTree* GetCurrentNode() const { return m_Current; }

private:
    void AddBasicNode(const char* name, const char* typeName, void* data, int32_t byteSize, uint32_t metaFlags);

    static int32_t s_ReferenceScratch[2];

    TypeTree* m_Root;
    TypeTree* m_Current = nullptr;
    const void* m_Object;
    int32_t m_ObjectSize;
    int32_t m_NextIndex = 0;
};
