#pragma once
// The serialized fields of script instances, with every transfer kind: which fields of a managed
// class are stored, the stored form and type-tree name of each managed field type, the managed
// objects created on the way, and engine-object references turned into persistent references and
// back. Script components (MonoBehaviour, ScriptableObject) call TransferScriptInstance after their
// own fields. Runs on the thread of the transfer, which must be attached to the script runtime.
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

class DirectWriter;
class DirectReader;
class DirectReaderSwapped;
class ConvertingReader;
class TypeTreeBuilder;
class ReferenceRemapTransfer;

// Transfers the serialized fields of instance, an object of klass (a script class): base classes
// first, up to MonoBehaviour or ScriptableObject, each class in declaration order. The fields are
// read, written, described or remapped in place; readers replace array fields with new arrays, and
// every kind fills null nested-class, list, curve, gradient and style fields with new objects.
// A TypeTreeBuilder may pass a null instance to describe the class alone; the other kinds do
// nothing without an instance. Nothing happens without a class or a loaded script runtime manager.
// ConvertingReader: the caller has begun its object node; the field renames registered under the
// script class's name apply inside it (this call makes that class name the node's type name).
template<class TransferFunction>
void TransferScriptInstance(MonoObject* instance, MonoClass* klass, TransferFunction& transfer);

extern template void TransferScriptInstance<DirectWriter>(MonoObject*, MonoClass*, DirectWriter&);
extern template void TransferScriptInstance<DirectReader>(MonoObject*, MonoClass*, DirectReader&);
extern template void TransferScriptInstance<DirectReaderSwapped>(MonoObject*, MonoClass*, DirectReaderSwapped&);
extern template void TransferScriptInstance<ConvertingReader>(MonoObject*, MonoClass*, ConvertingReader&);
extern template void TransferScriptInstance<TypeTreeBuilder>(MonoObject*, MonoClass*, TypeTreeBuilder&);
extern template void TransferScriptInstance<ReferenceRemapTransfer>(MonoObject*, MonoClass*, ReferenceRemapTransfer&);

// The managed object a stored reference names: 0 and missing objects give null, otherwise the
// object's wrapper (for a script component, its script instance). Off the loading thread the object
// is looked up, else loaded from the asset files; on the loading thread (loadingThread, transfer
// flag 0x800000) the instance-ID map is read under the object-creation lock and a missing object is
// read with the asset file manager's ReadObject.
MonoObject* InstanceIDToScriptingObject(int32_t instanceID, bool loadingThread);
