// The GUI state on its own: control IDs from one pass to the next, Tab bookkeeping and the focus
// walk, control names, how scripts and controls see an event, and the native button and toggle on
// input events.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
// Gives each test a new GUIManager with its GUIState and no control holding the mouse. Tests set
// an event with SetEvent, then run a pass between BeginOnGUI and EndOnGUI, by hand or through
// Pass.
class GUIStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GUIManager::Create();
        state = &GetGUIState();
        state->GetControlIDs().hotControl = 0;
    }
    void TearDown() override
    {
        // Done before Destroy, because the state goes away together with the manager.
        state->GetControlIDs().hotControl = 0;
        GUIManager::Destroy();
    }

    void SetEvent(uint32_t type, Vector2f mouse = Vector2f(0, 0), uint16_t character = 0)
    {
        // A reference into the state, so the assignments change the event that the controls will
        // look at. It is reset first so that nothing a control wrote in an earlier pass is left
        // over.
        InputEvent& event = state->GetCurrentEvent();
        event = InputEvent();
        event.type = type;
        event.mousePosition = mouse;
        event.character = character;
        // As in a script pass: the mouse in the top-level clip's coordinates.
        state->clipStack.BeginOnGUI(event);
    }

    // One pass of an object state asking for controls with these hints; the IDs it got.
    std::vector<int32_t> Pass(ObjectGUIState& objectState, const std::vector<int32_t>& hints,
                              int32_t focusType = kGUIFocusKeyboard)
    {
        std::vector<int32_t> ids;
        // The state holds a pointer to objectState until EndOnGUI clears it, so the object must
        // live through the pass. The IDs stay in it afterwards, which is how the next pass finds
        // them again.
        state->BeginOnGUI(&objectState);
        for (int32_t hint : hints)
            ids.push_back(state->GetControlID(hint, focusType));
        state->EndOnGUI();
        return ids;
    }

    // Owned by the GUIManager; valid from SetUp to TearDown.
    GUIState* state = nullptr;
};

// The styles and contents are only drawn on repaints, which these tests never send.
const GUIStyle& NoStyle()
{
    // Built on first use and kept until the program ends, so the reference stays good.
    static const GUIStyle s_Style;
    return s_Style;
}
const GUIContent& NoContent()
{
    static const GUIContent s_Content;
    return s_Content;
}
} // namespace

TEST_F(GUIStateTest, ControlIDsAreStableFromPassToPassAndSkippedControlsLeaveTheirEntries)
{
    const int32_t A = 11, B = 22;
    ObjectGUIState objectState;
    SetEvent(kLayout);
    const std::vector<int32_t> first = Pass(objectState, {A, B, A});
    ASSERT_EQ(first.size(), 3u);
    // The shared counter decides where the IDs start, so the test takes the first one as its base
    // and compares the others with it.
    const int32_t n = first[0];
    EXPECT_EQ(first, (std::vector<int32_t>{n, n + 1, n + 2}));

    struct Case
    {
        std::vector<int32_t> hints;
        std::vector<int32_t> want;
    };
    // The cases run in order on the same objectState. A lookup goes on behind the entry found
    // last: in {A, A} the first A takes entry 0, and the second passes over B to entry 2, giving n
    // + 2. Without that, leaving out B would hand a later control another one's ID.
    const Case cases[] = {
        {{A, B, A}, {n, n + 1, n + 2}},
        {{A, A}, {n, n + 2}}, // B skipped: the second A finds its own entry
        {{A, B, A}, {n, n + 1, n + 2}},
        {{B}, {n + 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pass(objectState, c.hints), c.want);
    // A new hint appends a fresh ID from the shared counter.
    const std::vector<int32_t> grown = Pass(objectState, {A, B, A, 33});
    // The passes in between found all their hints, so they drew nothing from the counter and the
    // new control gets the very next number.
    EXPECT_EQ(grown[3], n + 3);
    EXPECT_EQ(objectState.ids.size(), 4u);
}

TEST_F(GUIStateTest, IDsOutsideAPassAndPermanentIDsComeFromTheSharedCounter)
{
    // Without a pass there is no list to look the hint up in, so each call draws a new number: the
    // same hint 5 gives outside here and outside + 3 at the end.
    const int32_t outside = state->GetControlID(5, kGUIFocusNative);
    EXPECT_EQ(state->GetPermanentControlID(), outside + 1);
    ObjectGUIState objectState;
    SetEvent(kRepaint);
    EXPECT_EQ(Pass(objectState, {5}), (std::vector<int32_t>{outside + 2}));
    EXPECT_EQ(state->GetControlID(5, kGUIFocusNative), outside + 3);
}

TEST_F(GUIStateTest, AUsedEventGivesMinusOneAndRecordsNothing)
{
    ObjectGUIState objectState;
    SetEvent(kUsed);
    state->BeginOnGUI(&objectState);
    state->SetNextControlName("late");
    EXPECT_EQ(state->GetControlID(7, kGUIFocusKeyboard), -1);
    state->EndOnGUI();
    EXPECT_TRUE(objectState.ids.empty());
    // The pending name is still registered, under -1.
    ASSERT_NE(state->namedControls, nullptr);
    // A pending name is used up even by a call that gets no ID; otherwise it would stick to the
    // first control of a later event.
    EXPECT_EQ(state->namedControls->at("late").id, -1);
}

TEST_F(GUIStateTest, RectsAreKeptForFocusableControlsOutsideLayout)
{
    ObjectGUIState objectState;
    const Rectf rect(1, 2, 3, 4);
    struct Case
    {
        uint32_t type;
        int32_t focusType;
        float wantX;
    };
    // An x of -1 is what an entry holds when no rectangle was recorded. Layout records none, and
    // neither does a control with native focus on a repaint.
    const Case cases[] = {
        {kLayout, kGUIFocusKeyboard, -1}, {kRepaint, kGUIFocusNative, -1}, {kRepaint, kGUIFocusKeyboard, 1}};
    for (const Case& c : cases)
    {
        // Starts each case without entries, so a rectangle from an earlier case can't be mistaken
        // for a new one.
        objectState = ObjectGUIState();
        SetEvent(c.type);
        state->BeginOnGUI(&objectState);
        state->GetControlID(9, c.focusType, rect);
        state->EndOnGUI();
        ASSERT_EQ(objectState.ids.size(), 1u);
        EXPECT_EQ(objectState.ids[0].rect.x, c.wantX) << c.type << " " << c.focusType;
    }
}

TEST_F(GUIStateTest, TabBookkeepingOnKeyDownRecordsFirstPreviousNextAndLast)
{
    ObjectGUIState objectState;
    SetEvent(kLayout);
    // The layout pass hands out the IDs; the key passes below ask with the same hints and get the
    // same ones, so the table can be written in terms of ids.
    const std::vector<int32_t> ids = Pass(objectState, {1, 2, 3, 4});
    struct Case
    {
        int32_t keyboardControl;
        int32_t enabled;
        int32_t wantFirst, wantPrevious, wantNext, wantLast;
        bool wantFocus;
    };
    // With ids[1] focused the neighbours are ids[0] and ids[2]; at either end the missing
    // neighbour is -1. With no focus, previous ends as the last control, since the focused one
    // that would stop it from moving on never comes.
    const Case cases[] = {
        {ids[1], 1, ids[0], ids[0], ids[2], ids[3], true},
        {ids[0], 1, ids[0], -1, ids[1], ids[3], true},
        {ids[3], 1, ids[0], ids[2], -1, ids[3], true},
        {0, 1, ids[0], ids[3], -1, ids[3], false},
        {ids[1], 0, -1, -1, -1, -1, false}, // a disabled GUI takes no part
    };
    for (const Case& c : cases)
    {
        // Character 9 is the Tab key.
        SetEvent(kKeyDown, Vector2f(0, 0), 9);
        state->keyboardControl = c.keyboardControl;
        state->BeginOnGUI(&objectState);
        // Must follow BeginOnGUI, which sets enabled back to 1.
        state->enabled = c.enabled;
        for (int32_t hint : {1, 2, 3, 4})
            state->GetControlID(hint, kGUIFocusKeyboard);
        state->EndOnGUI();
        EXPECT_EQ(objectState.firstID, c.wantFirst) << c.keyboardControl;
        EXPECT_EQ(objectState.previousID, c.wantPrevious) << c.keyboardControl;
        EXPECT_EQ(objectState.nextID, c.wantNext) << c.keyboardControl;
        EXPECT_EQ(objectState.lastID, c.wantLast) << c.keyboardControl;
        EXPECT_EQ(objectState.hasKeyboardFocus, c.wantFocus) << c.keyboardControl;
    }
    state->keyboardControl = 0;
}

TEST_F(GUIStateTest, CycleKeyboardFocusWalksTheStatesWithWrapping)
{
    // Fills in the five fields that the Tab bookkeeping leaves behind, so the walk can be tested
    // without running any pass.
    auto make = [](int32_t first, int32_t previous, int32_t next, int32_t last, bool focus) {
        ObjectGUIState s;
        s.firstID = first;
        s.previousID = previous;
        s.nextID = next;
        s.lastID = last;
        s.hasKeyboardFocus = focus;
        return s;
    };
    struct Case
    {
        const char* name;
        std::vector<ObjectGUIState> states;
        bool forward;
        int32_t want;
    };
    // Going forward, a focused script with a next control answers by itself. At -1 the walk moves
    // to the following scripts, wraps round and may come back to the focused script's own first
    // control. Going back is the mirror image, with previousID and lastID. The answer when nothing
    // can take the focus is 0, the value for no keyboard control, and not -1.
    const Case cases[] = {
        {"next in the focused script", {make(1, -1, 2, 3, true), make(4, -1, -1, 5, false)}, true, 2},
        {"past the end of the focused script", {make(1, 2, -1, 3, true), make(4, -1, -1, 5, false)}, true, 4},
        {"wraps to the first", {make(1, -1, -1, 3, false), make(4, 4, -1, 5, true)}, true, 1},
        {"skips scripts without controls", {make(-1, -1, -1, -1, false), make(6, -1, -1, 7, false)}, true, 6},
        {"only the focused script: its own first", {make(1, 2, -1, 3, true)}, true, 1},
        {"nothing focusable", {make(-1, -1, -1, -1, false)}, true, 0},
        {"previous in the focused script", {make(1, 1, -1, 3, true)}, false, 1},
        // Shift+Tab from the first control of the first script: the last of the last script with one.
        {"back wraps to the last script",
         {make(1, -1, 2, 3, true), make(4, -1, -1, 5, false), make(-1, -1, -1, -1, false)}, false, 5},
        {"back without focus starts at the last", {make(1, -1, -1, 3, false), make(4, -1, -1, 5, false)}, false, 5},
        {"no states", {}, false, 0},
    };
    for (const Case& c : cases)
    {
        // Copied because the cases are const and the walk takes pointers to non-const states. The
        // copy must not be resized once the pointers are taken.
        std::vector<ObjectGUIState> states = c.states;
        std::vector<ObjectGUIState*> pointers;
        for (ObjectGUIState& s : states)
            pointers.push_back(&s);
        EXPECT_EQ(GUIState::CycleKeyboardFocus(pointers, c.forward), c.want) << c.name;
    }
}

TEST_F(GUIStateTest, EventTypesAsScriptsAndControlsSeeThem)
{
    const Vector2f inside(10, 10);
    // The top-level clip reaches beyond the screen's origin, so a mouse only slightly negative
    // might still be inside it.
    const Vector2f outside(-20000, 10); // beyond the top-level clip
    struct Case
    {
        uint32_t type;
        Vector2f mouse;
        int32_t enabled;
        int32_t hot;
        int32_t keyboard;
        int32_t control;
        int32_t wantScript;
        int32_t wantControl;
    };
    const int32_t kHot = 40, kFocus = 41, kOther = 42;
    // The last two columns are what a script and what the given control see. A disabled GUI turns
    // input into kIgnore, even for the held control, but lets repaint, layout and used events
    // through. While control 40 is held, a drag outside the clip still reaches the script as a
    // drag, yet control 42 is told to ignore it.
    const Case cases[] = {
        {kKeyDown, inside, 0, 0, 0, kOther, kIgnore, kIgnore},
        {kRepaint, inside, 0, 0, 0, kOther, kRepaint, kRepaint},
        {kLayout, inside, 0, kHot, 0, kOther, kLayout, kLayout},
        {kUsed, inside, 0, 0, 0, kOther, kUsed, kUsed},
        {kMouseDown, outside, 1, 0, 0, kOther, kIgnore, kIgnore},
        {kMouseDrag, outside, 1, 0, 0, kOther, kMouseDrag, kMouseDrag},
        {kKeyDown, outside, 1, 0, 0, kOther, kKeyDown, kKeyDown},
        // A held control gets the mouse wherever it is; others outside the clip do not.
        {kMouseUp, outside, 1, kHot, 0, kHot, kIgnore, kMouseUp},
        {kMouseUp, outside, 1, kHot, 0, kOther, kIgnore, kIgnore},
        {kMouseDrag, outside, 1, kHot, 0, kOther, kMouseDrag, kIgnore},
        {kMouseDown, inside, 1, kHot, 0, kOther, kMouseDown, kMouseDown},
        {kMouseDown, inside, 0, kHot, 0, kHot, kIgnore, kIgnore},
        {kKeyDown, outside, 1, kHot, kFocus, kFocus, kKeyDown, kKeyDown},
        {kScrollWheel, outside, 1, kHot, kFocus, kOther, kScrollWheel, kIgnore},
        {kDragPerform, outside, 1, kHot, 0, kOther, kIgnore, kDragPerform},
    };
    for (const Case& c : cases)
    {
        // Comes first because it also restarts the clip stack, which settles whether the mouse is
        // inside the clip before the types are asked for.
        SetEvent(c.type, c.mouse);
        state->enabled = c.enabled;
        state->SetHotControl(c.hot);
        state->keyboardControl = c.keyboard;
        const InputEvent& event = state->GetCurrentEvent();
        EXPECT_EQ(state->GetEventType(event), c.wantScript) << InputEventTypeName(c.type) << " hot " << c.hot;
        EXPECT_EQ(state->GetTypeForControl(event, c.control), c.wantControl)
            << InputEventTypeName(c.type) << " hot " << c.hot << " control " << c.control;
    }
    state->enabled = 1;
    state->keyboardControl = 0;
}

TEST_F(GUIStateTest, NamesRegisterOnTheNextNonPassiveControlAndFocusByName)
{
    ObjectGUIState objectState;
    SetEvent(kRepaint);
    state->BeginOnGUI(&objectState);
    EXPECT_EQ(state->GetNameOfFocusedControl(), "");
    state->SetNextControlName("first");
    state->SetNextControlName("field"); // replaces the pending name
    // A passive control can't take the focus, so it leaves the pending name for the next control.
    const int32_t passive = state->GetControlID(1, kGUIFocusPassive);
    const int32_t field = state->GetControlID(2, kGUIFocusKeyboard);
    const int32_t unnamed = state->GetControlID(3, kGUIFocusKeyboard);
    state->EndOnGUI();
    ASSERT_NE(state->namedControls, nullptr);
    // Only "field" is registered; "first" was replaced before any control could take it.
    EXPECT_EQ(state->namedControls->size(), 1u);
    EXPECT_NE(passive, field);

    state->FocusControl("field");
    EXPECT_EQ(state->keyboardControl, field);
    EXPECT_EQ(state->GetNameOfFocusedControl(), "field");
    state->keyboardControl = unnamed;
    EXPECT_EQ(state->GetNameOfFocusedControl(), "");
    // An unknown name is not ignored: it takes the focus away from the control that had it.
    state->FocusControl("missing");
    EXPECT_EQ(state->keyboardControl, 0);
}

TEST_F(GUIStateTest, BeginOnGUIResetsTheScriptsStateAndCountsNesting)
{
    ObjectGUIState objectState;
    // Everything is set to values a pass must not begin with, so each check below proves a reset
    // and not a default.
    objectState.hasKeyboardFocus = true;
    objectState.cursor = 5;
    state->enabled = 0;
    state->changed = 1;
    state->depth = 7;
    state->color = ColorRGBAf(0, 0, 0, 0);
    const UTF16String tip("tip");
    state->BeginOnGUI(&objectState);
    EXPECT_EQ(state->guiDepth, 1);
    EXPECT_EQ(state->enabled, 1);
    EXPECT_EQ(state->changed, 0);
    EXPECT_EQ(state->depth, 1);
    EXPECT_EQ(state->color.r, 1.0f);
    EXPECT_EQ(objectState.tabState, 1);
    EXPECT_FALSE(objectState.hasKeyboardFocus);
    EXPECT_EQ(objectState.cursor, 0);
    // The tooltip is handed over by pointer and tip lives to the end of the test. EndOnGUI drops
    // it, along with the pointer to objectState.
    state->SetTooltip(&tip);
    EXPECT_NE(state->GetTooltip(), nullptr);
    state->EndOnGUI();
    EXPECT_EQ(state->guiDepth, 0);
    EXPECT_EQ(state->GetTooltip(), nullptr);
    EXPECT_EQ(state->objectState, nullptr);
}

TEST_F(GUIStateTest, ButtonTakesTheMouseOnDownAndClicksOnUpInside)
{
    ObjectGUIState objectState;
    const Rectf rect(10, 10, 50, 20);
    // All calls share one objectState, so the button gets the same ID in each pass. The release
    // depends on this: it is compared with the hot control that an earlier pass set.
    auto button = [&](uint32_t type, Vector2f mouse, uint16_t character = 0) {
        SetEvent(type, mouse, character);
        state->BeginOnGUI(&objectState);
        const bool clicked = state->DoButton(rect, NoContent(), NoStyle());
        state->EndOnGUI();
        return clicked;
    };
    EXPECT_FALSE(button(kMouseDown, Vector2f(5, 5))); // outside: not taken
    EXPECT_EQ(state->GetHotControl(), 0);
    // A press that misses leaves the event unused, so that another control can still take it.
    EXPECT_EQ(state->GetCurrentEvent().type, static_cast<uint32_t>(kMouseDown));

    EXPECT_FALSE(button(kMouseDown, Vector2f(15, 15)));
    const int32_t id = state->GetHotControl();
    EXPECT_NE(id, 0);
    EXPECT_EQ(state->GetCurrentEvent().type, static_cast<uint32_t>(kUsed));
    // The button uses the drag while it holds the mouse, even far outside the clip, so no other
    // control reacts to it.
    EXPECT_FALSE(button(kMouseDrag, Vector2f(-20000, 15)));
    EXPECT_EQ(state->GetCurrentEvent().type, static_cast<uint32_t>(kUsed));
    // Released outside the clip: the held button still gets it, without a click.
    EXPECT_FALSE(button(kMouseUp, Vector2f(-20000, 15)));
    EXPECT_EQ(state->GetHotControl(), 0);
    EXPECT_EQ(state->GetCurrentEvent().type, static_cast<uint32_t>(kUsed));

    button(kMouseDown, Vector2f(15, 15));
    // The rectangle runs from (10, 10) to (60, 30), so (59, 29) lies just inside the far corner.
    EXPECT_TRUE(button(kMouseUp, Vector2f(59, 29)));
    EXPECT_EQ(state->changed, 1); // until the next pass begins

    // Space with keyboard focus.
    state->keyboardControl = id;
    // Character 32 is the space key. The click comes on the key press itself, with no release
    // needed, but only while the button has the keyboard focus.
    EXPECT_TRUE(button(kKeyDown, Vector2f(0, 0), 32));
    state->keyboardControl = 0;
    EXPECT_FALSE(button(kKeyDown, Vector2f(0, 0), 32));
}

TEST_F(GUIStateTest, ToggleFlipsOnACompletedClickOrSpace)
{
    ObjectGUIState objectState;
    const Rectf rect(0, 0, 10, 10);
    state->BeginOnGUI(&objectState);
    // Unlike DoButton, DoToggle is given its ID by the caller, so one is fetched in a pass of its
    // own and used for all the calls below.
    const int32_t id = state->GetControlID(77, kGUIFocusKeyboard);
    state->EndOnGUI();
    // The toggle keeps no value of its own: the caller passes the current one in and gets back the
    // one to use from then on.
    auto toggle = [&](uint32_t type, Vector2f mouse, bool value, uint16_t character = 0) {
        SetEvent(type, mouse, character);
        state->BeginOnGUI(&objectState);
        const bool result = state->DoToggle(rect, id, value, NoContent(), NoStyle());
        state->EndOnGUI();
        return result;
    };
    // The press only takes the mouse and returns the value as it was; the flip comes with the
    // release inside.
    EXPECT_FALSE(toggle(kMouseDown, Vector2f(5, 5), false));
    EXPECT_EQ(state->GetHotControl(), id);
    EXPECT_TRUE(toggle(kMouseUp, Vector2f(5, 5), false));
    toggle(kMouseDown, Vector2f(5, 5), true);
    EXPECT_TRUE(toggle(kMouseUp, Vector2f(50, 5), true)); // released outside: unchanged
    state->keyboardControl = id;
    EXPECT_FALSE(toggle(kKeyDown, Vector2f(0, 0), true, 32));
    state->keyboardControl = 0;
}

// A plain TEST, as it creates and destroys the manager itself and looks at what is left
// afterwards.
TEST(GUIManagerQueue, DropsIgnoredKeepsMovesAsLastEventAndTracksButtons)
{
    GUIManager::Create();
    GUIManager& manager = GetGUIManager();
    InputEvent ignored;
    manager.QueueEvent(ignored);
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);

    InputEvent down;
    down.type = kMouseDown;
    // 33 modulo 32 is 1, so bit 1 is set and the mask reads 2. The reduction keeps the shift
    // within the 32 bits of the mask.
    down.button = 33; // modulo 32
    manager.QueueEvent(down);
    EXPECT_EQ(manager.GetPressedMouseButtons(), 2u);
    InputEvent move;
    move.type = kMouseMove;
    move.mousePosition = Vector2f(7, 8);
    manager.QueueEvent(move);
    // Still just the press: a move updates the last event but takes no place in the queue.
    EXPECT_EQ(manager.GetQueuedEventCount(), 1u);
    EXPECT_EQ(manager.GetLastEvent().mousePosition, Vector2f(7, 8));
    // Copied from the press so that it carries button 33 too and clears the same bit.
    InputEvent up = down;
    up.type = kMouseUp;
    manager.QueueEvent(up);
    EXPECT_EQ(manager.GetPressedMouseButtons(), 0u);
    for (uint32_t type : {kMouseDrag, kKeyUp, kScrollWheel})
    {
        InputEvent event;
        event.type = type;
        manager.QueueEvent(event);
        EXPECT_EQ(manager.GetLastEvent().type, type);
    }
    // The press, the release, the drag, the key release and the wheel; the ignored event and the
    // move are not among them.
    EXPECT_EQ(manager.GetQueuedEventCount(), 5u);

    // A flood keeps the newest events only.
    for (size_t i = 0; i < GUIManager::kMaxQueuedEvents + 10; ++i)
    {
        InputEvent key;
        key.type = kKeyDown;
        key.keyCode = static_cast<uint16_t>(i % 500);
        manager.QueueEvent(key);
    }
    EXPECT_EQ(manager.GetQueuedEventCount(), GUIManager::kMaxQueuedEvents);
    // Before trimming there would be 5 + kMaxQueuedEvents + 10 events, so the oldest 15 go: the 5
    // from above and the keys 0 to 9. Key 10 is then at the front.
    EXPECT_EQ(manager.GetQueuedEvents().front().keyCode, 10);
    // No listener: processing empties the queue and the GUI used nothing.
    manager.ProcessInputEvents();
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_FALSE(manager.GetMouseUsed());
    GUIManager::Destroy();
    // Destroy takes the state with it, and both pointer getters then answer null, so code that may
    // run without a GUI can test for it.
    EXPECT_EQ(GetGUIManagerPtr(), nullptr);
    EXPECT_EQ(GetGUIStatePtr(), nullptr);
}
