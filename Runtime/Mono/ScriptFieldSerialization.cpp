#include "Runtime/Mono/ScriptFieldSerialization.h"

#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

template<class TransferFunction>
void TransferScriptInstance(MonoObject* instance, MonoClass* klass, TransferFunction& transfer)
{
}

MonoObject* InstanceIDToScriptingObject(int32_t instanceID, bool loadingThread)
{
    return nullptr;
}

template void TransferScriptInstance<DirectWriter>(MonoObject*, MonoClass*, DirectWriter&);
template void TransferScriptInstance<DirectReader>(MonoObject*, MonoClass*, DirectReader&);
template void TransferScriptInstance<DirectReaderSwapped>(MonoObject*, MonoClass*, DirectReaderSwapped&);
template void TransferScriptInstance<ConvertingReader>(MonoObject*, MonoClass*, ConvertingReader&);
template void TransferScriptInstance<TypeTreeBuilder>(MonoObject*, MonoClass*, TypeTreeBuilder&);
template void TransferScriptInstance<ReferenceRemapTransfer>(MonoObject*, MonoClass*, ReferenceRemapTransfer&);
