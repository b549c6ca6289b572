#pragma once
// The engine's extensions of the script runtime, as a small C layer over the public Mono API.
#include <mono/metadata/class.h>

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

#ifdef __cplusplus
}
#endif
