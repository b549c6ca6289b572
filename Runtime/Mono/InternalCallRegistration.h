#pragma once
// Internal calls: managed methods of the engine assembly declared without a body and bound by name
// ("KavraEngine.Transform::INTERNAL_get_position") to native functions. Each binding file holds a
// table of names and a table of functions of equal length and one registrar that walks them.

struct InternalCallEntry
{
    const char* name;
    const void* function;
};

// Registers every internal call once per process: the core registrars in their fixed order, then
// each static engine module's. Called by InitializeScriptRuntime after the runtime starts and before
// any assembly loads.
void RegisterAllInternalCalls();

// Adds the table's entries to the runtime (as raw calls, like the runtime's own) in table order, and remembers
// them for GetRegisteredInternalCalls.
void RegisterInternalCallTable(const InternalCallEntry* entries, int count);

// Every name registered so far, in registration order (for the check that each resolves). An
// index out of range gives an entry whose name and function are null.
int GetRegisteredInternalCallCount();
const InternalCallEntry& GetRegisteredInternalCall(int index);
