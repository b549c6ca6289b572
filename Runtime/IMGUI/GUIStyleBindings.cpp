// KavraEngine.GUIStyle, GUIStyleState, RectOffset and GUISettings: managed wrappers whose first field
// points at a native record. A wrapper that made its record frees it through Cleanup; finalizers
// run on the runtime's finalizer thread, so the release is handed to the main thread. States and
// offsets reached through a style point into it and are never freed on their own (the managed
// wrapper keeps its style alive instead).
#include "Runtime/IMGUI/GUIStyleBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ClassIDs.h"

namespace
{
// Overwritten by each call that takes content; the prefix label has its own.
GUIContent s_Content;
GUIContent s_PrefixContent;

// Refills the shared content from the managed object and returns a reference to it, so the
// reference holds this control's data just until the next call that uses the same object. Nothing
// locks it: two content calls must not overlap. A null object still gives usable, empty content,
// so the callers below go on without a test of their own.
const GUIContent& Content(MonoObject* managed, GUIContent& shared = s_Content)
{
    GUIContent::FromManaged(managed, shared);
    return shared;
}

// For calls that receive the managed wrapper itself. The record is looked up through the wrapper's
// pointer field, and the cast trusts the caller to name the type that the wrapper's Init created.
template<class Record>
Record* RecordOf(MonoObject* self)
{
    Record* record = static_cast<Record*>(GetScriptRecordPointer(self));
    // Null here means that Init has not run or that Cleanup already has. The script gets a null
    // exception, and callers use the result untested, so RaiseNullException must not return.
    if (record == nullptr)
        RaiseNullException();
    return record;
}

// For calls where the managed side passes the native pointer instead of the wrapper object. Null
// is the one bad value caught; the cast cannot tell a GUIStyle from a RectOffset, so the type
// named must match what the script passes.
template<class Record>
Record* RecordAt(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullException();
    return static_cast<Record*>(pointer);
}

// The release queue carries a plain void*, so the template argument restores the type and the
// right destructor runs, which GUIStyle needs for its name string. The memory label must stay the
// one InitRecord allocates with.
template<class Record>
void DestroyRecord(void* record)
{
    Record* typed = static_cast<Record*>(record);
    KAVRA_DELETE(typed, kMemMono);
}

// Gives the wrapper a default-constructed record, or keeps the one it already has with its values
// untouched. The caller becomes responsible for a matching CleanupRecord of the same type.
template<class Record>
void InitRecord(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullException();
    // A second constructor run must not leak the first record.
    if (GetScriptRecordPointer(self) == nullptr)
        SetScriptRecordPointer(self, KAVRA_NEW(Record, kMemMono)());
}

// Detaches the record and queues its deletion. It frees whatever the wrapper points at, so it may
// run just for wrappers whose record came from InitRecord; a state or offset pointer inside a
// style is not an allocation of its own. A repeated call finds null and does nothing.
template<class Record>
void CleanupRecord(MonoObject* self)
{
    void* record = GetScriptRecordPointer(self);
    if (record == nullptr)
        return;
    // Cleared first: a late call finds nothing instead of freed memory.
    SetScriptRecordPointer(self, nullptr);
    // The record is still allocated when this returns; DestroyRecord deletes it later from the
    // queue. The Record argument must match the type that was created, since the queue sees an
    // untyped pointer.
    ReleaseOnMainThread(&DestroyRecord<Record>, record);
}

// Gives null when the wrapper yields no native object or one of another type, so the setters below
// treat a wrong object like an empty reference.
template<class T>
T* ObjectOf(MonoObject* wrapper, int32_t classID)
{
    return dynamic_cast<T*>(ScriptingWrapperToObject(wrapper, classID));
}

// A reference that resolves to nothing reaches the script as null instead of as a wrapper around
// no object.
MonoObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// --- GUIStyleState ---

void GUIStyleState_Init(MonoObject* self)
{
    InitRecord<GUIStyleState>(self);
}
void GUIStyleState_Cleanup(MonoObject* self)
{
    CleanupRecord<GUIStyleState>(self);
}
// Stores the texture's instance ID, not a pointer, so the state does not own the texture and the
// reference is resolved again at each read. A null or non-Texture2D argument stores ID 0, which
// clears the background.
void GUIStyleState_SetBackgroundInternal(MonoObject* self, MonoObject* texture)
{
    GUIStyleState* state = RecordOf<GUIStyleState>(self);
    Texture2D* background = ObjectOf<Texture2D>(texture, ClassID_Texture2D);
    state->background = PPtr<Texture2D>(background != nullptr ? background->GetInstanceID() : 0);
}
// Get may load the texture, so reading this property can cost more than a field access. It gives
// null when the stored ID no longer resolves.
MonoObject* GUIStyleState_GetBackgroundInternal(MonoObject* self)
{
    return WrapperOf(RecordOf<GUIStyleState>(self)->background.Get());
}
// Structs cross the script boundary through pointers: the getter writes into storage supplied by
// the caller and the setter copies out of it, so neither side keeps the other's address.
void GUIStyleState_INTERNAL_get_textColor(MonoObject* self, ColorRGBAf* value)
{
    *value = RecordOf<GUIStyleState>(self)->textColor;
}
void GUIStyleState_INTERNAL_set_textColor(MonoObject* self, const ColorRGBAf* value)
{
    RecordOf<GUIStyleState>(self)->textColor = *value;
}

// --- RectOffset ---

void RectOffset_Init(MonoObject* self)
{
    InitRecord<RectOffset>(self);
}
void RectOffset_Cleanup(MonoObject* self)
{
    CleanupRecord<RectOffset>(self);
}
// Makes the getter and setter pair for one side. The parameter is both a field of RectOffset and
// part of the function name: left gives RectOffset_get_left and RectOffset_set_left, the names the
// table at the end builds again.
#define KAVRA_OFFSET_SIDE(side)                                                                                        \
    int32_t RectOffset_get_##side(MonoObject* self) { return RecordOf<RectOffset>(self)->side; }                      \
    void RectOffset_set_##side(MonoObject* self, int32_t value) { RecordOf<RectOffset>(self)->side = value; }
KAVRA_OFFSET_SIDE(left)
KAVRA_OFFSET_SIDE(right)
KAVRA_OFFSET_SIDE(top)
KAVRA_OFFSET_SIDE(bottom)
#undef KAVRA_OFFSET_SIDE
int32_t RectOffset_get_horizontal(MonoObject* self)
{
    return RecordOf<RectOffset>(self)->GetHorizontal();
}
int32_t RectOffset_get_vertical(MonoObject* self)
{
    return RecordOf<RectOffset>(self)->GetVertical();
}
// Grows the rectangle outwards. With left 3, right 5, top 2 and bottom 4, the rect (10, 10, 100,
// 20) becomes (7, 8, 108, 26). The table registers this function twice, directly and under an _Out
// name through the struct-result wrapper, so a signature change touches both entries.
Rectf RectOffset_INTERNAL_CALL_Add(MonoObject* self, const Rectf* rect)
{
    return RecordOf<RectOffset>(self)->Add(*rect);
}
// The inverse of Add: the same offsets turn (10, 10, 100, 20) into (13, 12, 92, 14). The size is
// not clamped, so a width of 4 with those sides comes out as -4.
Rectf RectOffset_INTERNAL_CALL_Remove(MonoObject* self, const Rectf* rect)
{
    return RecordOf<RectOffset>(self)->Remove(*rect);
}

// --- GUIStyle ---

void GUIStyle_Init(MonoObject* self)
{
    InitRecord<GUIStyle>(self);
}
void GUIStyle_InitCopy(MonoObject* self, MonoObject* other)
{
    // The source is resolved before the new record is made, so a null or cleaned-up source raises
    // while self still has no record to release.
    const GUIStyle* source = RecordOf<GUIStyle>(other);
    InitRecord<GUIStyle>(self);
    // Overwrites the whole record, name included, even when self already had one. Fonts and
    // backgrounds are copied as references, so both styles name the same assets.
    GUIStyle::CopyConstruct(*RecordOf<GUIStyle>(self), *source);
}
void GUIStyle_Cleanup(MonoObject* self)
{
    CleanupRecord<GUIStyle>(self);
}
MonoString* GUIStyle_get_name(MonoObject* self)
{
    return CreateScriptingStringFromStdString(RecordOf<GUIStyle>(self)->name);
}
void GUIStyle_set_name(MonoObject* self, MonoString* name)
{
    GUIStyle* style = RecordOf<GUIStyle>(self);
    // A null name is stored as an empty string, so the getter afterwards returns "" and not null.
    style->name = name != nullptr ? ScriptingStringToUTF8(name) : std::string();
}

// Numbers are stored exactly as the script gives them, without a range check, so code that reads
// imagePosition, alignment or clipping must cope with values outside their enums.
#define KAVRA_STYLE_FIELD(type, field)                                                                                 \
    type GUIStyle_get_##field(MonoObject* self) { return (type)RecordOf<GUIStyle>(self)->field; }                     \
    void GUIStyle_set_##field(MonoObject* self, type value) { RecordOf<GUIStyle>(self)->field = value; }
// Flags are converted in both directions: a script value of 2 is stored as true and reads back as
// 1.
#define KAVRA_STYLE_FLAG(field)                                                                                        \
    MonoBoolean GUIStyle_get_##field(MonoObject* self) { return RecordOf<GUIStyle>(self)->field ? 1 : 0; }            \
    void GUIStyle_set_##field(MonoObject* self, MonoBoolean value) { RecordOf<GUIStyle>(self)->field = value != 0; }
KAVRA_STYLE_FIELD(int32_t, imagePosition)
KAVRA_STYLE_FIELD(int32_t, alignment)
KAVRA_STYLE_FLAG(wordWrap)
KAVRA_STYLE_FIELD(int32_t, clipping)
KAVRA_STYLE_FIELD(float, fixedWidth)
KAVRA_STYLE_FIELD(float, fixedHeight)
KAVRA_STYLE_FLAG(stretchWidth)
KAVRA_STYLE_FLAG(stretchHeight)
KAVRA_STYLE_FIELD(int32_t, fontSize)
KAVRA_STYLE_FIELD(int32_t, fontStyle)
KAVRA_STYLE_FLAG(richText)
#undef KAVRA_STYLE_FIELD
#undef KAVRA_STYLE_FLAG

void GUIStyle_INTERNAL_get_contentOffset(MonoObject* self, Vector2f* value)
{
    *value = RecordOf<GUIStyle>(self)->contentOffset;
}
void GUIStyle_INTERNAL_set_contentOffset(MonoObject* self, const Vector2f* value)
{
    RecordOf<GUIStyle>(self)->contentOffset = *value;
}
// Unlike contentOffset, clipOffset is not part of GUIStyle::Transfer, so it is runtime state that
// is not saved with the style. InitCopy does carry it over.
void GUIStyle_INTERNAL_get_Internal_clipOffset(MonoObject* self, Vector2f* value)
{
    *value = RecordOf<GUIStyle>(self)->clipOffset;
}
void GUIStyle_INTERNAL_set_Internal_clipOffset(MonoObject* self, const Vector2f* value)
{
    RecordOf<GUIStyle>(self)->clipOffset = *value;
}

// Returns an address inside the style's own array, valid as long as the style's record lives.
// Indices follow StateIndex, 0 for normal to 7 for focused while on; 8 or -1 gives null.
void* GUIStyle_GetStyleStatePtr(MonoObject* self, int32_t index)
{
    GUIStyle* style = RecordOf<GUIStyle>(self);
    return index >= 0 && index < GUIStyle::kStateCount ? &style->states[index] : nullptr;
}
// Copies the state by value, so later edits to the source do not reach this style. A null source
// raises even when the index is out of range, whereas a bad index with a valid source is ignored.
void GUIStyle_AssignStyleState(MonoObject* self, int32_t index, void* state)
{
    GUIStyle* style = RecordOf<GUIStyle>(self);
    const GUIStyleState* source = RecordAt<GUIStyleState>(state);
    if (index >= 0 && index < GUIStyle::kStateCount)
        style->states[index] = *source;
}
// Indices follow OffsetIndex: 0 border, 1 margin, 2 padding, 3 overflow. The result points into
// the style, so writes through it change the style at once.
void* GUIStyle_GetRectOffsetPtr(MonoObject* self, int32_t index)
{
    GUIStyle* style = RecordOf<GUIStyle>(self);
    return index >= 0 && index < GUIStyle::kOffsetCount ? &style->offsets[index] : nullptr;
}
// Same order of checks as AssignStyleState: the null test comes first, then an index outside 0 to
// 3 leaves the style unchanged.
void GUIStyle_AssignRectOffset(MonoObject* self, int32_t index, void* offset)
{
    GUIStyle* style = RecordOf<GUIStyle>(self);
    const RectOffset* source = RecordAt<RectOffset>(offset);
    if (index >= 0 && index < GUIStyle::kOffsetCount)
        style->offsets[index] = *source;
}

// Keeps the font by instance ID. Null or an object that is not a Font stores 0, after which
// drawing and measuring fall back to the default font.
void GUIStyle_SetFontInternal(MonoObject* self, MonoObject* font)
{
    GUIStyle* style = RecordOf<GUIStyle>(self);
    Font* native = ObjectOf<Font>(font, ClassID_Font);
    style->font = PPtr<Font>(native != nullptr ? native->GetInstanceID() : 0);
}
// Returns the style's own font reference, not the fallback: a style without one gives null here
// although GetCurrentFont would still find a font for it.
MonoObject* GUIStyle_GetFontInternal(MonoObject* self)
{
    return WrapperOf(RecordOf<GUIStyle>(self)->font.Get());
}
// Changes the fallback shared by the styles that have no font of their own; null goes back to the
// built-in one.
void GUIStyle_SetDefaultFont(MonoObject* font)
{
    GUIStyle::SetDefaultFont(ObjectOf<Font>(font, ClassID_Font));
}
float GUIStyle_Internal_GetLineHeight(void* style)
{
    return RecordAt<GUIStyle>(style)->GetLineHeight();
}

// The argument blocks the managed side lays out for the two flag-driven draw calls.
struct DrawArguments
{
    // Field order and sizes are a contract with the managed struct, which is read in place through
    // a pointer. Adding, moving or resizing a field here without the same change there shifts the
    // fields after it. The flags are 32-bit integers, not bools, and are tested against 0.
    void* style;
    Rectf position;
    int32_t isHover, isActive, on, hasKeyboardFocus;
};
struct DrawWithTextSelectionArguments
{
    // Shares its first two fields with DrawArguments, but the selection positions and colours come
    // before the flags, so the two blocks are not interchangeable.
    void* style;
    Rectf position;
    int32_t firstPos, lastPos;
    ColorRGBAf cursorColor, selectionColor;
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

void GUIStyle_Internal_Draw(MonoObject* content, const DrawArguments* args)
{
    const GUIStyle* style = RecordAt<GUIStyle>(args->style);
    const GUIContent& native = Content(content);
    // Without a GUI state there is nothing to draw into and the call ends quietly. The style and
    // content were already handled above, so a null style still raises and a null content still
    // warns.
    if (GUIState* state = GetGUIStatePtr())
        style->Draw(*state, args->position, native, args->isHover != 0, args->isActive != 0, args->on != 0,
                    args->hasKeyboardFocus != 0);
}
// The script gives just the control ID and the on flag; the Draw overload that takes an ID stands
// in for the explicit hover, active and focus flags of Internal_Draw.
void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* pointer, const Rectf* position, MonoObject* content,
                                           int32_t controlID, MonoBoolean on)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    const GUIContent& native = Content(content);
    if (GUIState* state = GetGUIStatePtr())
        style->Draw(*state, *position, native, controlID, on != 0);
}
void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(void* pointer, const Rectf* position, MonoObject* content,
                                                     int32_t controlID, MonoBoolean on)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    // Converting into the separate object leaves s_Content as it was, so a label drawn this way
    // does not replace the content last converted for another control.
    const GUIContent& native = Content(content, s_PrefixContent);
    if (GUIState* state = GetGUIStatePtr())
        style->Draw(*state, *position, native, controlID, on != 0);
}
void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* pointer, const Rectf* position, MonoObject* content,
                                                int32_t index, const ColorRGBAf* cursorColor)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    const GUIContent& native = Content(content);
    if (GUIState* state = GetGUIStatePtr())
        style->DrawCursor(*state, *position, native, index, *cursorColor);
}
// The argument order differs from the block: drawSelectionAsComposition is last in the struct but
// goes before the two positions in the call. The neighbouring flags share a type, so the compiler
// would not notice two of them swapped.
void GUIStyle_Internal_DrawWithTextSelection(MonoObject* content, const DrawWithTextSelectionArguments* args)
{
    const GUIStyle* style = RecordAt<GUIStyle>(args->style);
    const GUIContent& native = Content(content);
    if (GUIState* state = GetGUIStatePtr())
        style->DrawWithTextSelection(*state, args->position, native, args->isHover != 0, args->isActive != 0,
                                     args->on != 0, args->hasKeyboardFocus != 0,
                                     args->drawSelectionAsComposition != 0, args->firstPos, args->lastPos,
                                     args->cursorColor, args->selectionColor);
}
// Gives scripts the time of the last input event as the starting point for cursor flashing, or 0
// when there is no GUI manager.
float GUIStyle_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetLastInputEventTime() : 0.0f;
}
// Measuring calls, from here on, need no GUI state, unlike the draw calls: the style falls back to
// its normal text colour when there is none.
void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* pointer, const Rectf* position, MonoObject* content,
                                                            int32_t index, Vector2f* result)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    *result = style->GetCursorPixelPosition(*position, Content(content), index);
}
// The reverse of GetCursorPixelPosition: a point goes in and a string index comes out. The rect
// and content should be the ones used for drawing, because the text layout depends on both.
int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* pointer, const Rectf* position, MonoObject* content,
                                                             const Vector2f* cursorPixelPosition)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    return style->GetCursorStringIndex(*position, Content(content), *cursorPixelPosition);
}
int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* pointer, MonoString* text, float width)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    // Wraps the managed string's characters with their length instead of going through a
    // GUIContent, so s_Content is untouched. The wrapper must not outlive this call. A null string
    // is measured as empty text.
    const UTF16String units = text != nullptr ? UTF16String::Borrow(GetScriptingStringChars(text),
                                                                    GetScriptingStringLength(text))
                                              : UTF16String();
    return style->GetNumCharactersThatFitWithinWidth(units, width);
}
void GUIStyle_Internal_CalcSize(void* pointer, MonoObject* content, Vector2f* size)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    *size = style->CalcSize(Content(content));
}
float GUIStyle_Internal_CalcHeight(void* pointer, MonoObject* content, float width)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    return style->CalcHeight(Content(content), width);
}
void GUIStyle_Internal_CalcMinMaxWidth(void* pointer, MonoObject* content, float* minWidth, float* maxWidth)
{
    const GUIStyle* style = RecordAt<GUIStyle>(pointer);
    // The pair holds the minimum first and the maximum second; both come from one calculation and
    // are written to separate outputs.
    const std::pair<float, float> widths = style->CalcMinMaxWidth(Content(content));
    *minWidth = widths.first;
    *maxWidth = widths.second;
}

// --- GUISettings ---

float GUISettings_Internal_GetCursorFlashSpeed()
{
    // Speed is inverse to blink time: 500 gives 0.12 and 250 gives 0.24.
    return 60.0f / (float)GetCaretBlinkTime();
}

// Builds the managed name and the native address from the same two words: (GUIStyle, InitCopy)
// gives "KavraEngine.GUIStyle::InitCopy" and &GUIStyle_InitCopy. A missing native function fails
// to compile, but the cast to void* drops the signature, so a mismatch with the managed
// declaration goes unnoticed until the call.
#define KAVRA_STYLE_CALL(klass, name) {"KavraEngine." #klass "::" #name, (const void*)&klass##_##name}
// Expands to two entries, so it fits just properties with both accessors; horizontal and vertical
// have no setter and are listed through KAVRA_STYLE_CALL.
#define KAVRA_STYLE_PROPERTY(klass, name) KAVRA_STYLE_CALL(klass, get_##name), KAVRA_STYLE_CALL(klass, set_##name)

// A function above becomes callable from scripts through its entry here. The _Out entries are
// written by hand because their managed name differs from the native one.
const InternalCallEntry kGUIStyleBindings[] = {
    KAVRA_STYLE_CALL(GUIStyleState, Init),
    KAVRA_STYLE_CALL(GUIStyleState, Cleanup),
    KAVRA_STYLE_CALL(GUIStyleState, SetBackgroundInternal),
    KAVRA_STYLE_CALL(GUIStyleState, GetBackgroundInternal),
    KAVRA_STYLE_CALL(GUIStyleState, INTERNAL_get_textColor),
    KAVRA_STYLE_CALL(GUIStyleState, INTERNAL_set_textColor),

    KAVRA_STYLE_CALL(RectOffset, Init),
    KAVRA_STYLE_CALL(RectOffset, Cleanup),
    KAVRA_STYLE_PROPERTY(RectOffset, left),
    KAVRA_STYLE_PROPERTY(RectOffset, right),
    KAVRA_STYLE_PROPERTY(RectOffset, top),
    KAVRA_STYLE_PROPERTY(RectOffset, bottom),
    KAVRA_STYLE_CALL(RectOffset, get_horizontal),
    KAVRA_STYLE_CALL(RectOffset, get_vertical),
    KAVRA_STYLE_CALL(RectOffset, INTERNAL_CALL_Add),
    {"KavraEngine.RectOffset::INTERNAL_CALL_Add_Out", KAVRA_STRUCT_RESULT_CALL(RectOffset_INTERNAL_CALL_Add)},
    KAVRA_STYLE_CALL(RectOffset, INTERNAL_CALL_Remove),
    {"KavraEngine.RectOffset::INTERNAL_CALL_Remove_Out", KAVRA_STRUCT_RESULT_CALL(RectOffset_INTERNAL_CALL_Remove)},

    KAVRA_STYLE_CALL(GUIStyle, Init),
    KAVRA_STYLE_CALL(GUIStyle, InitCopy),
    KAVRA_STYLE_CALL(GUIStyle, Cleanup),
    KAVRA_STYLE_PROPERTY(GUIStyle, name),
    KAVRA_STYLE_PROPERTY(GUIStyle, imagePosition),
    KAVRA_STYLE_PROPERTY(GUIStyle, alignment),
    KAVRA_STYLE_PROPERTY(GUIStyle, wordWrap),
    KAVRA_STYLE_PROPERTY(GUIStyle, clipping),
    KAVRA_STYLE_PROPERTY(GUIStyle, fixedWidth),
    KAVRA_STYLE_PROPERTY(GUIStyle, fixedHeight),
    KAVRA_STYLE_PROPERTY(GUIStyle, stretchWidth),
    KAVRA_STYLE_PROPERTY(GUIStyle, stretchHeight),
    KAVRA_STYLE_PROPERTY(GUIStyle, fontSize),
    KAVRA_STYLE_PROPERTY(GUIStyle, fontStyle),
    KAVRA_STYLE_PROPERTY(GUIStyle, richText),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_get_contentOffset),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_set_contentOffset),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_get_Internal_clipOffset),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_set_Internal_clipOffset),
    KAVRA_STYLE_CALL(GUIStyle, GetStyleStatePtr),
    KAVRA_STYLE_CALL(GUIStyle, AssignStyleState),
    KAVRA_STYLE_CALL(GUIStyle, GetRectOffsetPtr),
    KAVRA_STYLE_CALL(GUIStyle, AssignRectOffset),
    KAVRA_STYLE_CALL(GUIStyle, SetFontInternal),
    KAVRA_STYLE_CALL(GUIStyle, GetFontInternal),
    KAVRA_STYLE_CALL(GUIStyle, SetDefaultFont),
    KAVRA_STYLE_CALL(GUIStyle, Internal_GetLineHeight),
    KAVRA_STYLE_CALL(GUIStyle, Internal_Draw),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_Draw2),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_DrawPrefixLabel),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_DrawCursor),
    KAVRA_STYLE_CALL(GUIStyle, Internal_DrawWithTextSelection),
    KAVRA_STYLE_CALL(GUIStyle, Internal_GetCursorFlashOffset),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition),
    KAVRA_STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex),
    KAVRA_STYLE_CALL(GUIStyle, Internal_GetNumCharactersThatFitWithinWidth),
    KAVRA_STYLE_CALL(GUIStyle, Internal_CalcSize),
    KAVRA_STYLE_CALL(GUIStyle, Internal_CalcHeight),
    KAVRA_STYLE_CALL(GUIStyle, Internal_CalcMinMaxWidth),

    KAVRA_STYLE_CALL(GUISettings, Internal_GetCursorFlashSpeed),
};
#undef KAVRA_STYLE_PROPERTY
#undef KAVRA_STYLE_CALL
} // namespace

// Must run before scripts first use these classes, since their constructors already need Init. The
// count is taken from the array, so new entries need no change here.
void RegisterGUIStyleBindings()
{
    RegisterInternalCallTable(kGUIStyleBindings, int(sizeof(kGUIStyleBindings) / sizeof(kGUIStyleBindings[0])));
}
