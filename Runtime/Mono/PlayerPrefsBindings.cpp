// KavraEngine.PlayerPrefs: the game's persistent preferences. A setter the store refuses answers
// false, and the managed side raises PlayerPrefsException.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
mono_bool PlayerPrefs_TrySetInt(MonoString* key, int32_t value)
{
    return PlayerPrefs::SetInt(ScriptingStringRefToStdString(key), value) ? 1 : 0;
}

mono_bool PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefs::SetFloat(ScriptingStringRefToStdString(key), value) ? 1 : 0;
}

mono_bool PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(ScriptingStringRefToStdString(key), ScriptingStringRefToStdString(value)) ? 1 : 0;
}

int32_t PlayerPrefs_GetInt(MonoString* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringRefToStdString(key), defaultValue);
}

float PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ScriptingStringRefToStdString(key), defaultValue);
}

MonoString* PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    const std::string text =
        PlayerPrefs::GetString(ScriptingStringRefToStdString(key), ScriptingStringRefToStdString(defaultValue));
    return CreateScriptingStringFromStdString(text);
}

mono_bool PlayerPrefs_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(ScriptingStringRefToStdString(key)) ? 1 : 0;
}

void PlayerPrefs_DeleteKey(MonoString* key)
{
    PlayerPrefs::DeleteKey(ScriptingStringRefToStdString(key));
}

void PlayerPrefs_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}

const InternalCallEntry kPlayerPrefsBindings[] = {
    {"KavraEngine.PlayerPrefs::TrySetInt", (const void*)&PlayerPrefs_TrySetInt},
    {"KavraEngine.PlayerPrefs::TrySetFloat", (const void*)&PlayerPrefs_TrySetFloat},
    {"KavraEngine.PlayerPrefs::TrySetSetString", (const void*)&PlayerPrefs_TrySetSetString},
    {"KavraEngine.PlayerPrefs::GetInt", (const void*)&PlayerPrefs_GetInt},
    {"KavraEngine.PlayerPrefs::GetFloat", (const void*)&PlayerPrefs_GetFloat},
    {"KavraEngine.PlayerPrefs::GetString", (const void*)&PlayerPrefs_GetString},
    {"KavraEngine.PlayerPrefs::HasKey", (const void*)&PlayerPrefs_HasKey},
    {"KavraEngine.PlayerPrefs::DeleteKey", (const void*)&PlayerPrefs_DeleteKey},
    {"KavraEngine.PlayerPrefs::DeleteAll", (const void*)&PlayerPrefs_DeleteAll},
    {"KavraEngine.PlayerPrefs::Save", (const void*)&PlayerPrefs_Save},
};
} // namespace

void RegisterPlayerPrefsBindings()
{
    RegisterInternalCallTable(kPlayerPrefsBindings,
                              int(sizeof(kPlayerPrefsBindings) / sizeof(kPlayerPrefsBindings[0])));
}
