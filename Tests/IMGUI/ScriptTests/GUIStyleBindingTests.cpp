// The GUIStyle, GUIStyleState, RectOffset, GUISettings and Event classes from real C# on the script
// runtime: properties land in and come back from the native records, measuring from C# equals the
// native measuring of the same record, released wrappers raise NullReferenceException with an empty
// message, a kept state or offset keeps its style alive through a collection, finalizers hand their
// records to the main thread, and a freed current event sends the GUI state back to its own.
#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Both modules go through this one function because the base fixture is handed a single
// registration callback here.
void RegisterStyleBindingTestModules()
{
    RegisterModule_Textures();
    RegisterModule_IMGUI();
}
// The call runs during static initialization, before any SetUp. Keeping its result in a variable
// is what makes the call happen at namespace scope and lets SetUp assert it.
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterStyleBindingTestModules);

const char kScripts[] = "GUIStyleBindingScripts";

// The cast is unchecked, so the called script method has to return a string. A null result becomes
// "<null>", which fails a text comparison readably instead of being dereferenced.
std::string Text(MonoObject* string)
{
    return string != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(string)) : "<null>";
}

// Reads the boxed bytes as T without a type check, so T has to match the layout of the C# value. A
// null result gives T(), so a zero can also mean that the call returned nothing.
template<class T>
T Unbox(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
}

// The cast is unchecked: Record has to be the native type behind the wrapper's class. The pointer
// is borrowed, and once the wrapper is collected and the release queue drained it must not be
// used.
template<class Record>
Record* RecordOf(MonoObject* wrapper)
{
    return static_cast<Record*>(GetScriptRecordPointer(wrapper));
}

// Builds a native texture without going through C#. The caller ends it with
// DestroyObjectHighLevel; the tests do so after their last use of its wrapper and instance ID.
Texture2D* NewTexture(const char* name, int width, int height)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    texture->CreateImage(width, height, kTexFormatRGBA32, 0);
    texture->SetName(name);
    return texture;
}

class GUIStyleBindings : public BehaviourTest
{
protected:
    // Each test starts with a fresh GUIManager, the GUI state on its own event and an empty
    // release queue.
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_ModulesAdded);
        GUIManager::Create();
        // A null pointer selects the state's own event, so the address taken on the next line is
        // that of the own record and not of an event an earlier test made current.
        GetGUIState().SetCurrentEventPointer(nullptr);
        m_OwnEvent = &GetGUIState().GetCurrentEvent();
        // Garbage of earlier tests goes first.
        CallStatic(kScripts, "Collect");
        // The queue counts are checked as lower bounds, so records left over from an earlier test
        // could satisfy them by themselves. Draining here prevents that.
        DrainMainThreadReleases();
    }
    // Wrappers the test dropped are collected and their records released before the GUIManager
    // goes, because releasing an event record can still change the GUI state's current event.
    void TearDown() override
    {
        CallStatic(kScripts, "Collect");
        DrainMainThreadReleases();
        GUIManager::Destroy();
        BehaviourTest::TearDown();
    }

    // Borrowed address of the GUI state's own event, kept to recognise the fallback after a
    // current event has been freed.
    InputEvent* m_OwnEvent = nullptr;
};
} // namespace

// Checks both directions: the returned text shows what the C# getters read, and the record's
// fields show that the setters wrote to native storage and not just to the wrapper.
TEST_F(GUIStyleBindings, StylePropertiesGoIntoTheRecordAndComeBack)
{
    MonoObject* style = CallStatic(kScripts, "NewStyle");
    GUIStyle* record = RecordOf<GUIStyle>(style);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "");
    // Rich text starts on, so the False written by the script below is a real change and not the
    // default read back.
    EXPECT_TRUE(record->richText);
    void* arguments[] = {style};
    EXPECT_EQ(Text(CallStatic(kScripts, "StylePropertiesRoundTrip", arguments)),
              "name=probe \xc3\xa9;imagePosition=1;alignment=5;wordWrap=True;clipping=1;fixedWidth=12.5;"
              "fixedHeight=7.25;stretchWidth=False;stretchHeight=True;fontSize=17;fontStyle=3;richText=False;"
              "contentOffset=1.5,-2;clipOffset=-3,4.5;");
    // The two bytes c3 a9 are one accented letter in UTF-8, so the name also covers the conversion
    // between UTF-8 and the runtime's UTF-16 strings.
    EXPECT_EQ(record->name, "probe \xc3\xa9");
    EXPECT_EQ(record->imagePosition, 1);
    EXPECT_EQ(record->alignment, 5);
    EXPECT_TRUE(record->wordWrap);
    EXPECT_EQ(record->clipping, 1);
    EXPECT_EQ(record->fixedWidth, 12.5f);
    EXPECT_EQ(record->fixedHeight, 7.25f);
    EXPECT_FALSE(record->stretchWidth);
    EXPECT_TRUE(record->stretchHeight);
    EXPECT_EQ(record->fontSize, 17);
    EXPECT_EQ(record->fontStyle, 3);
    EXPECT_FALSE(record->richText);
    EXPECT_EQ(record->contentOffset, Vector2f(1.5f, -2.0f));
    EXPECT_EQ(record->clipOffset, Vector2f(-3.0f, 4.5f));
}

// Edits a copied style through its states and offsets, then checks that the edits reached the
// copy's record and left the source's alone.
TEST_F(GUIStyleBindings, StatesAndOffsetsPointIntoTheStyleAndAssignmentsCopy)
{
    Texture2D* texture = NewTexture("hoverTexture", 4, 4);
    MonoObject* source = CallStatic(kScripts, "NewStyle");
    RecordOf<GUIStyle>(source)->name = "source";
    // A colour set only on the source. It comes back as normal=0.5,0,0,1 in the text read from the
    // copy, which shows that copying a style brings its states along.
    RecordOf<GUIStyle>(source)->states[GUIStyle::kNormal].textColor = ColorRGBAf(0.5f, 0, 0, 1);
    void* copyArguments[] = {source};
    MonoObject* copy = CallStatic(kScripts, "CopyStyle", copyArguments);
    GUIStyle* record = RecordOf<GUIStyle>(copy);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record, RecordOf<GUIStyle>(source));
    EXPECT_EQ(record->name, "source");

    void* editArguments[] = {copy, GetOrCreateScriptingWrapper(texture)};
    CallStatic(kScripts, "EditStatesAndOffsets", editArguments);
    EXPECT_EQ(record->states[GUIStyle::kOnNormal].textColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(record->states[GUIStyle::kHover].background.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(record->states[GUIStyle::kActive].textColor, ColorRGBAf(1, 0, 0, 0.5f));
    const RectOffset& margin = record->offsets[GUIStyle::kMargin];
    // Packs the four sides into one int to compare them at once: left 1, right 2, top 3 and bottom
    // 4 give 0x01020304. This needs each side to fit in a byte.
    EXPECT_EQ((margin.left << 24) | (margin.right << 16) | (margin.top << 8) | margin.bottom, 0x01020304);
    const RectOffset& padding = record->offsets[GUIStyle::kPadding];
    EXPECT_EQ((padding.left << 24) | (padding.right << 16) | (padding.top << 8) | padding.bottom, 0x05060708);
    // The source is untouched.
    const GUIStyle* sourceRecord = RecordOf<GUIStyle>(source);
    // Still the default opaque black, although the copy's onNormal colour was changed above; a
    // shared state would show 0.25,0.5,0.75 here.
    EXPECT_EQ(sourceRecord->states[GUIStyle::kOnNormal].textColor, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(sourceRecord->offsets[GUIStyle::kMargin].left, 0);

    void* readArguments[] = {copy};
    EXPECT_EQ(Text(CallStatic(kScripts, "ReadStatesAndOffsets", readArguments)),
              "onNormal=0.25,0.5,0.75,1;active=1,0,0,0.5;normal=0.5,0,0,1;hoverBackground=hoverTexture;"
              "normalBackground=none;margin=1,2,3,4;padding=RectOffset (l:5 r:6 t:7 b:8);sameWrapper=True");

    // A background that is no Texture2D, and a null one, store no texture.
    void* nullBackground[] = {copy, nullptr};
    CallStatic(kScripts, "EditStatesAndOffsets", nullBackground);
    // Instance ID 0 stands for no texture, so the null assignment has replaced the hover texture's
    // ID stored by the first edit.
    EXPECT_EQ(record->states[GUIStyle::kHover].background.GetInstanceID(), 0);
    DestroyObjectHighLevel(texture);
}

TEST_F(GUIStyleBindings, FreeStatesAndOffsetsStartEmptyAndOffsetsAddAndRemove)
{
    EXPECT_EQ(Text(CallStatic(kScripts, "FreeStateDefaults")), "0,0,0,1;none");
    // With sides 1,2,3,4 the sums are h = 1 + 2 and v = 3 + 4. For the rect 10,10,100,50, Add
    // moves the corner out by left and top and grows the size by the sums: 10 - 1, 10 - 3, 100 +
    // 3, 50 + 7. Remove does the reverse, giving 11,13,97,43, and an empty offset changes nothing.
    EXPECT_EQ(Text(CallStatic(kScripts, "RectOffsetTable")),
              "sides=1,2,3,4;h=3;v=7;add=9,7,103,57;remove=11,13,97,43;empty=10,10,100,50");
}

TEST_F(GUIStyleBindings, OffsetSumsSaturateAtTheIntRange)
{
    // The two numbers are the ends of the 32-bit int range. A sum that wrapped around would change
    // sign instead of stopping there.
    EXPECT_EQ(Text(CallStatic(kScripts, "RectOffsetSaturates")),
              "h=2147483647;v=-2147483648;addPositive=True;addNegative=True;removeNegative=True;removePositive=True");
}

TEST_F(GUIStyleBindings, FontsPassByInstanceID)
{
    Font* font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    font->Reset();
    MonoObject* wrapper = GetOrCreateScriptingWrapper(font);
    ASSERT_NE(wrapper, nullptr);
    MonoObject* style = CallStatic(kScripts, "NewStyle");
    void* setArguments[] = {style, wrapper};
    CallStatic(kScripts, "SetFont", setArguments);
    // The record keeps the font's instance ID and no pointer, so setting compares IDs while
    // getting has to find the wrapper again.
    EXPECT_EQ(RecordOf<GUIStyle>(style)->font.GetInstanceID(), font->GetInstanceID());
    void* getArguments[] = {style};
    // Compares object identity: the getter returns the very wrapper made above, not a second one
    // for the same font.
    EXPECT_EQ(CallStatic(kScripts, "GetFont", getArguments), wrapper);
    void* clearArguments[] = {style, nullptr};
    CallStatic(kScripts, "SetFont", clearArguments);
    EXPECT_EQ(RecordOf<GUIStyle>(style)->font.GetInstanceID(), 0);
    EXPECT_EQ(CallStatic(kScripts, "GetFont", getArguments), nullptr);
    DestroyObjectHighLevel(font);
}

// Each case is checked twice, against the native result for the same record and against numbers
// worked out by hand, so an error common to both paths would still show.
TEST_F(GUIStyleBindings, MeasuringFromCSharpIsTheNativeMeasuringOfTheRecord)
{
    Texture2D* texture = NewTexture("image", 24, 16);
    void* imageArguments[] = {GetOrCreateScriptingWrapper(texture)};
    MonoObject* managedContent = CallStatic(kScripts, "ImageContent", imageArguments);
    GUIContent content;
    // Converts the same managed content the script calls receive, so both measurings start from
    // equal input.
    GUIContent::FromManaged(managedContent, content);
    ASSERT_EQ(content.image, texture->GetInstanceID());

    struct Case
    {
        int imagePosition;
        float fixedWidth, fixedHeight;
        RectOffset padding;
        bool wordWrap;
        Vector2f size;
        float height;
    };
    // The image is 24x16. Padding 2,3,4,5 adds 5 across and 9 down, giving 29x25. A fixed width of
    // 40 replaces the padded width and is not added to, so the result is 40 and not 45. A fixed
    // size of 0 means not fixed.
    const Case cases[] = {
        {kImageLeft, 0, 0, RectOffset(0, 0, 0, 0), false, Vector2f(24, 16), 16},
        {kImageOnly, 0, 0, RectOffset(2, 3, 4, 5), false, Vector2f(29, 25), 25},
        {kImageAbove, 0, 0, RectOffset(1, 1, 1, 1), true, Vector2f(26, 18), 18},
        {kImageOnly, 40, 0, RectOffset(2, 3, 4, 5), false, Vector2f(40, 25), 25},
        {kImageOnly, 40, 30, RectOffset(2, 3, 4, 5), false, Vector2f(40, 30), 30},
        {kImageLeft, 0, 11, RectOffset(0, 0, 0, 0), false, Vector2f(24, 11), 11},
    };
    MonoObject* style = CallStatic(kScripts, "NewStyle");
    GUIStyle* record = RecordOf<GUIStyle>(style);
    for (const Case& c : cases)
    {
        record->imagePosition = c.imagePosition;
        record->fixedWidth = c.fixedWidth;
        record->fixedHeight = c.fixedHeight;
        record->offsets[GUIStyle::kPadding] = c.padding;
        record->wordWrap = c.wordWrap;
        const std::string label = std::to_string(c.imagePosition) + " fixed " + std::to_string(c.fixedWidth) + "x" +
                                  std::to_string(c.fixedHeight);
        void* sizeArguments[] = {style, managedContent};
        const Vector2f size = Unbox<Vector2f>(CallStatic(kScripts, "CalcSize", sizeArguments));
        EXPECT_EQ(size, record->CalcSize(content)) << label;
        EXPECT_EQ(size, c.size) << label;
        // Value arguments are passed to the runtime by address and objects as the object pointer
        // itself, so the float needs a variable of its own.
        float width = 100.0f;
        void* heightArguments[] = {style, managedContent, &width};
        const float height = Unbox<float>(CallStatic(kScripts, "CalcHeight", heightArguments));
        EXPECT_EQ(height, record->CalcHeight(content, width)) << label;
        EXPECT_EQ(height, c.height) << label;
        const std::pair<float, float> widths = record->CalcMinMaxWidth(content);
        EXPECT_EQ(Text(CallStatic(kScripts, "CalcMinMax", sizeArguments)),
                  std::to_string((int)widths.first) + "," + std::to_string((int)widths.second))
            << label;
    }
    DestroyObjectHighLevel(texture);
}

TEST_F(GUIStyleBindings, ADrawByControlIDTakesTheMouseAndTheTooltip)
{
    GUIState& state = GetGUIState();
    // A reference to the state's current event, so the changes below are what the draw sees.
    InputEvent& event = state.GetCurrentEvent();
    event.type = kMouseMove;
    event.mousePosition = Vector2f(15, 15);
    GetScreenManager().SetSizeFromFloat(640.0f, 480.0f);
    state.clipStack.BeginOnGUI(event);
    // Cleared before each draw, so that a 1 afterwards can only come from that draw.
    state.mouseUsed = 0;
    MonoObject* style = CallStatic(kScripts, "NewStyle");
    MonoObject* content = CallStatic(kScripts, "TooltipOnly");
    // Spans 10 to 30 on both axes and so contains the mouse at 15,15. The second rect starts at
    // 100 and does not.
    Rectf inside(10, 10, 20, 20);
    int32_t id = 7;
    mono_bool off = 0;
    void* arguments[] = {style, &inside, content, &id, &off};
    CallStatic(kScripts, "DrawByID", arguments);
    EXPECT_EQ(state.mouseUsed, 1);
    ASSERT_NE(state.GetMouseTooltip(), nullptr);
    EXPECT_EQ(state.GetMouseTooltip()->ToUTF8(), "tip");

    state.mouseUsed = 0;
    Rectf outside(100, 100, 20, 20);
    arguments[1] = &outside;
    CallStatic(kScripts, "DrawByID", arguments);
    EXPECT_EQ(state.mouseUsed, 0);
    // Closes the clip opened by BeginOnGUI, with the same event, so the clip stack is left
    // balanced.
    state.clipStack.EndOnGUI(event);
}

TEST_F(GUIStyleBindings, ReleasedOrNullRecordsRaiseNullReferenceExceptionsWithAnEmptyMessage)
{
    LogCapture log(LogCapture::kQuietConsole);
    const std::string text = Text(CallStatic(kScripts, "NullAccess"));
    // The order has to match the order in which the script makes its calls, because the whole text
    // is compared at once.
    const char* const calls[] = {"style.name",        "style.fontSize",    "style.contentOffset",  "style.normal",
                                 "style.CalcSize",    "style.Draw",        "copy of null",         "state.textColor",
                                 "state.background",  "offset.left",       "offset.Add",           "event.type",
                                 "event.commandName", "event.mousePosition", "event copy of null"};
    // The empty quotes at the end of each line stand for the exception's message, so any message
    // text makes the comparison fail.
    std::string expected;
    for (const char* call : calls)
        expected += std::string(call) + ": NullReferenceException ''\n";
    EXPECT_EQ(text, expected);
}

TEST_F(GUIStyleBindings, AKeptStateOrOffsetKeepsItsStyleThroughACollection)
{
    // The style is created inside the script, so no native local here holds it and could keep it
    // alive through the collection.
    CallStatic(kScripts, "KeepOnlyAStateAndAnOffset");
    CallStatic(kScripts, "Collect");
    // Had the style been finalized, this would release its record; the read on the next line
    // therefore shows that it was still held.
    DrainMainThreadReleases();
    EXPECT_EQ(Text(CallStatic(kScripts, "ReadKeptStateAndOffset")), "alive=True;color=0.5,0.5,0.5,1;left=9");
    CallStatic(kScripts, "DropKeptStateAndOffset");
    CallStatic(kScripts, "Collect");
    EXPECT_TRUE(Unbox<mono_bool>(CallStatic(kScripts, "StyleCollected")));
    EXPECT_GE(GetQueuedMainThreadReleaseCount(), 1u);
    DrainMainThreadReleases();
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
}

TEST_F(GUIStyleBindings, FinalizersHandTheirRecordsToTheMainThread)
{
    // Five of each of the four kinds that own a record make the 20 releases expected below. The
    // count is a lower bound because other garbage may be queued too.
    int32_t each = 5;
    void* arguments[] = {&each};
    CallStatic(kScripts, "MakeGarbage", arguments);
    CallStatic(kScripts, "Collect");
    // A style, a free state, a free offset and an event each; the style's own state is no release.
    EXPECT_GE(GetQueuedMainThreadReleaseCount(), 20u);
    DrainMainThreadReleases();
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
}

TEST_F(GUIStyleBindings, AFreedCurrentEventSendsTheStateBackToItsOwnEvent)
{
    // The script returns the record's address as a number and not the wrapper, so nothing on the
    // native side refers to the managed event when it is collected.
    const int64_t pointer = Unbox<int64_t>(CallStatic(kScripts, "MakeCurrentAndDropEvent"));
    ASSERT_NE(pointer, 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(&GetGUIState().GetCurrentEvent()), (intptr_t)pointer);
    EXPECT_EQ(GetGUIState().GetCurrentEvent().type, (uint32_t)kKeyDown);
    CallStatic(kScripts, "Collect");
    EXPECT_GE(GetQueuedMainThreadReleaseCount(), 1u);
    // Until the main thread releases the record it stays current and readable.
    EXPECT_EQ(GetGUIState().GetCurrentEvent().type, (uint32_t)kKeyDown);
    DrainMainThreadReleases();
    // Releasing the current event's record also resets the current event; otherwise the state
    // would be left pointing at freed memory.
    EXPECT_EQ(&GetGUIState().GetCurrentEvent(), m_OwnEvent);
    GetGUIState().GetCurrentEvent().type = kRepaint; // the own record is live
}

TEST_F(GUIStyleBindings, EventFieldsGoIntoTheRecordAndComeBack)
{
    MonoObject* event = CallStatic(kScripts, "NewEvent");
    InputEvent* record = RecordOf<InputEvent>(event);
    ASSERT_NE(record, nullptr);
    void* arguments[] = {event};
    // The entries starting with "new." are read before any field is set: a fresh event has type
    // Ignore and reads an empty command name.
    EXPECT_EQ(Text(CallStatic(kScripts, "EventFieldsRoundTrip", arguments)),
              "new.commandName='';new.rawType=Ignore;rawType=MouseDrag;mousePosition=3.5,-4;delta=0.25,8;"
              "button=2;modifiers=9;shift=True;command=True;alt=False;pressure=0.75;clickCount=3;character=233;"
              "keyCode=9;commandName=Copy \xc3\xa9;");
    EXPECT_EQ(record->type, (uint32_t)kMouseDrag);
    EXPECT_EQ(record->mousePosition, Vector2f(3.5f, -4));
    EXPECT_EQ(record->delta, Vector2f(0.25f, 8));
    EXPECT_EQ(record->button, 2);
    // Shift and command together are the 9 in the text above, which is why shift and command read
    // True there and alt reads False.
    EXPECT_EQ(record->modifiers, kModifierShift | kModifierCommand);
    EXPECT_EQ(record->pressure, 0.75f);
    EXPECT_EQ(record->clickCount, 3);
    // 0xe9 is the 233 printed by the script.
    EXPECT_EQ(record->character, 0xe9);
    EXPECT_EQ(record->keyCode, 9);
    ASSERT_NE(record->commandName, nullptr);
    EXPECT_STREQ(record->commandName, "Copy \xc3\xa9");

    // A copy is its own record with its own command name.
    MonoObject* copy = CallStatic(kScripts, "CopyEvent", arguments);
    InputEvent* copied = RecordOf<InputEvent>(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, record);
    ASSERT_NE(copied->commandName, nullptr);
    // Different pointers to equal text: each record has its own string, so releasing one event
    // leaves the other's command name intact.
    EXPECT_NE(copied->commandName, record->commandName);
    EXPECT_STREQ(copied->commandName, "Copy \xc3\xa9");
    EXPECT_EQ(copied->mousePosition, record->mousePosition);
}

TEST_F(GUIStyleBindings, EventTypesFollowTheGUIStateAndUseMarksTheCurrentEvent)
{
    MonoObject* event = CallStatic(kScripts, "NewEvent");
    InputEvent* record = RecordOf<InputEvent>(event);
    GUIState& state = GetGUIState();
    struct Case
    {
        uint32_t type;
        int32_t enabled;
    };
    // Key and mouse events are tried with the GUI enabled and disabled, because the type read from
    // C# depends on both the record and the state.
    const Case cases[] = {{kKeyDown, 1}, {kKeyDown, 0}, {kMouseDown, 1}, {kMouseDown, 0}, {kRepaint, 0}};
    for (const Case& c : cases)
    {
        record->type = c.type;
        state.enabled = c.enabled;
        int32_t id = 3;
        void* arguments[] = {event, &id};
        // The text holds the stored type, the type as the state sees it and the type for control
        // 3. The last two come from the native calls, made under the same state as the script's.
        const std::string want = std::to_string(c.type) + "," + std::to_string(state.GetEventType(*record)) + "," +
                                 std::to_string(state.GetTypeForControl(*record, id));
        EXPECT_EQ(Text(CallStatic(kScripts, "EventTypes", arguments)), want) << c.type << " enabled " << c.enabled;
    }
    // A key event on a disabled GUI reads as Ignore while its stored type stays.
    record->type = kKeyDown;
    state.enabled = 0;
    int32_t id = 0;
    void* typeArguments[] = {event, &id};
    // The first five characters cover the stored type 4 (key down) and the seen type 11 (Ignore);
    // the type for the control is left out.
    EXPECT_EQ(Text(CallStatic(kScripts, "EventTypes", typeArguments)).substr(0, 5), "4,11,");
    state.enabled = 1;

    void* arguments[] = {event};
    CallStatic(kScripts, "SetCurrent", arguments);
    // The same address, so making an event current installs the wrapper's own record and no copy.
    // That is why using the event is visible through the state below.
    EXPECT_EQ(&state.GetCurrentEvent(), record);
    CallStatic(kScripts, "UseEvent", arguments);
    EXPECT_EQ(state.GetCurrentEvent().type, (uint32_t)kUsed);
    void* none[] = {nullptr};
    CallStatic(kScripts, "SetCurrent", none);
    // Setting null takes the state off the script's record, so it no longer depends on that
    // wrapper staying alive.
    EXPECT_NE(&state.GetCurrentEvent(), record);
}

// The blink time is counted in ticks of 1/60 second, so 30 ticks give 60 / 30 = 2 blinks per
// second.
TEST_F(GUIStyleBindings, TheCursorFlashSpeedIsBlinksPerSecond)
{
    // 30 ticks of 1/60 second without a preference.
    EXPECT_EQ(Text(CallStatic(kScripts, "CursorFlashSpeed")), std::to_string(60 / GetCaretBlinkTime()));
}
