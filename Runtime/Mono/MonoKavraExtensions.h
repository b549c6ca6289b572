#pragma once
// The engine's extensions of the script runtime, as a small C layer over the public Mono API.
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#ifdef __cplusplus
extern "C" {
#endif

// The host name the runtime reports for its embedder.
void mono_kavra_set_embeddinghostname(const char* name);
const char* mono_kavra_get_embeddinghostname(void);
// Whether sockets opened by scripts are subject to security checks. Recorded only: this runtime
// has no socket policy of its own to switch.
void mono_kavra_socket_security_enabled_set(mono_bool enabled);
mono_bool mono_kavra_socket_security_enabled_get(void);
mono_bool mono_kavra_class_is_abstract(MonoClass* klass);
mono_bool mono_kavra_class_is_interface(MonoClass* klass);

// --- Liveness of managed references to engine objects ---
//
// Which objects of a filter class (the managed base class of engine objects) the managed heap
// reaches from the statics of the loaded script assemblies and from given roots. Objects of the
// filter class are reported through the callback, in batches (a walking call delivers all of its
// reports before it returns), and not walked further (the engine follows its own objects); every
// other reached object is walked through its reference fields, array elements and the reference
// fields of embedded structs.
//
// The walk never reads memory of an object being collected, without stopping the world (the
// runtime offers embedders no way to): every managed object it keeps beyond one step is held by a
// pinned GC handle until the end of the calculation, so held objects are neither collected nor
// moved, the walk reads only live memory and its visited set may key on addresses, while
// collections go on (callbacks may even run one). Each walking call puts the thread in the
// collector's unsafe mode, so a collection stops it and scans its stack conservatively: a
// reference read from a field is pinned there until its handle exists. Call everything from one
// attached thread.
typedef struct MonoKavraLivenessState MonoKavraLivenessState;
// A batch of reported objects (each held by the calculation until it ends) and its length.
typedef void (*mono_kavra_liveness_reported_callback)(MonoObject** objects, int count, void* user_data);

// Null when the filter or the callback is null or memory runs out. capacity: the expected number
// of reported objects (sizes the visited set).
MonoKavraLivenessState* mono_kavra_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                              mono_kavra_liveness_reported_callback callback,
                                                              void* user_data);
// Walks from the static fields of every loaded assembly outside the runtime's own folder (the
// framework's statics hold no engine objects): classes that are not generic definitions, static
// fields that are not literal constants, thread statics as this thread sees them.
void mono_kavra_liveness_calculation_from_statics(MonoKavraLivenessState* state);
// Walks from the root's fields, also when the root is of the filter class (a script instance the
// engine reached); a root walked before is not walked again. Null does nothing.
void mono_kavra_liveness_calculation_from_root(MonoObject* root, MonoKavraLivenessState* state);
// Reports what is left in the batch, frees the handles and the state. Null does nothing.
void mono_kavra_liveness_calculation_end(MonoKavraLivenessState* state);
// True once the walk ran out of memory: what was reported is then incomplete, and the caller must
// not treat unreported objects as unreachable.
mono_bool mono_kavra_liveness_calculation_failed(const MonoKavraLivenessState* state);
// Reports so far (for tests and reports): objects held, objects reported.
int mono_kavra_liveness_calculation_held_count(const MonoKavraLivenessState* state);
int mono_kavra_liveness_calculation_reported_count(const MonoKavraLivenessState* state);

#ifdef __cplusplus
}
#endif
