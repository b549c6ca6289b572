#include "Runtime/Mono/MonoKavraExtensions.h"

#include <mono/metadata/metadata.h>
#include <string.h>

// ECMA-335 type attributes.
enum
{
    kTypeAttributeInterface = 0x20,
    kTypeAttributeAbstract = 0x80
};

static char s_EmbeddingHostName[64] = "mono";
static mono_bool s_SocketSecurityEnabled = 1;

void mono_kavra_set_embeddinghostname(const char* name)
{
    if (!name)
        name = "";
    strncpy(s_EmbeddingHostName, name, sizeof(s_EmbeddingHostName) - 1);
    s_EmbeddingHostName[sizeof(s_EmbeddingHostName) - 1] = '\0';
}

const char* mono_kavra_get_embeddinghostname(void)
{
    return s_EmbeddingHostName;
}

void mono_kavra_socket_security_enabled_set(mono_bool enabled)
{
    s_SocketSecurityEnabled = enabled ? 1 : 0;
}

mono_bool mono_kavra_socket_security_enabled_get(void)
{
    return s_SocketSecurityEnabled;
}

mono_bool mono_kavra_class_is_abstract(MonoClass* klass)
{
    return klass && (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}

mono_bool mono_kavra_class_is_interface(MonoClass* klass)
{
    return klass && (mono_class_get_flags(klass) & kTypeAttributeInterface) != 0;
}
