// KavraEngine.Screen: the screen manager's size, full-screen state, cursor, sleep timeout and
// orientations. Resolution and full-screen changes are recorded and carried out after the frame.
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// The managed Resolution's layout.
struct ScriptResolution
{
    // Three 32-bit integers, 12 bytes with no padding. Managed arrays are filled with this stride,
    // so a field added here must also be added to the managed struct.
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};
// Compares sizes only, so it would not notice reordered fields. ToScript copies by name, which
// keeps the values right even if the native order changes; the order in ScriptResolution still has
// to match the managed one.
static_assert(sizeof(ScriptResolution) == sizeof(ScreenManager::Resolution), "Resolution layouts differ");

ScriptResolution ToScript(const ScreenManager::Resolution& resolution)
{
    return ScriptResolution{resolution.width, resolution.height, resolution.refreshRate};
}

// Returns null when the managed Resolution class is not available or the array cannot be created.
// A screen without display modes is a different case: it asks for an array of length 0.
MonoArray* Screen_get_resolutions()
{
    CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->resolution == nullptr)
        return nullptr;
    // The list is a copy, so the array length and the loop below use the same count even if the
    // display's modes change meanwhile.
    const std::vector<ScreenManager::Resolution> modes = GetScreenManager().GetResolutionList();
    MonoArray* array = CreateScriptingArray(classes->resolution, (int32_t)modes.size());
    if (array == nullptr)
        return nullptr;
    // The elements are written in place through a raw pointer. They are plain integers without
    // managed references, so no garbage collector write barrier is needed.
    ScriptResolution* elements = GetScriptingArrayElements<ScriptResolution>(array);
    for (size_t i = 0; i < modes.size(); ++i)
        elements[i] = ToScript(modes[i]);
    return array;
}

// Returns a struct by value. The table registers it twice, once directly and once through
// KAVRA_STRUCT_RESULT_CALL under the INTERNAL_ name, so a change of its return type affects both
// entries.
ScriptResolution Screen_get_currentResolution()
{
    return ToScript(GetScreenManager().GetCurrentResolution());
}

void Screen_SetResolution(int32_t width, int32_t height, MonoBoolean fullScreen, int32_t refreshRate)
{
    // A size the screen cannot take is not recorded: it would replace a good request.
    if (width < 1 || height < 1)
    {
        // An earlier request from the same frame survives this return: after 1280 x 720, a call
        // with 0 x 720 only logs and 1280 x 720 is still applied.
        ErrorStringFormat("Screen.SetResolution: %d x %d is not a screen size", width, height);
        return;
    }
    // Overwrites all four request values, so the last valid call in a frame wins. The refresh rate
    // is passed on unchecked.
    GetScreenManager().RequestResolution(width, height, fullScreen != 0, refreshRate);
}

// Reads the size in effect, not the requested one: right after SetResolution a script still gets
// the old width until the request has been applied.
int32_t Screen_get_width()
{
    return GetScreenManager().GetWidth();
}
int32_t Screen_get_height()
{
    return GetScreenManager().GetHeight();
}
float Screen_get_dpi()
{
    return GetScreenManager().GetDPI();
}

MonoBoolean Screen_get_fullScreen()
{
    return GetScreenManager().GetFullScreen();
}
void Screen_set_fullScreen(MonoBoolean value)
{
    ScreenManager& screen = GetScreenManager();
    // MonoBoolean is a byte, so it is reduced to true or false before the comparison; a raw value
    // of 2 would otherwise differ from true. Assigning the state already in effect records
    // nothing.
    if ((value != 0) != screen.GetFullScreen())
        screen.RequestFullScreen(value != 0);
}

MonoBoolean Screen_get_showCursor()
{
    return GetScreenManager().GetShowCursor();
}
void Screen_set_showCursor(MonoBoolean value)
{
    GetScreenManager().SetShowCursor(value != 0);
}
MonoBoolean Screen_get_lockCursor()
{
    return GetScreenManager().GetLockCursor();
}
// The base manager drops the lock while locking is disallowed, so a script may set true and read
// back false.
void Screen_set_lockCursor(MonoBoolean value)
{
    GetScreenManager().SetLockCursor(value != 0);
}
int32_t Screen_get_sleepTimeout()
{
    return GetScreenManager().GetSleepTimeout();
}
// The base manager ignores the value and its getter keeps answering -1; a derived manager has to
// override both for the setting to have an effect.
void Screen_set_sleepTimeout(int32_t value)
{
    GetScreenManager().SetSleepTimeout(value);
}

// The script properties pass no argument that tells the four directions apart, so the bit is a
// template parameter and each property gets its own function address to register.
template <int32_t Bit>
MonoBoolean Screen_get_autorotate()
{
    return GetScreenManager().GetIsOrientationEnabled(Bit);
}
// Touches only its own bit: with flags 5 (1 and 4), clearing bit 4 leaves 1.
template <int32_t Bit>
void Screen_set_autorotate(MonoBoolean value)
{
    GetScreenManager().SetIsOrientationEnabled(Bit, value != 0);
}

int32_t Screen_get_orientation()
{
    return GetScreenManager().GetOrientation();
}
// Stores the requested orientation, whereas the getter above reads the current one. The two are
// separate fields, so a value written here need not be what a script reads back.
void Screen_set_orientation(int32_t value)
{
    GetScreenManager().SetRequestedOrientation(value);
}

// Each name must match the managed method exactly. The casts to const void* remove the function
// types, so the compiler cannot notice a signature that differs from the managed declaration;
// change both sides together.
const InternalCallEntry kScreenBindings[] = {
    {"KavraEngine.Screen::get_resolutions", (const void*)&Screen_get_resolutions},
    {"KavraEngine.Screen::get_currentResolution", (const void*)&Screen_get_currentResolution},
    {"KavraEngine.Screen::INTERNAL_get_currentResolution", KAVRA_STRUCT_RESULT_CALL(Screen_get_currentResolution)},
    {"KavraEngine.Screen::SetResolution", (const void*)&Screen_SetResolution},
    {"KavraEngine.Screen::get_showCursor", (const void*)&Screen_get_showCursor},
    {"KavraEngine.Screen::set_showCursor", (const void*)&Screen_set_showCursor},
    {"KavraEngine.Screen::get_lockCursor", (const void*)&Screen_get_lockCursor},
    {"KavraEngine.Screen::set_lockCursor", (const void*)&Screen_set_lockCursor},
    {"KavraEngine.Screen::get_width", (const void*)&Screen_get_width},
    {"KavraEngine.Screen::get_height", (const void*)&Screen_get_height},
    {"KavraEngine.Screen::get_dpi", (const void*)&Screen_get_dpi},
    {"KavraEngine.Screen::get_fullScreen", (const void*)&Screen_get_fullScreen},
    {"KavraEngine.Screen::set_fullScreen", (const void*)&Screen_set_fullScreen},
    {"KavraEngine.Screen::get_autorotateToPortrait",
     (const void*)&Screen_get_autorotate<ScreenManager::kAutorotateToPortrait>},
    {"KavraEngine.Screen::get_autorotateToPortraitUpsideDown",
     (const void*)&Screen_get_autorotate<ScreenManager::kAutorotateToPortraitUpsideDown>},
    {"KavraEngine.Screen::get_autorotateToLandscapeLeft",
     (const void*)&Screen_get_autorotate<ScreenManager::kAutorotateToLandscapeLeft>},
    {"KavraEngine.Screen::get_autorotateToLandscapeRight",
     (const void*)&Screen_get_autorotate<ScreenManager::kAutorotateToLandscapeRight>},
    {"KavraEngine.Screen::set_autorotateToPortrait",
     (const void*)&Screen_set_autorotate<ScreenManager::kAutorotateToPortrait>},
    {"KavraEngine.Screen::set_autorotateToPortraitUpsideDown",
     (const void*)&Screen_set_autorotate<ScreenManager::kAutorotateToPortraitUpsideDown>},
    {"KavraEngine.Screen::set_autorotateToLandscapeLeft",
     (const void*)&Screen_set_autorotate<ScreenManager::kAutorotateToLandscapeLeft>},
    {"KavraEngine.Screen::set_autorotateToLandscapeRight",
     (const void*)&Screen_set_autorotate<ScreenManager::kAutorotateToLandscapeRight>},
    {"KavraEngine.Screen::get_orientation", (const void*)&Screen_get_orientation},
    {"KavraEngine.Screen::set_orientation", (const void*)&Screen_set_orientation},
    {"KavraEngine.Screen::get_sleepTimeout", (const void*)&Screen_get_sleepTimeout},
    {"KavraEngine.Screen::set_sleepTimeout", (const void*)&Screen_set_sleepTimeout},
};
} // namespace

// Must run before a script first calls one of these methods, because Mono looks internal calls up
// by name. The count comes from the array itself, so a new entry needs no other edit.
void RegisterScreenBindings()
{
    RegisterInternalCallTable(kScreenBindings, (int)(sizeof(kScreenBindings) / sizeof(kScreenBindings[0])));
}
