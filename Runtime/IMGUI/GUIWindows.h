#pragma once
// The GUI windows scripts declare from OnGUI: remembered from one event to the next, ordered by
// depth (0 is the front), given input when under the mouse or focused, drawn between the GUI
// listeners above depth 0 and the others, at most one of them modal, dragged by a part of
// themselves, and deleted by the first layout pass that no longer declares them. Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"

typedef struct _MonoObject MonoObject;

struct GUIWindow
{
    int32_t id = 0;
    ObjectGUIState objectState;
    Rectf rect = Rectf(0, 0, 0, 0);
    int32_t depth = -1;
    GUIContent title;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    // Handles of the window function, skin and style: from the declaration to the end of the event.
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf backgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf contentColor = ColorRGBAf(1, 1, 1, 1);
    Matrix4x4f matrix;
    bool enabled = true;
    // Deleted while a window function ran: out of the list, freed once no function runs.
    bool retired = false;

    GUIWindow();
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
    void ReleaseReferences();
};

class GUIWindowList
{
public:
    GUIWindowList() = default;
    ~GUIWindowList();
    GUIWindowList(const GUIWindowList&) = delete;
    GUIWindowList& operator=(const GUIWindowList&) = delete;

    // Declares a window (function, style, skin and title are managed objects); the rect to use now.
    Rectf DoWindow(GUIState& state, int32_t id, const Rectf& clientRect, MonoObject* function, MonoObject* title,
                   MonoObject* style, MonoObject* skin, bool forceRect, bool isModal);
    void BeginWindows(GUIState& state, bool setupClip, bool ignoreModal);
    void EndWindows(GUIState& state, bool ignoreModal);
    void RepaintModalWindow(GUIState& state);
    // In the running window's local coordinates.
    void DragWindow(GUIState& state, const Rectf& dragRect);

    void FocusWindow(int32_t id);
    void BringWindowToFront(int32_t id);
    void BringWindowToBack(int32_t id);
    // (0, 0, 0, 0) for an unknown ID.
    Rectf GetWindowRect(int32_t id) const;
    void MoveWindow(int32_t id, const Rectf& rect);
    Rectf GetWindowsBounds() const;

    GUIWindow* GetFocusedWindow();
    int32_t GetFocusedWindowID() const { return m_FocusedWindowID; }
    GUIWindow* GetCurrentWindow() { return m_CurrentWindow; }
    GUIWindow* GetModalWindow() { return m_ModalWindow; }
    // Front to back once sorted.
    const std::vector<GUIWindow*>& GetWindows() const { return m_Windows; }
    void ReleaseReferences();

private:
    friend struct GUIWindowWalk;

    GUIWindow* FindWindow(int32_t id) const;
    void Sort();
    void SortIfNeeded();
    GUIWindow* FindWindowUnderMouse(GUIState& state);
    void DoWindowFunction(GUIWindow& window, GUIState& state);
    void DeleteWindow(GUIWindow* window);

    std::vector<GUIWindow*> m_Windows; // owned
    int32_t m_FocusedWindowID = -1;
    bool m_OrderChanged = false;
    GUIWindow* m_CurrentWindow = nullptr;
    GUIWindow* m_ModalWindow = nullptr; // owned, not in m_Windows
    // Window functions may declare and delete windows: deletions wait until the last walk ends.
    int32_t m_WalkDepth = 0;
    std::vector<GUIWindow*> m_Retired;
};

// The state's list, made on first use.
GUIWindowList& GetOrCreateGUIWindowList(GUIState& state);
