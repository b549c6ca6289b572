#pragma once
// Managed AsyncOperation records for operations of the content services, for bindings outside
// the Resources group that hand operations to scripts.
#include <mono/metadata/object.h>

// A new managed AsyncOperation whose first field holds the operation; it owns the reference given.
// Null for a null operation (and when the class is missing, with the reference given back).
MonoObject* WrapScriptAsyncOperation(void* operation);
