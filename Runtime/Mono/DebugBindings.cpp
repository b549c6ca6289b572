// KavraEngine.Debug and KavraEngine.Display: script log entries, and the one display this player
// has (the screen).
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Platform/Linux/OpenWithDefaultApplication.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ApplicationServices.h"

namespace
{
// --- Debug ---

// Where script log entries say they come from: the managed Debug class, not this file.
const char kScriptLogFile[] = "artifacts/RarUdarivorarIdivevGenerated/KavraEngineDebug";
// Each entry of Debug_Internal_Log carries this one fixed position, whichever script made the
// call.
const int32_t kScriptLogLine = 53;

// Levels other than 0 and 1, negative ones included, count as errors: 1 gives Warning |
// ScriptOrigin, while 2 and -1 both give ScriptError | ScriptOrigin.
int32_t ScriptLogMode(int32_t level)
{
    switch (level)
    {
    case 0: return LogMode::ScriptLog | LogMode::ScriptOrigin;
    case 1: return LogMode::Warning | LogMode::ScriptOrigin;
    default: return LogMode::ScriptError | LogMode::ScriptOrigin;
    }
}

void Debug_Internal_Log(int32_t level, MonoString* message, MonoObject* context)
{
    // The context is named, not resolved: a destroyed object's wrapper still gives its last ID.
    const int32_t contextID = context != nullptr ? GetInstanceIDFromManagedWrapper(context) : 0;
    // The std::string keeps the converted text alive until LogMessage has returned; c_str() of a
    // temporary in an earlier statement would already dangle.
    const std::string text = ScriptingStringRefToStdString(message);
    LogMessage(text.c_str(), 0, kScriptLogFile, kScriptLogLine, ScriptLogMode(level), contextID, 0);
}

void Debug_Internal_LogException(MonoObject* exception, MonoObject* context)
{
    // As in Debug_Internal_Log, 0 stands for "no context object".
    const int32_t contextID = context != nullptr ? GetInstanceIDFromManagedWrapper(context) : 0;
    LogScriptingException(exception, contextID, "");
}

mono_bool Debug_get_isDebugBuild()
{
    return IsDebugBuildService() ? 1 : 0;
}

void Debug_OpenConsoleFile()
{
    const std::string path = GetConsoleLogPath();
    // Without a log path the call does nothing and reports nothing to the script.
    if (!path.empty())
        OpenWithDefaultApplication(path);
}

// Lines are drawn only where a scene view exists; the player has none.
void Debug_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*, const void*, float, mono_bool)
{
}

// Registered although it does nothing: Mono throws in the script when it calls an internal call
// that has no native function behind it.
void Debug_Break()
{
}

void Debug_DebugBreak()
{
}

void Debug_ClearDeveloperConsole()
{
}

// No visibility state is kept: this answers 0 even after a script has set the property to true.
mono_bool Debug_get_developerConsoleVisible()
{
    return 0;
}

void Debug_set_developerConsoleVisible(mono_bool)
{
}

// The casts to const void* hide each function's signature from the compiler, so parameters and
// return types must be matched by hand with the managed declarations. The names must match them
// exactly too.
const InternalCallEntry kDebugBindings[] = {
    {"KavraEngine.Debug::INTERNAL_CALL_DrawLine", (const void*)&Debug_INTERNAL_CALL_DrawLine},
    {"KavraEngine.Debug::Break", (const void*)&Debug_Break},
    {"KavraEngine.Debug::DebugBreak", (const void*)&Debug_DebugBreak},
    {"KavraEngine.Debug::Internal_Log", (const void*)&Debug_Internal_Log},
    {"KavraEngine.Debug::Internal_LogException", (const void*)&Debug_Internal_LogException},
    {"KavraEngine.Debug::ClearDeveloperConsole", (const void*)&Debug_ClearDeveloperConsole},
    {"KavraEngine.Debug::get_developerConsoleVisible", (const void*)&Debug_get_developerConsoleVisible},
    {"KavraEngine.Debug::set_developerConsoleVisible", (const void*)&Debug_set_developerConsoleVisible},
    {"KavraEngine.Debug::get_isDebugBuild", (const void*)&Debug_get_isDebugBuild},
    {"KavraEngine.Debug::OpenConsoleFile", (const void*)&Debug_OpenConsoleFile},
};

// --- Display ---

// Layout of the managed RenderBuffer.
struct ScriptRenderBuffer
{
    // Scripts pass these structs by address, so field order and sizes must follow the managed
    // side. On a 64-bit build the pointer sits at offset 8, after 4 bytes of padding.
    int32_t renderTextureInstanceID;
    void* bufferPointer;
};

// The first argument, which would tell displays apart, is ignored: whichever is asked about, the
// answer is the screen's size.
void Display_GetSystemExtImpl(void*, int32_t* width, int32_t* height)
{
    *width = GetScreenWidthService();
    *height = GetScreenHeightService();
}

// There is no separate rendering size, so this gives the same numbers as Display_GetSystemExtImpl.
void Display_GetRenderingExtImpl(void*, int32_t* width, int32_t* height)
{
    *width = GetScreenWidthService();
    *height = GetScreenHeightService();
}

void Display_GetRenderingBuffersImpl(void*, ScriptRenderBuffer* color, ScriptRenderBuffer* depth)
{
    // Only the pointers are written; renderTextureInstanceID keeps whatever the caller had in it.
    color->bufferPointer = nullptr;
    depth->bufferPointer = nullptr;
}

void Display_SetRenderingResolutionImpl(void*, int32_t width, int32_t height)
{
    // The current full-screen state is passed back in, so that a script changing the size does not
    // also switch the window mode.
    RequestResolutionService(width, height, IsFullScreenService(), 0);
}

const InternalCallEntry kDisplayBindings[] = {
    {"KavraEngine.Display::GetSystemExtImpl", (const void*)&Display_GetSystemExtImpl},
    {"KavraEngine.Display::GetRenderingExtImpl", (const void*)&Display_GetRenderingExtImpl},
    {"KavraEngine.Display::GetRenderingBuffersImpl", (const void*)&Display_GetRenderingBuffersImpl},
    {"KavraEngine.Display::SetRenderingResolutionImpl", (const void*)&Display_SetRenderingResolutionImpl},
};
} // namespace

void RegisterDebugBindings()
{
    // The count comes from the array itself, so a new row in the table needs no change here.
    RegisterInternalCallTable(kDebugBindings, int(sizeof(kDebugBindings) / sizeof(kDebugBindings[0])));
}

void RegisterDisplayBindings()
{
    RegisterInternalCallTable(kDisplayBindings, int(sizeof(kDisplayBindings) / sizeof(kDisplayBindings[0])));
}
