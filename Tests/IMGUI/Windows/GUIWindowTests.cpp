// GUI windows declared by real C# window functions, driven through the GUI manager's queue and
// repaint: declaration order, focus on click, dragging, modal windows, deletion of undeclared
// windows, window functions that declare or drop windows while the windows are walked, and the
// errors of the window calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_IMGUIModuleAdded = AddBehaviourTestModule(&RegisterModule_IMGUI);

constexpr uint32_t kRepaintStep = kRepaint;

class GUIWindows : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_IMGUIModuleAdded);
        GUIManager::Create();
        CallStatic("WindowHost", "Reset");
        TakeEvents();
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        GetGUIState().SetHotControl(0);
        GUIManager::Destroy();
        CallStatic("WindowHost", "Reset");
        BehaviourTest::TearDown();
    }

    void Host(const char* layout)
    {
        SetStaticString("WindowHost", "layout", layout);
        GameObject* holder = NewGameObject("Host");
        ASSERT_NE(AddBehaviour(*holder, "WindowHost"), nullptr);
    }

    // A queued event at the mouse position, or (kRepaintStep) a mouse move there and the repaint;
    // the script log it made.
    std::string Step(uint32_t type, float x, float y)
    {
        InputEvent event;
        event.type = type == kRepaintStep ? (uint32_t)kMouseMove : type;
        event.mousePosition = Vector2f(x, y);
        if (type == kKeyDown)
            event.character = 'a';
        GetGUIManager().QueueEvent(event);
        if (type == kRepaintStep)
            GetGUIManager().Repaint();
        else
            GetGUIManager().ProcessInputEvents();
        return TakeEvents();
    }

    static GUIWindowList* Windows() { return GetGUIManager().GetKeyboardState().windows; }

    // The IDs of the windows front to back (the modal window not included).
    static std::vector<int32_t> Order()
    {
        std::vector<int32_t> ids;
        if (Windows() != nullptr)
            for (const GUIWindow* window : Windows()->GetWindows())
                ids.push_back(window->id);
        return ids;
    }
    static int32_t Focused() { return Windows() != nullptr ? Windows()->GetFocusedWindowID() : -1; }
    static Rectf RectOf(int32_t id) { return Windows() != nullptr ? Windows()->GetWindowRect(id) : Rectf(0, 0, 0, 0); }
};

struct WindowStep
{
    const char* layout; // null: unchanged
    uint32_t type;
    float x, y;
    const char* log;
    int32_t focused;
    std::vector<int32_t> order;
    Rectf rect1 = Rectf(0, 0, 0, 0); // window 1's rect when width > 0 (zero width: not checked)
};

struct WindowCase
{
    const char* name;
    const char* layout;
    std::vector<WindowStep> steps;
};
} // namespace

TEST_F(GUIWindows, WindowsThroughQueuedEvents)
{
    const std::vector<WindowCase> cases = {
        // New windows come in front of older ones; equal depths keep declaration order. The repaint
        // walks back to front.
        {"declaration order",
         "1:0,0,50,50;2:100,0,50,50",
         {{nullptr, kRepaintStep, 300, 300, "w2:Repaint w1:Repaint", -1, {1, 2}},
          {"1:0,0,50,50;2:100,0,50,50;3:200,0,50,50", kRepaintStep, 300, 300, "w2:Repaint w1:Repaint w3:Repaint", -1,
           {3, 1, 2}}}},
        // A click goes to the front window under the mouse, which takes focus and comes to the
        // front; keys go to the focused window; a click outside every window reaches the script and
        // leaves no window focused.
        {"focus on click",
         "1:0,0,100,100:c;2:50,50,100,100:c",
         {{nullptr, kRepaintStep, 300, 300, "w2:Repaint w1:Repaint", -1, {1, 2}},
          {nullptr, kMouseDown, 120, 120, "w2:MouseDown", 2, {2, 1}},
          {nullptr, kMouseDown, 60, 60, "w2:MouseDown", 2, {2, 1}},
          {nullptr, kMouseDown, 10, 10, "w1:MouseDown", 1, {1, 2}},
          {nullptr, kKeyDown, 300, 300, "w1:KeyDown", 1, {1, 2}},
          {nullptr, kMouseDown, 300, 300, "host:MouseDown", -1, {1, 2}},
          {nullptr, kKeyDown, 300, 300, "", -1, {1, 2}}}},
        // Dragging with DragWindow moves the window by the mouse; a script that declares the
        // returned rect keeps the new place.
        {"dragging, returned rect kept",
         "1:10,10,100,50:dk",
         {{nullptr, kRepaintStep, 300, 300, "w1:Repaint", -1, {1}, Rectf(10, 10, 100, 50)},
          {nullptr, kMouseDown, 20, 20, "w1:MouseDown", 1, {1}, Rectf(10, 10, 100, 50)},
          {nullptr, kMouseDrag, 50, 40, "w1:MouseDrag", 1, {1}, Rectf(40, 30, 100, 50)},
          {nullptr, kMouseUp, 50, 40, "w1:MouseUp", 1, {1}, Rectf(40, 30, 100, 50)},
          {nullptr, kRepaintStep, 300, 300, "w1:Repaint", 1, {1}, Rectf(40, 30, 100, 50)}}},
        // A script that declares its old rect keeps the dragged place for one declaration only.
        {"dragging, old rect declared",
         "1:10,10,100,50:d",
         {{nullptr, kRepaintStep, 300, 300, "w1:Repaint", -1, {1}, Rectf(10, 10, 100, 50)},
          {nullptr, kMouseDown, 20, 20, "w1:MouseDown", 1, {1}, Rectf(10, 10, 100, 50)},
          {nullptr, kMouseDrag, 50, 40, "w1:MouseDrag", 1, {1}, Rectf(40, 30, 100, 50)},
          {nullptr, kMouseUp, 50, 40, "w1:MouseUp", 1, {1}, Rectf(10, 10, 100, 50)}}},
        // While a modal window is up, a click on another window or outside every window goes to
        // the modal window only (outside its clip, so it sees it as ignored) and reaches nothing
        // behind it; once the modal window is gone the
        // other window takes clicks again.
        {"modal windows block others",
         "1:0,0,100,100:mc;2:200,0,100,100:c",
         {{nullptr, kRepaintStep, 300, 300, "w2:Repaint", -1, {2}},
          {nullptr, kRepaintStep, 300, 300, "w2:Repaint w1:Repaint", -1, {2}},
          {nullptr, kMouseDown, 250, 50, "w1:Ignore", 1, {2}},
          {nullptr, kMouseDown, 400, 300, "w1:Ignore", 1, {2}},
          {nullptr, kMouseDown, 50, 50, "w1:MouseDown", 1, {2}},
          {"2:200,0,100,100:c", kRepaintStep, 300, 300, "w2:Repaint", -1, {2}},
          {nullptr, kMouseDown, 250, 50, "w2:MouseDown", 2, {2}}}},
        // A window the layout pass of a repaint no longer finds declared is deleted and loses focus.
        {"deletion of an undeclared window after a repaint",
         "1:0,0,100,100:c;2:200,0,100,100:c",
         {{nullptr, kRepaintStep, 300, 300, "w2:Repaint w1:Repaint", -1, {1, 2}},
          {nullptr, kMouseDown, 250, 50, "w2:MouseDown", 2, {2, 1}},
          {"1:0,0,100,100:c", kRepaintStep, 300, 300, "w1:Repaint", -1, {1}},
          {nullptr, kKeyDown, 300, 300, "", -1, {1}},
          {nullptr, kMouseDown, 250, 50, "host:MouseDown", -1, {1}}}},
    };

    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        CallStatic("WindowHost", "Reset");
        Host(c.layout);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const WindowStep& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (step.layout != nullptr)
                SetStaticString("WindowHost", "layout", step.layout);
            EXPECT_EQ(Step(step.type, step.x, step.y), step.log);
            EXPECT_EQ(Focused(), step.focused);
            EXPECT_EQ(Order(), step.order);
            if (step.rect1.width > 0)
            {
                EXPECT_EQ(RectOf(1), step.rect1);
            }
        }
        EXPECT_EQ(GetGUIState().GetHotControl(), 0);
        EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Text();
        DestroyAllGameObjects();
        GUIManager::Destroy();
        GUIManager::Create();
    }
}

TEST_F(GUIWindows, AWindowFunctionThatReordersTheWindowsDuringTheWalkLeavesTheWalkWhole)
{
    LogCapture log(LogCapture::kQuietConsole);
    SetStaticBool("WindowHost", "logLayout", true);
    Host("1:0,0,50,50:s;2:100,0,50,50;3:200,0,50,50");
    // Window 1 goes to the back and the list is sorted while the layout walk (front to back) and
    // the repaint walk (back to front) run: each walk still visits every window once, in the order
    // it started with.
    EXPECT_EQ(Step(kRepaintStep, 300, 300), "w1:Layout w2:Layout w3:Layout w1:Repaint w3:Repaint w2:Repaint");
    EXPECT_EQ(Order(), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(Step(kRepaintStep, 300, 300), "w2:Layout w3:Layout w1:Layout w1:Repaint w3:Repaint w2:Repaint");
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Text();
}

TEST_F(GUIWindows, AWindowFunctionThatDeclaresWindowsDuringTheWalkLeavesTheWalkWhole)
{
    LogCapture log(LogCapture::kQuietConsole);
    SetStaticBool("WindowHost", "logLayout", true);
    Host("1:0,0,50,50:n;2:100,0,50,50");
    // The forty windows declared by window 1's layout pass join the list but not the walk that is
    // running; the repaint then walks all of them once, back to front.
    EXPECT_EQ(Step(kRepaintStep, 300, 300), "w1:Layout w2:Layout w2:Repaint w1:Repaint");
    EXPECT_EQ(GetStaticInt("WindowHost", "quietCalls"), 40);
    ASSERT_EQ(Order().size(), 42u);
    EXPECT_EQ(Order()[40], 1);
    EXPECT_EQ(Order()[41], 2);
    // Declared again by every layout pass, they stay.
    EXPECT_EQ(Step(kRepaintStep, 300, 300), "w1:Layout w2:Layout w2:Repaint w1:Repaint");
    EXPECT_EQ(Order().size(), 42u);
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Text();
}

TEST_F(GUIWindows, AWindowFunctionThatDropsWindowsDuringTheWalkLeavesTheWalkWhole)
{
    LogCapture log(LogCapture::kQuietConsole);
    SetStaticBool("WindowHost", "logLayout", true);
    Host("1:0,0,50,50;2:100,0,50,50");
    EXPECT_EQ(Step(kRepaintStep, 300, 300), "w1:Layout w2:Layout w2:Repaint w1:Repaint");
    EXPECT_EQ(Step(kMouseDown, 10, 10), "w1:Layout w2:Layout w1:MouseDown host:MouseDown");
    EXPECT_EQ(Focused(), 1);
    // Window 1's layout pass runs a window pass of its own, whose layout finds no window declared
    // inside it and deletes them all: the running window and window 2, which the walk then skips.
    // The key finds no focused window; the script's key pass declares both anew.
    SetStaticString("WindowHost", "layout", "1:0,0,50,50:x;2:100,0,50,50");
    EXPECT_EQ(Step(kKeyDown, 300, 300), "w1:Layout");
    EXPECT_EQ(Focused(), -1);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
    SetStaticString("WindowHost", "layout", "1:0,0,50,50;2:100,0,50,50");
    EXPECT_EQ(Step(kRepaintStep, 300, 300), "w1:Layout w2:Layout w2:Repaint w1:Repaint");
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Text();
}

TEST_F(GUIWindows, DragWindowOutsideAWindowFunctionLogsAndChangesNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    SetStaticBool("WindowHost", "dragFromOnGUI", true);
    Host("1:10,10,100,50");
    Step(kRepaintStep, 300, 300);
    Step(kMouseDown, 20, 20);
    EXPECT_GE(log.Count(LogType::Error), 1);
    EXPECT_NE(log.Text().find("Dragwindow can only be called within a window callback"), std::string::npos);
    EXPECT_EQ(GetGUIState().GetHotControl(), 0);
    EXPECT_EQ(RectOf(1), Rectf(10, 10, 100, 50));
}

TEST_F(GUIWindows, ASecondModalWindowIsRefusedAtItsFirstDeclaration)
{
    LogCapture log(LogCapture::kQuietConsole);
    Host("1:0,0,100,100:m;2:200,0,100,100:m");
    Step(kRepaintStep, 300, 300);
    EXPECT_NE(log.Text().find("You cannot show two modal windows at once"), std::string::npos) << log.Text();
    ASSERT_NE(Windows(), nullptr);
    ASSERT_NE(Windows()->GetModalWindow(), nullptr);
    EXPECT_EQ(Windows()->GetModalWindow()->id, 1);
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(RectOf(2), Rectf(0, 0, 0, 0));
}

TEST_F(GUIWindows, AnExceptionInAWindowFunctionIsLoggedAndTheWindowStillEnds)
{
    LogCapture log(LogCapture::kQuietConsole);
    Host("1:0,0,50,50:e;2:100,0,50,50");
    EXPECT_EQ(Step(kRepaintStep, 300, 300), "w2:Repaint w1:Repaint");
    EXPECT_EQ(log.Count(LogType::Exception), 1) << log.Text();
    EXPECT_NE(log.Text().find("window 1 failed"), std::string::npos) << log.Text();
    // The clips stayed balanced and the next events run normally.
    EXPECT_EQ(log.Text().find("GUIClip"), std::string::npos) << log.Text();
    EXPECT_EQ(GetGUIState().guiDepth, 0);
    EXPECT_EQ(Step(kKeyDown, 300, 300), "");
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
}

TEST_F(GUIWindows, OrderAndFocusCallsAndTheRectQueries)
{
    LogCapture log(LogCapture::kQuietConsole);
    GUIWindowList empty;
    EXPECT_EQ(empty.GetWindowRect(1), Rectf(0, 0, 0, 0));
    EXPECT_EQ(empty.GetWindowsBounds(), Rectf(3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f));

    Host("1:0,0,50,50;2:100,20,50,50;3:200,0,50,60:m");
    Step(kRepaintStep, 300, 300);
    Step(kRepaintStep, 300, 300);
    ASSERT_NE(Windows(), nullptr);
    GUIWindowList& windows = *Windows();
    EXPECT_EQ(windows.GetWindowsBounds(), Rectf(0, 0, 250, 70));
    windows.BringWindowToFront(2);
    windows.BringWindowToBack(3); // the modal window: nothing
    windows.BringWindowToBack(9); // no such window: nothing
    Step(kKeyDown, 300, 300);
    EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1}));
    windows.BringWindowToBack(2);
    Step(kKeyDown, 300, 300);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
    // With a modal window up only the modal window can take focus.
    windows.FocusWindow(2);
    EXPECT_EQ(windows.GetFocusedWindowID(), -1);
    windows.FocusWindow(3);
    EXPECT_EQ(windows.GetFocusedWindowID(), 3);
    windows.MoveWindow(1, Rectf(5, 5, 50, 50));
    EXPECT_EQ(windows.GetWindowRect(1), Rectf(5, 5, 50, 50));
    EXPECT_EQ(windows.GetWindowRect(3), Rectf(200, 0, 50, 60));
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Text();
}
