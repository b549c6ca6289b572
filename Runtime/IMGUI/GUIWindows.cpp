/*
 * Keeps the windows that scripts declare and decides which of them sees an event. A pass runs in a
 * fixed order: BeginWindows, the script's DoWindow declarations, EndWindows, then
 * RepaintModalWindow for the modal window. Input goes to at most one window in BeginWindows, using
 * what an earlier declaration stored, while layout and repaint run the window functions in
 * EndWindows. Ordinary windows are sorted by depth with the front one first, and one modal window
 * is held apart from them. Because window functions can change the list while it is being walked,
 * deletion is delayed until the outermost walk ends.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <limits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// One window is dragged at a time.
Vector2f s_DragStartOffset(0.0f, 0.0f);
// Size at the moment of the press. DragWindow reapplies it on every drag event, so a drag changes
// the position alone.
Vector2f s_DragSize(0.0f, 0.0f);

// Snapshot of the values that DoWindowFunction replaces with the window's own, so that script code
// outside the windows does not inherit them.
struct SavedGUIValues
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;

    explicit SavedGUIValues(const GUIState& state)
        : matrix(state.clipStack.GetMatrix()), color(state.color), backgroundColor(state.backgroundColor),
          contentColor(state.contentColor), enabled(state.enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        // The matrix is set together with the event because the event's mouse position has to
        // follow it, an effect FindWindowUnderMouse also relies on.
        state.clipStack.SetMatrix(state.GetCurrentEvent(), matrix);
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
    }
};

bool ContainsMouse(const Rectf& rect, const InputEvent& event)
{
    return rect.Contains(event.mousePosition.x, event.mousePosition.y);
}

// Windows outlive the call that declares them, and the collector does not see pointers kept in
// native heap memory, so managed objects are held by handle.
uint32_t NewHandle(MonoObject* object)
{
    return ScriptingGCHandleNew(object);
}

// Zero means no handle. Resetting it makes a repeated release harmless, which matters because a
// retired window is released once on retirement and again in its destructor.
void FreeHandle(uint32_t& handle)
{
    if (handle != 0)
        ScriptingGCHandleFree(handle);
    handle = 0;
}
} // namespace

// Keeps every window a walk may still visit allocated until the outermost walk ends.
struct GUIWindowWalk
{
    GUIWindowList& list;
    // Walks nest: EndWindows raises the depth to 1 and the window function it runs raises it to 2.
    // Falling back to 1 frees nothing, as the outer walk may still hold pointers to retired
    // windows.
    explicit GUIWindowWalk(GUIWindowList& l) : list(l) { ++list.m_WalkDepth; }
    ~GUIWindowWalk()
    {
        if (--list.m_WalkDepth > 0)
            return;
        // The retired list is emptied before the first delete, so it never holds a pointer to
        // freed memory.
        std::vector<GUIWindow*> retired;
        retired.swap(list.m_Retired);
        for (GUIWindow* window : retired)
            delete window;
    }
    // A copy would lower the depth a second time for a single increment and free windows too
    // early.
    GUIWindowWalk(const GUIWindowWalk&) = delete;
    GUIWindowWalk& operator=(const GUIWindowWalk&) = delete;
};

// --- Window ---

GUIWindow::GUIWindow()
{
    matrix.SetIdentity();
}

GUIWindow::~GUIWindow()
{
    ReleaseReferences();
}

void GUIWindow::ReleaseReferences()
{
    FreeHandle(function);
    FreeHandle(skin);
    FreeHandle(style);
}

// --- List ---

GUIWindowList::~GUIWindowList()
{
    // A window sits in exactly one of the three places, the ordered list, the modal slot or the
    // retired list, so it is deleted once. Code that moves a window must keep that rule.
    for (GUIWindow* window : m_Windows)
        delete window;
    delete m_ModalWindow;
    for (GUIWindow* window : m_Retired)
        delete window;
}

GUIWindowList& GetOrCreateGUIWindowList(GUIState& state)
{
    if (state.windows == nullptr)
        state.windows = new GUIWindowList();
    return *state.windows;
}

// DoWindow creates a window only when this search fails, which keeps ids unique across the
// ordinary windows and the modal slot.
GUIWindow* GUIWindowList::FindWindow(int32_t id) const
{
    for (GUIWindow* window : m_Windows)
        if (window->id == id)
            return window;
    if (m_ModalWindow != nullptr && m_ModalWindow->id == id)
        return m_ModalWindow;
    return nullptr;
}

void GUIWindowList::Sort()
{
    // Stable, so windows of equal depth keep their declaration order.
    std::stable_sort(m_Windows.begin(), m_Windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    // Renumbering to 0, 1, 2 and so on frees the value -1 for the next window that must come to
    // the front. For example, depths 0, 1, -1 sort to -1, 0, 1 and are then stored as 0, 1, 2.
    for (size_t i = 0; i < m_Windows.size(); ++i)
        m_Windows[i]->depth = (int32_t)i;
    m_OrderChanged = false;
}

void GUIWindowList::SortIfNeeded()
{
    if (m_OrderChanged)
        Sort();
}

// The caller must already have taken the window out of the list or the modal slot. During a walk
// the memory stays valid and only the flag and the handles change, so loops over a copied list can
// test retired and skip it.
void GUIWindowList::DeleteWindow(GUIWindow* window)
{
    if (window == m_CurrentWindow || m_WalkDepth > 0)
    {
        window->retired = true;
        window->ReleaseReferences();
        m_Retired.push_back(window);
        return;
    }
    delete window;
}

void GUIWindowList::ReleaseReferences()
{
    for (GUIWindow* window : m_Windows)
        window->ReleaseReferences();
    if (m_ModalWindow != nullptr)
        m_ModalWindow->ReleaseReferences();
}

// Stores a declaration without running the window function; the passes do that later. The returned
// rect can differ from the one passed in, and a script must feed it back on its next call for a
// drag to last.
Rectf GUIWindowList::DoWindow(GUIState& state, int32_t id, const Rectf& clientRect, MonoObject* function,
                              MonoObject* title, MonoObject* style, MonoObject* skin, bool forceRect, bool isModal)
{
    GUIWindow* window = FindWindow(id);
    if (window == nullptr)
    {
        // A new id cannot displace the current modal window. Nothing is stored, and the caller
        // gets its own rect back.
        if (isModal && m_ModalWindow != nullptr)
        {
            ErrorString("You cannot show two modal windows at once");
            return clientRect;
        }
        window = new GUIWindow();
        window->id = id;
        // Sorted windows have depths from 0 up, so -1 places a new window in front. Several new
        // windows share -1 and keep their declaration order.
        window->depth = -1;
        if (isModal)
            m_ModalWindow = window;
        else
        {
            m_Windows.push_back(window);
            m_OrderChanged = true;
        }
    }
    // This applies to a window that was declared as ordinary before and is now modal. It must
    // leave the ordered list, or it would be run and deleted from two places. A newly created
    // modal window already fills the slot and skips this.
    if (isModal && m_ModalWindow == nullptr)
    {
        m_Windows.erase(std::remove(m_Windows.begin(), m_Windows.end(), window), m_Windows.end());
        m_ModalWindow = window;
        m_OrderChanged = true;
    }
    else if (isModal && m_ModalWindow != window)
        ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");

    // A drag or MoveWindow since the last declaration wins over the script's rect once. If the
    // script passes x = 10 after a drag to x = 50, the window stays at 50 and 50 is returned.
    if (window->moved)
        window->moved = false;
    else
        window->rect = clientRect;

    GUIContent::FromManaged(title, window->title);
    // The old handles are freed before the fields are overwritten, since otherwise their objects
    // would stay referenced for good.
    window->ReleaseReferences();
    window->style = NewHandle(style);
    window->function = NewHandle(function);
    window->skin = NewHandle(skin);
    // EndWindows deletes the windows that still lack this mark at the end of a layout pass.
    window->used = true;
    // The function runs later, when the state may hold other values, so the enabled flag, colours
    // and matrix of the moment of declaration are kept with the window.
    window->enabled = state.enabled != 0;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.clipStack.GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

GUIWindow* GUIWindowList::FindWindowUnderMouse(GUIState& state)
{
    const InputEvent& event = state.GetCurrentEvent();
    // The modal window wins over any ordinary window it overlaps. The ordinary ones are tried from
    // the front, so the first hit is the topmost and the result depends on the list being sorted.
    if (m_ModalWindow != nullptr && ContainsMouse(m_ModalWindow->rect, event))
        return m_ModalWindow;
    for (GUIWindow* window : m_Windows)
    {
        // Each window may have its own matrix, so the mouse is tested in that window's space. The
        // copy keeps the real event's mouse position unchanged, but the clip stack's matrix does
        // change.
        InputEvent copy = event;
        state.clipStack.SetMatrix(copy, window->matrix);
        if (ContainsMouse(window->rect, copy))
            return window;
    }
    return nullptr;
}

// Gives null for -1 and also when the focused id no longer belongs to a window.
GUIWindow* GUIWindowList::GetFocusedWindow()
{
    return m_FocusedWindowID == -1 ? nullptr : FindWindow(m_FocusedWindowID);
}

void GUIWindowList::BeginWindows(GUIState& state, bool setupClip, bool ignoreModal)
{
    GUIWindowWalk walk(*this);
    const SavedGUIValues saved(state);
    InputEvent& event = state.GetCurrentEvent();
    if (setupClip)
        BeginGUIClipPass(state, event);
    SortIfNeeded();

    // With ignoreModal the modal window neither captures events nor blocks them for the code
    // behind it.
    const bool modalRule = !ignoreModal && m_ModalWindow != nullptr;
    const bool hot = state.GetHotControl() != 0;
    GUIWindow* target = nullptr;
    switch (event.type)
    {
        case kMouseDown:
            // Clearing the focus first means that a press outside all windows removes it.
            m_FocusedWindowID = -1;
            target = modalRule ? m_ModalWindow : FindWindowUnderMouse(state);
            if (target != nullptr)
            {
                // Depth -1 followed by an immediate sort puts the pressed window in front before
                // its function runs.
                target->depth = -1;
                m_FocusedWindowID = target->id;
                Sort();
            }
            break;
        case kMouseUp:
        case kMouseMove:
        case kMouseDrag:
            // While a control is hot, the focused window keeps receiving the mouse even after the
            // pointer has left it, so a drag does not jump to another window on the way.
            target = modalRule ? m_ModalWindow : hot ? GetFocusedWindow() : FindWindowUnderMouse(state);
            break;
        case kScrollWheel:
        case kDragUpdated:
        case kDragPerform:
        case 15:
            target = modalRule ? m_ModalWindow : FindWindowUnderMouse(state);
            break;
        case kRepaint:
            // Controls outside the windows may show hover only if no window lies under the pointer
            // and no modal rule applies. Window functions are left to EndWindows, which paints
            // them over the script's other controls.
            state.GetControlIDs().hoverAllowed = FindWindowUnderMouse(state) == nullptr && !modalRule;
            return;
        case kLayout:
            // The declarations that follow set the mark again, which leaves windows the script has
            // stopped declaring unmarked for EndWindows to delete.
            for (GUIWindow* window : m_Windows)
                window->used = false;
            if (m_ModalWindow != nullptr && !ignoreModal)
                m_ModalWindow->used = false;
            break;
        default:
            // Event types not listed above follow the focus instead of the pointer.
            target = modalRule ? m_ModalWindow : GetFocusedWindow();
            break;
    }

    // A zero function handle means the references were released and the window has not been
    // declared since, so there is nothing to call.
    if (target != nullptr && target->function != 0)
        DoWindowFunction(*target, state);
    if (modalRule)
    {
        // Nothing behind a modal window reacts to the mouse.
        const uint32_t type = event.type;
        // Presses and scrolling are always swallowed here, whereas release, move and drag pass
        // through while a control is hot, so that this control can still finish its interaction.
        // The type is read after the window function ran, so an event it has used stays used.
        if (type == kMouseDown || type == kScrollWheel)
            event.type = kIgnore;
        else if ((type == kMouseUp || type == kMouseMove || type == kMouseDrag) && state.GetHotControl() == 0)
            event.type = kIgnore;
    }

    saved.Restore(state);
    if (setupClip)
        EndGUIClipPass(state, event);
}

void GUIWindowList::DoWindowFunction(GUIWindow& window, GUIState& state)
{
    GUIWindowWalk walk(*this);
    InputEvent& event = state.GetCurrentEvent();
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled ? 1 : 0;
    state.clipStack.SetMatrix(event, window.matrix);
    // The previous window is remembered because calls can nest, and DragWindow acts on whichever
    // window is current.
    GUIWindow* const outerWindow = m_CurrentWindow;
    m_CurrentWindow = &window;

    // Tested before the clip push, while the mouse position and the window rect still share one
    // coordinate space.
    const bool hover = ContainsMouse(window.rect, event);
    if (event.type == kRepaint && hover)
        state.mouseUsed = 1;
    const int32_t showKeyboardFocus = state.showKeyboardFocus;
    const bool focused = window.id == m_FocusedWindowID;
    // While the frame is drawn, keyboard focus shows only if it was already showing and this
    // window is focused. The contents later depend on the window's focus alone, and the old value
    // returns at the end.
    state.showKeyboardFocus = showKeyboardFocus != 0 && focused ? 1 : 0;

    if (event.type == kRepaint)
    {
        MonoObject* styleObject = ScriptingGCHandleGetTarget(window.style);
        // Without a native style record the background is left out, but the window function still
        // runs.
        if (const GUIStyle* style = static_cast<const GUIStyle*>(GetScriptRecordPointer(styleObject)))
            DrawGUIStyle(state, *style, window.rect, window.title, hover, false, focused, false);
    }

    state.clipStack.Push(event, window.rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    ObjectGUIState* const outerState = state.objectState;
    // Each window brings its own object state, which keeps its GUI data apart from that of the
    // code around it.
    state.BeginOnGUI(&window.objectState);
    state.showKeyboardFocus = focused ? 1 : 0;

    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->callGUIWindowDelegate != nullptr)
    {
        ManagedInvocation call(common->callGUIWindowDelegate);
        // Logging waits until EndGUIFromException has seen the exception. If that returns true the
        // exception counts as handled and is not logged.
        call.logException = false;
        call.arguments.AddObject(ScriptingGCHandleGetTarget(window.function));
        call.arguments.AddInt(window.id);
        call.arguments.AddObject(ScriptingGCHandleGetTarget(window.skin));
        call.arguments.AddInt(window.forceRect ? 1 : 0);
        call.arguments.AddFloat(window.rect.width);
        call.arguments.AddFloat(window.rect.height);
        call.arguments.AddObject(ScriptingGCHandleGetTarget(window.style));
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
        if (exception != nullptr)
        {
            void* pointers[1] = {exception};
            MonoObject* handled = ManagedInvocation::CallMethodByName(RequireEngineClass("GUIUtility"),
                                                                      "EndGUIFromException", pointers);
            if (!IsBoxedTrue(handled))
                LogScriptingException(exception, 0, "");
        }
    }

    // The cleanup runs in reverse order of the setup. It is also reached after a script exception,
    // because that comes back as a value and does not unwind this function.
    state.EndOnGUI();
    state.objectState = outerState;
    state.clipStack.Pop(event);
    m_CurrentWindow = outerWindow;
    state.showKeyboardFocus = showKeyboardFocus;
}

void GUIWindowList::EndWindows(GUIState& state, bool ignoreModal)
{
    GUIWindowWalk walk(*this);
    const SavedGUIValues saved(state);
    InputEvent& event = state.GetCurrentEvent();
    GUIControlIDs& ids = state.GetControlIDs();
    // Window functions may declare or delete windows: each walk goes over a copy, and a window
    // deleted meanwhile stays allocated (retired) until the walk ends.
    if (event.type == kRepaint)
    {
        GUIWindow* hot = m_ModalWindow != nullptr ? m_ModalWindow : FindWindowUnderMouse(state);
        // Reversed to paint from back to front: windows of depth 0, 1, 2 are painted as 2, 1, 0,
        // so the front one ends up on top. The modal window is not part of this and is painted by
        // RepaintModalWindow.
        const std::vector<GUIWindow*> walkOrder(m_Windows.rbegin(), m_Windows.rend());
        for (GUIWindow* window : walkOrder)
        {
            if (window->retired)
                continue;
            // With a modal window present, no ordinary window may show hover; otherwise only the
            // one under the pointer may.
            ids.hoverAllowed = window == hot && m_ModalWindow == nullptr;
            DoWindowFunction(*window, state);
        }
        ids.hoverAllowed = ignoreModal || m_ModalWindow == nullptr;
    }
    else if (event.type == kLayout)
    {
        // Going backwards keeps the remaining indices valid when an entry is erased.
        for (size_t i = m_Windows.size(); i-- > 0;)
        {
            GUIWindow* window = m_Windows[i];
            if (window->used)
                continue;
            m_Windows.erase(m_Windows.begin() + (ptrdiff_t)i);
            DeleteWindow(window);
        }
        if (std::none_of(m_Windows.begin(), m_Windows.end(),
                         [this](const GUIWindow* window) { return window->id == m_FocusedWindowID; }))
            m_FocusedWindowID = -1;
        if (!ignoreModal && m_ModalWindow != nullptr && !m_ModalWindow->used)
        {
            // The slot is cleared before the deletion so that FindWindow can no longer return this
            // window.
            GUIWindow* modal = m_ModalWindow;
            m_ModalWindow = nullptr;
            DeleteWindow(modal);
        }
        // New windows and the BringWindow calls only flag a change of order, which takes effect
        // here, before the layout walk copies the list.
        SortIfNeeded();
        if (!ignoreModal && m_ModalWindow != nullptr)
            DoWindowFunction(*m_ModalWindow, state);
        const std::vector<GUIWindow*> walkOrder(m_Windows);
        for (GUIWindow* window : walkOrder)
            if (!window->retired)
                DoWindowFunction(*window, state);
    }

    saved.Restore(state);
    // After layout the handles stay, because the next event's BeginWindows calls window functions
    // before the script has declared them again. With a modal window in play the release is left
    // to RepaintModalWindow, which still needs its function.
    if (event.type != kLayout && (ignoreModal || m_ModalWindow == nullptr))
        ReleaseReferences();
}

// Has to follow EndWindows so that the modal window is painted over the ordinary ones. It then
// performs the release that EndWindows held back.
void GUIWindowList::RepaintModalWindow(GUIState& state)
{
    GUIWindowWalk walk(*this);
    InputEvent& event = state.GetCurrentEvent();
    if (event.type == kRepaint)
    {
        state.GetControlIDs().hoverAllowed = true;
        if (m_ModalWindow != nullptr)
            DoWindowFunction(*m_ModalWindow, state);
    }
    if (event.type != kLayout)
        ReleaseReferences();
}

void GUIWindowList::DragWindow(GUIState& state, const Rectf& dragRect)
{
    GUIWindow* window = m_CurrentWindow;
    if (window == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    InputEvent& event = state.GetCurrentEvent();
    // The id is requested for every event type, including those ignored below, so that control
    // numbering stays the same between passes.
    const int32_t id = state.GetControlID(0, kGUIFocusPassive);
    // Absolute coordinates are needed because the window moves during the drag, and a position
    // relative to it would shift along.
    const Vector2f absolute = state.clipStack.GetAbsoluteMousePosition();
    const Matrix4x4f& m = window->matrix;
    switch (state.GetTypeForControl(event, id))
    {
        case kMouseDown:
            if (ContainsMouse(dragRect, event))
            {
                state.SetHotControl(id);
                event.type = kUsed;
                const Vector3f origin = m.MultiplyPoint3(Vector3f(window->rect.x, window->rect.y, 0.0f));
                // The offset keeps the grabbed point under the pointer. A press at (130, 90) on a
                // window at (100, 80) stores (30, 10), and with an identity matrix a drag to (150,
                // 95) then places the window at (120, 85).
                s_DragStartOffset = Vector2f(absolute.x - origin.x, absolute.y - origin.y);
                s_DragSize = Vector2f(window->rect.width, window->rect.height);
            }
            break;
        case kMouseDrag:
            if (state.GetHotControl() == id)
            {
                // The pointer is in absolute space but the rect is in the window's own, so the
                // position goes back through the inverse matrix. A matrix without an inverse falls
                // back to identity.
                Matrix4x4f inverse;
                if (!Matrix4x4f::InvertFull(m, inverse))
                    inverse.SetIdentity();
                const Vector2f moved = absolute - s_DragStartOffset;
                const Vector3f position = inverse.MultiplyPoint3(Vector3f(moved.x, moved.y, 0.0f));
                window->rect = Rectf(position.x, position.y, s_DragSize.x, s_DragSize.y);
                // Makes the next DoWindow keep this rect instead of the one the script passes.
                window->moved = true;
                event.type = kUsed;
            }
            break;
        case kMouseUp:
            // Only the drag control that took the press lets go, so a release meant for another
            // control is left unused.
            if (state.GetHotControl() == id)
            {
                state.SetHotControl(0);
                event.type = kUsed;
            }
            break;
        default: break;
    }
}

// While a modal window exists, requests for any other id, including -1, are dropped silently. The
// id is not checked against the known windows.
void GUIWindowList::FocusWindow(int32_t id)
{
    if (m_ModalWindow == nullptr || m_ModalWindow->id == id)
        m_FocusedWindowID = id;
}

void GUIWindowList::BringWindowToFront(int32_t id)
{
    if (m_ModalWindow != nullptr && m_ModalWindow->id == id)
        return;
    GUIWindow* window = FindWindow(id);
    if (window == nullptr)
        return;
    // Going one below the smallest depth lets repeated calls stack up before the next sort: the
    // first gives -1, the second -2, so the last window raised ends in front. Sorting is deferred,
    // which keeps the list still during a walk.
    int32_t smallest = 0;
    for (const GUIWindow* other : m_Windows)
        smallest = std::min(smallest, other->depth);
    window->depth = smallest - 1;
    m_OrderChanged = true;
}

void GUIWindowList::BringWindowToBack(int32_t id)
{
    if (m_ModalWindow != nullptr && m_ModalWindow->id == id)
        return;
    GUIWindow* window = FindWindow(id);
    if (window == nullptr)
        return;
    // The mirror case: with depths 0, 1, 2 the window gets 3 and sorts last, so it is painted
    // first.
    int32_t largest = 0;
    for (const GUIWindow* other : m_Windows)
        largest = std::max(largest, other->depth);
    window->depth = largest + 1;
    m_OrderChanged = true;
}

Rectf GUIWindowList::GetWindowRect(int32_t id) const
{
    const GUIWindow* window = FindWindow(id);
    return window != nullptr ? window->rect : Rectf(0, 0, 0, 0);
}

void GUIWindowList::MoveWindow(int32_t id, const Rectf& rect)
{
    GUIWindow* window = FindWindow(id);
    // An unchanged rect must not set moved, or the script's next declared rect would be ignored
    // for nothing.
    if (window == nullptr || window->rect == rect)
        return;
    window->rect = rect;
    window->moved = true;
}

Rectf GUIWindowList::GetWindowsBounds() const
{
    // The limits start inverted so that the first window added replaces all four. Window matrices
    // are not applied to the rects.
    const float big = std::numeric_limits<float>::max();
    float xMin = big, yMin = big, xMax = -big, yMax = -big;
    auto add = [&](const GUIWindow* window) {
        xMin = std::min(xMin, window->rect.x);
        yMin = std::min(yMin, window->rect.y);
        xMax = std::max(xMax, window->rect.GetXMax());
        yMax = std::max(yMax, window->rect.GetYMax());
    };
    for (const GUIWindow* window : m_Windows)
        add(window);
    if (m_ModalWindow != nullptr)
        add(m_ModalWindow);
    // With no windows, subtracting the starting limits would overflow to minus infinity, so a
    // finite inverted rect is returned. Callers have to expect its negative size.
    if (m_Windows.empty() && m_ModalWindow == nullptr)
        return Rectf(big, big, -big, -big);
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}
