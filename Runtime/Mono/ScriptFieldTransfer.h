#pragma once
// The managed fields of a script component follow its own fields in every transfer. The field walker
// installs one function per transfer kind; MonoBehaviour's transfer calls the one of the running
// kind after its own fields (and after binding its script when reading), only when the behaviour has
// a managed instance (MonoBehaviour::GetInstance). Until a walker is installed, a behaviour transfers
// its own fields only.
class ConvertingReader;
class DirectReader;
class DirectReaderSwapped;
class DirectWriter;
class MonoBehaviour;
class ReferenceRemapTransfer;
class TypeTreeBuilder;

struct ScriptFieldTransferFunctions
{
    void (*directWriter)(MonoBehaviour& behaviour, DirectWriter& transfer);
    void (*directReader)(MonoBehaviour& behaviour, DirectReader& transfer);
    void (*referenceRemap)(MonoBehaviour& behaviour, ReferenceRemapTransfer& transfer);
    // Runs inside the behaviour's root "Base" node, before it is closed.
    void (*typeTreeBuilder)(MonoBehaviour& behaviour, TypeTreeBuilder& transfer);
    void (*directReaderSwapped)(MonoBehaviour& behaviour, DirectReaderSwapped& transfer);
    // Runs inside the root node; the walker sets the reader's current type name to the script class
    // name itself, so field renames registered for that class apply.
    void (*convertingReader)(MonoBehaviour& behaviour, ConvertingReader& transfer);
};

// The table is not copied: it must outlive its installation. Null uninstalls. Main thread, at start-up.
void SetScriptFieldTransferFunctions(const ScriptFieldTransferFunctions* functions);
const ScriptFieldTransferFunctions* GetScriptFieldTransferFunctions();
