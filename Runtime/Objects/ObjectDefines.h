#pragma once
// What every engine class declares: its class ID and name, its registration function (which drags
// its ancestors in, root first), its factory and its class-ID query.
#include <new>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Object.h"

// Allocates the class's size with the label, 16-byte aligned, and constructs; null when abstract.
template<class T, bool kAbstract>
struct ObjectFactory
{
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        void* memory = NewWithLabel(sizeof(T), label, true, alignof(T) < 16 ? 16 : alignof(T), __FILE__, __LINE__);
        if (memory == nullptr)
            return nullptr;
        return new (memory) T(label, mode);
    }
};
template<class T>
struct ObjectFactory<T, true>
{
    static Object* Produce(MemoryLabel, ObjectCreationMode) { return nullptr; }
};

// For classes outside the engine table (their ID must still be free and below kClassIDCount).
#define KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TYPE, BASE, CLASS_ID, ABSTRACT) \
public: \
    typedef BASE Super; \
    static int32_t GetClassIDStatic() { return CLASS_ID; } \
    static const char* GetClassStringStatic() { return #TYPE; } \
    static bool IsAbstractStatic() { return ABSTRACT; } \
    static Object* Factory(MemoryLabel label, ObjectCreationMode mode) \
    { \
        return ObjectFactory<TYPE, ABSTRACT>::Produce(label, mode); \
    } \
    static void RegisterClass() \
    { \
        if (Object::ClassIDToClassRecord(Super::GetClassIDStatic()) == nullptr) \
            Super::RegisterClass(); \
        Object::RegisterClass(CLASS_ID, Super::GetClassIDStatic(), #TYPE, (int32_t)sizeof(TYPE), &TYPE::Factory, \
                              ABSTRACT); \
    } \
    int32_t GetClassIDVirtual() const override { return CLASS_ID; } \
\
private:

// An engine class: ID, base and abstractness come from the fixed class table.
#define KAVRA_DECLARE_OBJECT_CLASS(TYPE, BASE) \
    static_assert(GetEngineBaseClassID(ClassID_##TYPE) == ClassID_##BASE, "base differs from the class table"); \
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TYPE, BASE, ClassID_##TYPE, IsAbstractEngineClass(ClassID_##TYPE))

// Declares the class's Transfer and its overrides of the transfer entry points.
#define KAVRA_DECLARE_SERIALIZE(TYPE) \
public: \
    template<class TransferFunction> \
    void Transfer(TransferFunction& transfer); \
    using Super::TransferEntry; \
    void TransferEntry(DirectWriter& transfer) override; \
    void TransferEntry(DirectReader& transfer) override; \
    void TransferEntry(ReferenceRemapTransfer& transfer) override; \
    void TransferEntry(TypeTreeBuilder& transfer) override; \
    void TransferEntry(DirectReaderSwapped& transfer) override; \
    void TransferEntry(ConvertingReader& transfer) override; \
\
private:
