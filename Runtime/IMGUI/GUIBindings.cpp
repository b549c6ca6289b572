#include "Runtime/IMGUI/GUIBindings.h"

#include <mono/metadata/object.h>

#include "Platform/Linux/Clipboard.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The GUI state exists from engine start; a call before it or after shutdown reads defaults.
GUIState* State()
{
    return GetGUIStatePtr();
}

// --- GUI ---

int32_t GUI_get_depth()
{
    GUIState* state = State();
    return state != nullptr ? state->depth : 0;
}
void GUI_set_depth(int32_t depth)
{
    if (GUIState* state = State())
        state->depth = depth;
}

// --- GUI: colours, flags, tooltips, controls ---

// Every call below runs inside a GUI pass, where the state exists; outside one (or after shutdown)
// a call must not crash, so each checks.
void GUI_INTERNAL_get_color(ColorRGBAf* out)
{
    GUIState* state = State();
    *out = state != nullptr ? state->color : ColorRGBAf(1, 1, 1, 1);
}
void GUI_INTERNAL_set_color(const ColorRGBAf* value)
{
    if (GUIState* state = State())
        state->color = *value;
}
void GUI_INTERNAL_get_backgroundColor(ColorRGBAf* out)
{
    GUIState* state = State();
    *out = state != nullptr ? state->backgroundColor : ColorRGBAf(1, 1, 1, 1);
}
void GUI_INTERNAL_set_backgroundColor(const ColorRGBAf* value)
{
    if (GUIState* state = State())
        state->backgroundColor = *value;
}
void GUI_INTERNAL_get_contentColor(ColorRGBAf* out)
{
    GUIState* state = State();
    *out = state != nullptr ? state->contentColor : ColorRGBAf(1, 1, 1, 1);
}
void GUI_INTERNAL_set_contentColor(const ColorRGBAf* value)
{
    if (GUIState* state = State())
        state->contentColor = *value;
}
MonoBoolean GUI_get_changed()
{
    GUIState* state = State();
    return state != nullptr && state->changed != 0;
}
void GUI_set_changed(MonoBoolean value)
{
    if (GUIState* state = State())
        state->changed = value != 0 ? 1 : 0;
}
MonoBoolean GUI_get_enabled()
{
    GUIState* state = State();
    return state == nullptr || state->enabled != 0;
}
void GUI_set_enabled(MonoBoolean value)
{
    if (GUIState* state = State())
        state->enabled = value != 0 ? 1 : 0;
}

MonoString* ManagedText(const UTF16String* text)
{
    if (text == nullptr)
        return nullptr;
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(text->data), text->length);
}
MonoString* GUI_Internal_GetTooltip()
{
    GUIState* state = State();
    return state != nullptr ? ManagedText(state->GetTooltip()) : nullptr;
}
MonoString* GUI_Internal_GetMouseTooltip()
{
    GUIState* state = State();
    return state != nullptr ? ManagedText(state->GetMouseTooltip()) : nullptr;
}
void GUI_Internal_SetTooltip(MonoString* text)
{
    GUIState* state = State();
    if (state == nullptr)
        return;
    if (text == nullptr)
    {
        state->SetTooltip(nullptr);
        return;
    }
    const UTF16String borrowed =
        UTF16String::Borrow(GetScriptingStringChars(text), GetScriptingStringLength(text));
    state->SetTooltip(&borrowed);
}

// The native style of a managed GUIStyle (its first field); a null wrapper or record raises.
const GUIStyle& StyleOf(MonoObject* style)
{
    const GUIStyle* native = static_cast<const GUIStyle*>(GetScriptRecordPointer(style));
    if (native == nullptr)
        RaiseNullException();
    return *native;
}

// The shared native content the controls convert their managed content into.
GUIContent& SharedContent(MonoObject* content)
{
    static GUIContent* s_Content = new GUIContent();
    GUIContent::FromManaged(content, *s_Content);
    return *s_Content;
}

void GUI_INTERNAL_CALL_DoLabel(const Rectf* rect, MonoObject* content, MonoObject* style)
{
    const GUIStyle& native = StyleOf(style);
    if (GUIState* state = State())
        state->DoLabel(*rect, SharedContent(content), native);
}
MonoBoolean GUI_INTERNAL_CALL_DoButton(const Rectf* rect, MonoObject* content, MonoObject* style)
{
    const GUIStyle& native = StyleOf(style);
    GUIState* state = State();
    return state != nullptr && state->DoButton(*rect, SharedContent(content), native);
}
MonoBoolean GUI_INTERNAL_CALL_DoToggle(const Rectf* rect, int32_t controlID, MonoBoolean value, MonoObject* content,
                                       MonoObject* style)
{
    const GUIStyle& native = StyleOf(style);
    GUIState* state = State();
    if (state == nullptr)
        return value;
    return state->DoToggle(*rect, controlID, value != 0, SharedContent(content), native);
}
void GUI_InitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}
MonoObject* GUI_get_blendMaterial()
{
    return GetOrCreateScriptingWrapper(GetGUIBlendMaterial());
}
MonoObject* GUI_get_blitMaterial()
{
    return GetOrCreateScriptingWrapper(GetGUIBlitMaterial());
}
void GUI_SetNextControlName(MonoString* name)
{
    if (GUIState* state = State())
        state->SetNextControlName(ScriptingStringToUTF8(name));
}
MonoString* GUI_GetNameOfFocusedControl()
{
    GUIState* state = State();
    return CreateScriptingStringFromStdString(state != nullptr ? state->GetNameOfFocusedControl() : std::string());
}
void GUI_FocusControl(MonoString* name)
{
    if (GUIState* state = State())
        state->FocusControl(ScriptingStringToUTF8(name));
}
MonoBoolean GUI_get_usePageScrollbars()
{
    return GetGUIUsePageScrollbars();
}

// --- GUILayoutUtility: the windows' rectangles, for the window layout groups ---

GUIWindowList* Windows()
{
    GUIState* state = State();
    return state != nullptr ? state->windows : nullptr;
}
Rectf GUILayoutUtility_Internal_GetWindowRect(int32_t id)
{
    GUIWindowList* windows = Windows();
    return windows != nullptr ? windows->GetWindowRect(id) : Rectf(0, 0, 0, 0);
}
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t id, const Rectf* rect)
{
    if (GUIWindowList* windows = Windows())
        windows->MoveWindow(id, *rect);
}
Rectf GUILayoutUtility_GetWindowsBounds()
{
    GUIWindowList* windows = Windows();
    return windows != nullptr ? windows->GetWindowsBounds() : Rectf(0, 0, 0, 0);
}

// --- GUIUtility ---

int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const Rectf* rect)
{
    GUIState* state = State();
    return state != nullptr ? state->GetControlID(hint, focusType, *rect) : 0;
}
int32_t GUIUtility_GetPermanentControlID()
{
    GUIState* state = State();
    return state != nullptr ? state->GetPermanentControlID() : 0;
}
void GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean eaten)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDidGUIWindowsEatLastEvent(eaten != 0);
}
MonoString* GUIUtility_get_systemCopyBuffer()
{
    return CreateScriptingStringFromStdString(GetClipboardText());
}
void GUIUtility_set_systemCopyBuffer(MonoString* text)
{
    SetClipboardText(ScriptingStringToUTF8(text));
}
MonoObject* SkinInstance(MonoBehaviour* skin)
{
    return skin != nullptr ? skin->GetInstance() : nullptr;
}
MonoObject* GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    return SkinInstance(GetBuiltinGUISkin(0));
}
MonoObject* GUIUtility_Internal_GetBuiltinSkin(int32_t index)
{
    return SkinInstance(GetBuiltinGUISkin(index));
}
int32_t GUIUtility_Internal_GetGUIDepth()
{
    GUIState* state = State();
    return state != nullptr ? state->guiDepth : 0;
}
MonoBoolean GUIUtility_get_mouseUsed()
{
    GUIState* state = State();
    return state != nullptr && state->mouseUsed != 0;
}
void GUIUtility_set_mouseUsed(MonoBoolean value)
{
    if (GUIState* state = State())
        state->mouseUsed = value != 0 ? 1 : 0;
}
MonoBoolean GUIUtility_get_hasModalWindow()
{
    GUIState* state = State();
    return state != nullptr && GUIWindowsHaveModal(*state);
}
void GUIUtility_UpdateUndoName()
{
}
void GUIUtility_Internal_ExitGUI()
{
}

// --- GUIClip: the state's clip stack against its current event ---

void GUIClip_INTERNAL_CALL_Push(const Rectf* screenRect, const Vector2f* scrollOffset, const Vector2f* renderOffset,
                                MonoBoolean resetOffset)
{
    if (GUIState* state = State())
        state->clipStack.Push(state->GetCurrentEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset != 0);
}
void GUIClip_Pop()
{
    if (GUIState* state = State())
        state->clipStack.Pop(state->GetCurrentEvent());
}
void GUIClip_Reapply()
{
    if (GUIState* state = State())
        state->clipStack.Reapply(state->GetCurrentEvent());
}
void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix)
{
    if (GUIState* state = State())
        state->clipStack.SetMatrix(state->GetCurrentEvent(), *matrix);
}
Matrix4x4f GUIClip_GetMatrix()
{
    GUIState* state = State();
    if (state != nullptr)
        return state->clipStack.GetMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}
void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
{
    if (GUIState* state = State())
        *point = state->clipStack.Unclip(*point);
}
void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
{
    if (GUIState* state = State())
        *point = state->clipStack.Clip(*point);
}
Rectf GUIClip_INTERNAL_CALL_Unclip_Rect(const Rectf* rect)
{
    GUIState* state = State();
    return state != nullptr ? state->clipStack.Unclip(*rect) : *rect;
}
Rectf GUIClip_INTERNAL_CALL_Internal_Clip_Rect(const Rectf* rect)
{
    GUIState* state = State();
    return state != nullptr ? state->clipStack.Clip(*rect) : *rect;
}
Rectf GUIClip_GetTopRect()
{
    GUIState* state = State();
    return state != nullptr ? state->clipStack.GetTopRect() : Rectf(0, 0, 0, 0);
}
Rectf GUIClip_get_topmostRect()
{
    GUIState* state = State();
    return state != nullptr ? state->clipStack.GetTopmostRect() : Rectf(0, 0, 0, 0);
}
Rectf GUIClip_get_visibleRect()
{
    GUIState* state = State();
    return state != nullptr ? state->clipStack.GetVisibleRect() : Rectf(0, 0, 0, 0);
}
MonoBoolean GUIClip_get_enabled()
{
    GUIState* state = State();
    return state != nullptr && state->clipStack.GetEnabled();
}
void GUIClip_Internal_GetAbsoluteMousePosition(Vector2f* out)
{
    GUIState* state = State();
    *out = state != nullptr ? state->clipStack.GetAbsoluteMousePosition() : Vector2f(0, 0);
}

#define KAVRA_GUI_CONTROL_CALL(klass, name) {"KavraEngine." #klass "::" #name, (const void*)&klass##_##name}

const InternalCallEntry kGUIControlBindings[] = {
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_get_color),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_set_color),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_get_backgroundColor),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_set_backgroundColor),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_get_contentColor),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_set_contentColor),
    KAVRA_GUI_CONTROL_CALL(GUI, get_changed),
    KAVRA_GUI_CONTROL_CALL(GUI, set_changed),
    KAVRA_GUI_CONTROL_CALL(GUI, get_enabled),
    KAVRA_GUI_CONTROL_CALL(GUI, set_enabled),
    KAVRA_GUI_CONTROL_CALL(GUI, Internal_GetTooltip),
    KAVRA_GUI_CONTROL_CALL(GUI, Internal_SetTooltip),
    KAVRA_GUI_CONTROL_CALL(GUI, Internal_GetMouseTooltip),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_CALL_DoLabel),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_CALL_DoButton),
    KAVRA_GUI_CONTROL_CALL(GUI, INTERNAL_CALL_DoToggle),
    KAVRA_GUI_CONTROL_CALL(GUI, InitializeGUIClipTexture),
    KAVRA_GUI_CONTROL_CALL(GUI, get_blendMaterial),
    KAVRA_GUI_CONTROL_CALL(GUI, get_blitMaterial),
    KAVRA_GUI_CONTROL_CALL(GUI, SetNextControlName),
    KAVRA_GUI_CONTROL_CALL(GUI, GetNameOfFocusedControl),
    KAVRA_GUI_CONTROL_CALL(GUI, FocusControl),
    KAVRA_GUI_CONTROL_CALL(GUI, get_usePageScrollbars),
    KAVRA_GUI_CONTROL_CALL(GUILayoutUtility, Internal_GetWindowRect),
    {"KavraEngine.GUILayoutUtility::Internal_GetWindowRect_Out",
     KAVRA_STRUCT_RESULT_CALL(GUILayoutUtility_Internal_GetWindowRect)},
    KAVRA_GUI_CONTROL_CALL(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow),
    KAVRA_GUI_CONTROL_CALL(GUILayoutUtility, GetWindowsBounds),
    {"KavraEngine.GUILayoutUtility::GetWindowsBounds_Out", KAVRA_STRUCT_RESULT_CALL(GUILayoutUtility_GetWindowsBounds)},
    KAVRA_GUI_CONTROL_CALL(GUIUtility, INTERNAL_CALL_Internal_GetNextControlID2),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, GetPermanentControlID),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, SetDidGUIWindowsEatLastEvent),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, get_systemCopyBuffer),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, set_systemCopyBuffer),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, Internal_GetDefaultSkin),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, Internal_GetBuiltinSkin),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, Internal_GetGUIDepth),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, get_mouseUsed),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, set_mouseUsed),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, get_hasModalWindow),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, UpdateUndoName),
    KAVRA_GUI_CONTROL_CALL(GUIUtility, Internal_ExitGUI),
    KAVRA_GUI_CONTROL_CALL(GUIClip, INTERNAL_CALL_Push),
    KAVRA_GUI_CONTROL_CALL(GUIClip, Pop),
    KAVRA_GUI_CONTROL_CALL(GUIClip, Reapply),
    KAVRA_GUI_CONTROL_CALL(GUIClip, INTERNAL_CALL_SetMatrix),
    KAVRA_GUI_CONTROL_CALL(GUIClip, GetMatrix),
    KAVRA_GUI_CONTROL_CALL(GUIClip, INTERNAL_CALL_Unclip_Vector2),
    KAVRA_GUI_CONTROL_CALL(GUIClip, INTERNAL_CALL_Clip_Vector2),
    KAVRA_GUI_CONTROL_CALL(GUIClip, INTERNAL_CALL_Unclip_Rect),
    {"KavraEngine.GUIClip::INTERNAL_CALL_Unclip_Rect_Out", KAVRA_STRUCT_RESULT_CALL(GUIClip_INTERNAL_CALL_Unclip_Rect)},
    KAVRA_GUI_CONTROL_CALL(GUIClip, INTERNAL_CALL_Internal_Clip_Rect),
    {"KavraEngine.GUIClip::INTERNAL_CALL_Internal_Clip_Rect_Out",
     KAVRA_STRUCT_RESULT_CALL(GUIClip_INTERNAL_CALL_Internal_Clip_Rect)},
    KAVRA_GUI_CONTROL_CALL(GUIClip, GetTopRect),
    {"KavraEngine.GUIClip::GetTopRect_Out", KAVRA_STRUCT_RESULT_CALL(GUIClip_GetTopRect)},
    KAVRA_GUI_CONTROL_CALL(GUIClip, get_topmostRect),
    {"KavraEngine.GUIClip::INTERNAL_get_topmostRect", KAVRA_STRUCT_RESULT_CALL(GUIClip_get_topmostRect)},
    KAVRA_GUI_CONTROL_CALL(GUIClip, get_visibleRect),
    {"KavraEngine.GUIClip::INTERNAL_get_visibleRect", KAVRA_STRUCT_RESULT_CALL(GUIClip_get_visibleRect)},
    KAVRA_GUI_CONTROL_CALL(GUIClip, get_enabled),
    KAVRA_GUI_CONTROL_CALL(GUIClip, Internal_GetAbsoluteMousePosition),
};

// --- GUIUtility ---

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focusType)
{
    GUIState* state = State();
    return state != nullptr ? state->GetControlID(hint, focusType) : 0;
}
int32_t GUIUtility_Internal_GetHotControl()
{
    GUIState* state = State();
    return state != nullptr ? state->GetHotControl() : 0;
}
void GUIUtility_Internal_SetHotControl(int32_t id)
{
    if (GUIState* state = State())
        state->SetHotControl(id);
}
int32_t GUIUtility_get_keyboardControl()
{
    GUIState* state = State();
    return state != nullptr ? state->keyboardControl : 0;
}
void GUIUtility_set_keyboardControl(int32_t id)
{
    if (GUIState* state = State())
        state->keyboardControl = id;
}

#define KAVRA_GUI_CALL(klass, name) {"KavraEngine." #klass "::" #name, (const void*)&klass##_##name}

const InternalCallEntry kGUIBindings[] = {
    KAVRA_GUI_CALL(GUI, get_depth),
    KAVRA_GUI_CALL(GUI, set_depth),
    KAVRA_GUI_CALL(GUIUtility, GetControlID),
    KAVRA_GUI_CALL(GUIUtility, Internal_GetHotControl),
    KAVRA_GUI_CALL(GUIUtility, Internal_SetHotControl),
    KAVRA_GUI_CALL(GUIUtility, get_keyboardControl),
    KAVRA_GUI_CALL(GUIUtility, set_keyboardControl),
};
} // namespace

void RegisterGUIBindings()
{
    RegisterInternalCallTable(kGUIBindings, int(sizeof(kGUIBindings) / sizeof(kGUIBindings[0])));
    RegisterInternalCallTable(kGUIControlBindings, int(sizeof(kGUIControlBindings) / sizeof(kGUIControlBindings[0])));
}

#undef KAVRA_GUI_CONTROL_CALL
#undef KAVRA_GUI_CALL
