// GUI event dispatch with real C# listeners: the order of layout and event passes by GUI depth, used
// events, the repaint back to front, Tab focus, the locked cursor and listeners destroyed by an
// OnGUI of the same event.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/LogCapture.h"

namespace
{
// The call runs during static initialisation, before gtest starts a test, so the module is there
// when the first fixture is set up. The result is kept because a failure can only be reported from
// inside a test.
const bool s_IMGUIModuleAdded = AddBehaviourTestModule(&RegisterModule_IMGUI);

// Default for useOn and killOn, meaning no event type. It travels to the script as the text "-1".
constexpr int kNone = -1;

class GUIDispatch : public BehaviourTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the GUI manager exists only while
        // the base set-up is in place.
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_IMGUIModuleAdded);
        GUIManager::Create();
        // Two tests switch logMouse on and leave it on. Without this reset the entries of a later
        // test could carry an "@x,y" suffix that its expected text lacks.
        SetStaticBool("GUIListener", "logMouse", false);
        // The result is dropped on purpose: it empties the log so that the first Dispatch or
        // Repaint of a test returns just its own calls.
        TakeEvents();
    }
    void TearDown() override
    {
        // The listeners go while the GUI manager still exists, and the hot control is cleared so
        // that it does not carry over into the next test.
        DestroyAllGameObjects();
        GetGUIState().SetHotControl(0);
        GUIManager::Destroy();
        BehaviourTest::TearDown();
    }

    // What a listener does beyond logging. Tests fill it with designated initialisers, which must
    // follow the declaration order, and a new field also has to be added to the label built in
    // Listener.
    struct Options
    {
        // Event type at which the listener's OnGUI uses the event.
        int useOn = kNone;
        // False takes the listener out of the layout pass and puts its call ahead of it.
        bool layout = true;
        // How many controls the script makes, and so how many IDs ControlIDs returns once it has
        // run.
        int controls = 0;
        // Name of the listener to destroy when an event of type killOn arrives; it may be the
        // listener's own name.
        const char* victim = "";
        int killOn = kNone;
    };

    // Packs the settings into one string for the script, separated by bars in a fixed order.
    // Listener("C", 1) with default options gives "C|1|-1|1|0||-1". The order is a contract with
    // the script, so both sides have to change together.
    MonoBehaviour* Listener(const char* name, int depth, Options options)
    {
        const std::string label = std::string(name) + "|" + std::to_string(depth) + "|" +
                                  std::to_string(options.useOn) + "|" + (options.layout ? "1" : "0") + "|" +
                                  std::to_string(options.controls) + "|" + options.victim + "|" +
                                  std::to_string(options.killOn);
        GameObject* holder = NewGameObject(name);
        MonoBehaviour* listener = AddBehaviour(*holder, "GUIListener", label.c_str());
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_NE(listener, nullptr) << name;
        return listener;
    }
    MonoBehaviour* Listener(const char* name, int depth) { return Listener(name, depth, Options()); }

    static InputEvent Event(uint32_t type, uint16_t character = 0, int32_t modifiers = 0)
    {
        InputEvent event;
        event.type = type;
        event.character = character;
        event.modifiers = modifiers;
        // A fixed position away from the origin. The locked cursor test relies on it: (3, 4) must
        // show again after unlocking.
        event.mousePosition = Vector2f(3, 4);
        return event;
    }

    // Queues the event and runs the frame's dispatch; the OnGUI calls it made.
    std::string Dispatch(const InputEvent& event)
    {
        GetGUIManager().QueueEvent(event);
        GetGUIManager().ProcessInputEvents();
        return TakeEvents();
    }
    // A repaint needs no queued event. It runs a layout pass of its own, so the result holds
    // Layout entries as well.
    std::string Repaint()
    {
        GetGUIManager().Repaint();
        return TakeEvents();
    }

    int32_t KeyboardControl() { return GetGUIManager().GetKeyboardState().keyboardControl; }
    void SetKeyboardControl(int32_t id) { GetGUIManager().GetKeyboardState().keyboardControl = id; }

    // The control IDs the listener's script holds, in order.
    static std::vector<int32_t> ControlIDs(MonoBehaviour& listener)
    {
        std::vector<int32_t> ids;
        // The IDs come from OnGUI calls that have already run, so callers repaint once before
        // asking.
        const ObjectGUIState* state = static_cast<const ObjectGUIState*>(listener.GetObjectGUIState());
        for (const ObjectGUIState::Entry& entry : state->ids)
            ids.push_back(entry.id);
        return ids;
    }
};
} // namespace

// Registration order (B, A, N, C) differs from depth order (A -1, C 1, B 2), which tells the two
// apart. The layout pass follows registration, the event goes A, C, B, and the repaint goes B, C,
// A.
TEST_F(GUIDispatch, ListenersWithoutLayoutComeFirstThenTheLayoutPassThenTheEventFrontToBack)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("B", 2);
    Listener("A", -1);
    Listener("N", 1, Options{.layout = false});
    Listener("C", 1);
    EXPECT_EQ(Dispatch(Event(kKeyDown, 'a')), "N:KeyDown B:Layout A:Layout C:Layout A:KeyDown C:KeyDown B:KeyDown");
    EXPECT_EQ(Repaint(), "N:Repaint B:Layout A:Layout C:Layout B:Repaint C:Repaint A:Repaint");
    // Drags, key releases and scrolls are dispatched too.
    for (uint32_t type : {kMouseDrag, kKeyUp, kScrollWheel})
    {
        const std::string name = type == kMouseDrag ? "MouseDrag" : type == kKeyUp ? "KeyUp" : "ScrollWheel";
        EXPECT_EQ(Dispatch(Event(type)), "N:" + name + " B:Layout A:Layout C:Layout A:" + name + " C:" + name +
                                             " B:" + name);
    }
    // An exception thrown in an OnGUI would reach the log rather than the test, so the log is
    // checked too.
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Text();
}

TEST_F(GUIDispatch, AMouseMoveReachesNoOnGUIButTheNextRepaintSeesItsPosition)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("A", 1);
    SetStaticBool("GUIListener", "logMouse", true);
    InputEvent move = Event(kMouseMove);
    // Differs from the position Event sets, so the repaint can have it only from this move.
    move.mousePosition = Vector2f(17, 9);
    EXPECT_EQ(Dispatch(move), "");
    EXPECT_EQ(Repaint(), "A:Layout@17,9 A:Repaint@17,9");
    // An ignored event is dropped.
    EXPECT_EQ(Dispatch(Event(kIgnore)), "");
}

// C uses the key at depth 1, after A at -1 and before B at 2, so B gets its Layout but no KeyDown.
// The repaint is a separate event and starts unused.
TEST_F(GUIDispatch, AUsedEventStopsTheWalkButTheRepaintCallsEveryone)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("B", 2);
    Listener("C", 1, Options{.useOn = kKeyDown});
    Listener("A", -1);
    EXPECT_EQ(Dispatch(Event(kKeyDown, 'x')), "B:Layout C:Layout A:Layout A:KeyDown C:KeyDown");
    EXPECT_EQ(Repaint(), "B:Layout C:Layout A:Layout B:Repaint C:Repaint A:Repaint");
}

// N1 and N2 have no layout and are called first, in registration order. N1 uses the key, so
// neither N2 nor L sees it.
TEST_F(GUIDispatch, AListenerWithoutLayoutThatUsesAKeyKeepsItFromEveryoneAfter)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("L", 1);
    Listener("N1", 1, Options{.useOn = kKeyDown, .layout = false});
    Listener("N2", 1, Options{.layout = false});
    // The layout pass still runs.
    EXPECT_EQ(Dispatch(Event(kKeyDown, 'x')), "N1:KeyDown L:Layout");
    EXPECT_EQ(Repaint(), "N1:Repaint N2:Repaint L:Layout L:Repaint");
}

// Sorted by depth the list is R, P, Q, with the tie between P and Q settled by registration. The
// repaint walks that same list backwards: Q, P, R.
TEST_F(GUIDispatch, EqualDepthsKeepRegistrationOrderFrontToBackAndReverseItBackToFront)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("P", 1);
    Listener("Q", 1);
    Listener("R", 0);
    EXPECT_EQ(Dispatch(Event(kKeyDown, 'x')), "P:Layout Q:Layout R:Layout R:KeyDown P:KeyDown Q:KeyDown");
    EXPECT_EQ(Repaint(), "P:Layout Q:Layout R:Layout Q:Repaint P:Repaint R:Repaint");
}

TEST_F(GUIDispatch, AMouseDownNobodyUsesClearsKeyboardFocusAndMouseUsedFollowsTheMouseEvents)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("U", 1, Options{.useOn = kMouseDown});
    SetKeyboardControl(42);
    Dispatch(Event(kMouseDown));
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    EXPECT_EQ(KeyboardControl(), 42);
    // U has to go, or it would use the next mouse down as well.
    DestroyAllGameObjects();

    Listener("V", 1);
    Dispatch(Event(kMouseDown));
    EXPECT_EQ(KeyboardControl(), 0);
    // Not used, so mouseUsed stays what it was.
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    // The flag is still true from U's event here, so the false below shows that the repaint resets
    // it.
    Repaint();
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    Dispatch(Event(kMouseUp));
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    // No listener at all: nothing used.
    DestroyAllGameObjects();
    Dispatch(Event(kMouseDown));
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIDispatch, TabMovesKeyboardFocusThroughTheScriptsInDepthOrder)
{
    LogCapture log(LogCapture::kQuietConsole);
    // The back script is registered first, so the focus order below can come only from depth.
    MonoBehaviour* back = Listener("Back", 2, Options{.controls = 2});
    MonoBehaviour* front = Listener("Front", 1, Options{.controls = 2});
    // The scripts get their control IDs while OnGUI runs; before this repaint there would be
    // nothing to tab through.
    Repaint();
    const std::vector<int32_t> f = ControlIDs(*front);
    const std::vector<int32_t> b = ControlIDs(*back);
    ASSERT_EQ(f.size(), 2u);
    ASSERT_EQ(b.size(), 2u);

    const InputEvent tab = Event(kKeyDown, 9);
    const InputEvent backTab = Event(kKeyDown, 9, kModifierShift);
    struct Step
    {
        const InputEvent* event;
        int32_t want;
    };
    // Each step starts from the focus the step before it left, so the rows cannot be reordered or
    // run alone.
    const Step steps[] = {
        {&tab, f[0]}, {&tab, f[1]}, {&tab, b[0]}, {&tab, b[1]}, {&tab, f[0]}, // wraps
        {&backTab, b[1]}, // Shift+Tab from the first control of the first script: the last of the last
        {&backTab, b[0]}, {&backTab, f[1]},
    };
    for (const Step& step : steps)
    {
        Dispatch(*step.event);
        EXPECT_EQ(KeyboardControl(), step.want) << (step.event == &tab ? "tab" : "shift-tab");
    }
    // Back-tab (25) goes forward without shift too.
    SetKeyboardControl(f[0]);
    Dispatch(Event(kKeyDown, 25));
    EXPECT_EQ(KeyboardControl(), f[1]);
}

TEST_F(GUIDispatch, TabWithNothingFocusableClearsFocusAndATabThatIsUsedMovesNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("Plain", 1);
    // An ID that belongs to no control, so the zero afterwards must come from the Tab.
    SetKeyboardControl(77);
    Dispatch(Event(kKeyDown, 9));
    EXPECT_EQ(KeyboardControl(), 0);
    DestroyAllGameObjects();

    // The field's OnGUI uses the KeyDown itself, and focus moves only for a Tab that is left
    // unused.
    MonoBehaviour* field = Listener("Field", 1, Options{.useOn = kKeyDown, .controls = 1});
    Repaint();
    const int32_t id = ControlIDs(*field).at(0);
    SetKeyboardControl(id);
    Dispatch(Event(kKeyDown, 9));
    EXPECT_EQ(KeyboardControl(), id);
}

TEST_F(GUIDispatch, WhileTheCursorIsLockedEveryGUIEventCarriesTheFarAwayPosition)
{
    LogCapture log(LogCapture::kQuietConsole);
    ScreenManager screen;
    SetScreenManager(&screen);
    screen.SetLockCursor(true);
    ASSERT_TRUE(GetScreenManager().GetLockCursor());
    Listener("A", 1);
    SetStaticBool("GUIListener", "logMouse", true);
    EXPECT_EQ(Dispatch(Event(kMouseDown)), "A:Layout@-10000,-10000 A:MouseDown@-10000,-10000");
    EXPECT_EQ(Repaint(), "A:Layout@-10000,-10000 A:Repaint@-10000,-10000");
    screen.SetLockCursor(false);
    // Unlocking brings back the position of the mouse down: the far away one replaced it only in
    // the events handed out, not in the stored state.
    EXPECT_EQ(Repaint(), "A:Layout@3,4 A:Repaint@3,4");
    // The installed manager is a local, so the pointer is cleared before the local goes out of
    // scope.
    SetScreenManager(nullptr);
}

TEST_F(GUIDispatch, AListenerDestroyedByAnotherOnGUIIsSkippedForTheRestOfTheEvent)
{
    LogCapture log(LogCapture::kQuietConsole);
    struct Case
    {
        const char* name;
        int killOn;
        const char* wantInput;
        const char* wantRepaint;
    };
    // Killer at depth 1, victim at depth 2 (behind it), a bystander at depth 3.
    const Case cases[] = {
        {"in the layout pass", kLayout, "K:Layout Z:Layout K:KeyDown Z:KeyDown", "K:Layout Z:Layout Z:Repaint K:Repaint"},
        {"in the event pass", kKeyDown, "K:Layout V:Layout Z:Layout K:KeyDown Z:KeyDown",
         "K:Layout Z:Layout Z:Repaint K:Repaint"},
    };
    for (const Case& c : cases)
    {
        Listener("K", 1, Options{.victim = "V", .killOn = c.killOn});
        Listener("V", 2);
        Listener("Z", 3);
        EXPECT_EQ(Dispatch(Event(kKeyDown, 'x')), c.wantInput) << c.name;
        EXPECT_EQ(Repaint(), c.wantRepaint) << c.name;
        // The next case reuses the same names.
        DestroyAllGameObjects();
    }
    // Destroyed during the repaint's walk back to front: the victim is in front of the killer.
    Listener("V", 1);
    // Back to front K at depth 2 runs before V at depth 1, so V has had its Layout but loses its
    // Repaint.
    Listener("K", 2, Options{.victim = "V", .killOn = kRepaint});
    EXPECT_EQ(Repaint(), "V:Layout K:Layout K:Repaint");
    EXPECT_EQ(Repaint(), "K:Layout K:Repaint");
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Text();
}

// The entry being visited vanishes during the walk. Z must still get its Layout, and S must be
// missing from the event pass that follows.
TEST_F(GUIDispatch, AListenerThatDestroysItselfInItsLayoutPassLeavesTheSortedList)
{
    LogCapture log(LogCapture::kQuietConsole);
    Listener("S", 1, Options{.victim = "S", .killOn = kLayout});
    Listener("Z", 2);
    EXPECT_EQ(Dispatch(Event(kKeyDown, 'x')), "S:Layout Z:Layout Z:KeyDown");
    EXPECT_EQ(Repaint(), "Z:Layout Z:Repaint");
}
