#pragma once
// A script component for the serialized file writer whose script fields are those of a live C#
// instance, stored by the engine's own script-field transfer. Programs that use it run the script
// runtime (they link the script runtime layer). It holds a raw managed reference: keep it on the
// stack, for the call to SerializedFileWriter::AddObject.
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Tools/SerializedFileWriter/StoredScriptBehaviour.h"

struct ScriptBehaviourRecord
{
    StoredBehaviourPart behaviour;
    MonoObject* instance = nullptr;
    MonoClass* klass = nullptr;

    void TransferEntry(DirectWriter& transfer)
    {
        behaviour.Transfer(transfer);
        TransferScriptInstance(instance, klass, transfer);
    }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        behaviour.Transfer(transfer);
        TransferScriptInstance(instance, klass, transfer);
        transfer.EndTransfer();
    }
};
