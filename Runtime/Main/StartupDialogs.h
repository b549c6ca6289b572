#pragma once
// The start-up configuration dialog: the resolution list, windowed output, the quality level, the
// "show only with the option key" box and the input bindings with their key, button and joystick
// axis capture, and every preference it reads and writes. This platform has no native layout for
// the dialog window, so the start-up step takes the path of a dialog that cannot be shown (logged,
// start-up continues with the stored or default settings); StartupDialogModel is what a window
// drives, cell by cell.
//
// The input axes are plain records here (DialogInputAxis); whoever owns the input manager's axes
// converts them at the edge (SetStartupDialogAxesAccess).
#include <cstdint>
#include <string>
#include <vector>

// Preference keys the dialog writes and the engine reads back at start-up.
namespace StartupDialogKeys
{
constexpr const char* kWidth = "Screenmanager Resolution Width";
constexpr const char* kHeight = "Screenmanager Resolution Height";
constexpr const char* kFullScreen = "Screenmanager Is Fullscreen mode";
constexpr const char* kQuality = "KavraGraphicsQuality";
constexpr const char* kOptionKeyOnly = "Screenmanager Press alt to display";
// Prefixes, followed by the axis name.
constexpr const char* kKeyPositive = "__Input Key Pos";
constexpr const char* kKeyNegative = "__Input Key Neg";
constexpr const char* kKeyAltPositive = "__Input Key Alt Pos";
constexpr const char* kKeyAltNegative = "__Input Key Alt Neg";
constexpr const char* kJoystickNumber = "__Input Joystick Number ";
constexpr const char* kJoystickAxis = "__Input Joystick Axis ";
}

struct DialogResolution
{
    int32_t width = 0;
    int32_t height = 0;
};

enum DialogAxisType : int32_t
{
    kDialogAxisKeyOrButton = 0,
    kDialogAxisMouseMovement = 1,
    kDialogAxisJoystickAxis = 2,
};

// An input axis as the dialog sees it: names, type, the four keys (0: none) and the joystick
// number and axis index of a joystick-axis axis.
struct DialogInputAxis
{
    std::string name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t type = kDialogAxisKeyOrButton;
    int32_t positiveKey = 0;
    int32_t negativeKey = 0;
    int32_t altPositiveKey = 0;
    int32_t altNegativeKey = 0;
    int32_t joystickNumber = 0;
    int32_t axisIndex = 0;
};

// The name a row shows: "<descriptive name>" with " (+)" / " (-)" when the axis has a negative key,
// falling back to the axis name.
std::string GetDialogAxisDescriptiveName(const DialogInputAxis& axis, bool negative);

// Key names, display names and the device polls the capture windows use. The defaults name keys
// with the engine's key-name table and know no devices.
class StartupDialogInput
{
public:
    virtual ~StartupDialogInput() {}
    virtual std::string KeyToString(int32_t key) const;
    virtual int32_t StringToKey(const std::string& name) const;
    // "Left Mouse", "Right Mouse", "Middle Mouse" for the mouse buttons, else the key's name.
    virtual std::string KeyDisplayName(int32_t key) const;
    // "joystick axis %d" for joystick 0, else "joystick %d axis %d".
    virtual std::string JoystickAxisDisplayName(int32_t joystick, int32_t axis) const;

    // A capture window opens with this label and closes when the capture ends.
    virtual void OpenCaptureWindow(const std::string& /*label*/) {}
    virtual void CloseCaptureWindow() {}
    // One pass of the capture window's modal session; false when the window was closed (the capture
    // ends without an answer).
    virtual bool RunCaptureSession() { return false; }
    // One poll of every device (end of the input frame, mouse, keyboard, joysticks).
    virtual void Poll() {}
    // The lowest key code that went down in the last poll (mouse buttons and escape count).
    virtual bool GetFirstKeyDown(int32_t& /*code*/) const { return false; }
    // Axis values per joystick row; row 0 is the combined row of every joystick.
    virtual std::vector<std::vector<float>> GetJoystickAxes() const { return {}; }
};

// Capture of a key for the binding named name; 0 when the window closed before a key went down.
int32_t CaptureKey(const std::string& name, StartupDialogInput& input);
// Capture of a joystick axis: the first axis of joystick rows 1 and up that moved by 0.3 or more
// from when the window opened; false on escape, the left mouse button or a closed window.
bool CaptureJoystickAxis(const std::string& name, StartupDialogInput& input, int32_t& joystick, int32_t& axis);

// The "__Input" preferences applied to the axes: stored key names that name a key replace the
// axis's keys; stored joystick numbers and axis indices that are number texts replace them.
void LoadInputBindingsFromPreferences(std::vector<DialogInputAxis>& axes, const StartupDialogInput& input);
// All four key names of a key-type axis, or the joystick number and axis of a joystick axis.
void StoreInputBinding(const DialogInputAxis& axis, const StartupDialogInput& input);

// The defaults the five dialog keys fall back to, from the player and quality settings.
struct StartupDialogDefaults
{
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    bool fullScreen = true;
    int32_t qualityLevel = 0;
    // 0 never shows the dialog, 1 at every start, anything else only with the option key held.
    int32_t displayResolutionDialog = 1;
};
void RegisterStartupDialogDefaults(const StartupDialogDefaults& defaults);
// A dialog key read with its registered default (0 for a key without one).
int32_t GetStartupDialogPreference(const char* key);

enum class DialogColumn
{
    kName,        // not editable: the row's descriptive name
    kBinding,     // editable, without identifier: the key (or the joystick axis)
    kAltBinding,  // editable, with identifier: the alternative key
};

enum DialogTableTag : int32_t
{
    kDialogResolutionTable = 0,
    kDialogInputTable = 1,
};

class StartupDialogModel
{
public:
    // The dialog's state when its window opens: the closest resolution to the stored one selected,
    // windowed when the stored full-screen value is 0, the option-key box from its preference, the
    // stored quality level selected (clamped into the list).
    void Awake(const std::vector<DialogResolution>& resolutions, const std::vector<std::string>& qualityNames,
               const std::vector<DialogInputAxis>& axes);

    int32_t NumberOfRows(int32_t tag) const;
    // The cell's text; "null" for cells nothing fills (rows out of range included). Key and axis
    // names come from input (the default names without it).
    std::string ObjectValue(int32_t tag, DialogColumn column, int32_t row,
                            const StartupDialogInput* input = nullptr) const;
    // The input row's axis and direction; false for a row out of range.
    bool GetInputRow(int32_t row, size_t& axisIndex, bool& negative) const;
    // A press on an input binding cell: captures and stores the binding. Never starts a text edit.
    void EditCell(int32_t tag, DialogColumn column, int32_t row, StartupDialogInput& input);

    // -1: no row selected.
    void SelectResolutionRow(int32_t row) { m_SelectedResolution = row; }
    int32_t GetSelectedResolutionRow() const { return m_SelectedResolution; }
    void SetWindowed(bool windowed) { m_Windowed = windowed; }
    bool GetWindowed() const { return m_Windowed; }
    void SetOptionKeyOnly(bool only) { m_OptionKeyOnly = only; }
    bool GetOptionKeyOnly() const { return m_OptionKeyOnly; }
    // -1: no quality cell selected.
    void SelectQuality(int32_t level) { m_SelectedQuality = level; }
    int32_t GetSelectedQuality() const { return m_SelectedQuality; }

    // Writes the resolution, full screen, quality and option-key preferences and flushes them. With
    // no resolution row selected (or one out of range) the stored or default resolution is kept.
    void Save();
    // Save, then the dialog ends and start-up continues.
    void Play();
    bool WasPlayPressed() const { return m_PlayPressed; }

    const std::vector<DialogInputAxis>& GetAxes() const { return m_Axes; }
    const std::vector<DialogResolution>& GetResolutions() const { return m_Resolutions; }

private:
    std::vector<DialogResolution> m_Resolutions;
    std::vector<std::string> m_QualityNames;
    std::vector<DialogInputAxis> m_Axes;
    int32_t m_SelectedResolution = -1;
    int32_t m_SelectedQuality = -1;
    bool m_Windowed = false;
    bool m_OptionKeyOnly = true;
    bool m_PlayPressed = false;
};

// The index of the entry closest to (width, height) by |dw| + |dh|, the first on ties; -1 for an
// empty list.
int32_t FindClosestDialogResolution(const std::vector<DialogResolution>& list, int32_t width, int32_t height);

// The input manager's axes as dialog records, and the edited records back; installed by the owner
// of the input axes. Without it the dialog has no input rows and bindings are not loaded.
struct StartupDialogAxesAccess
{
    std::vector<DialogInputAxis> (*read)() = nullptr;
    void (*write)(const std::vector<DialogInputAxis>& axes) = nullptr;
};
void SetStartupDialogAxesAccess(const StartupDialogAxesAccess& access);

// The dialog step of start-up, with the defaults of the loaded player and quality settings:
// registers the defaults, loads the stored input bindings (unless the dialog is never shown), and
// shows the dialog when the settings ask for it. Without a native layout it logs that the dialog
// cannot be shown and returns; the stored or default settings stand. Always true.
bool ShowResolutionDialog();
bool ShowResolutionDialog(const StartupDialogDefaults& defaults);
// True while start-up runs the dialog step (native event handling records only mouse buttons then).
bool IsResolutionDialogShowing();
// The option key as the dialog step sees it (no keyboard before the window: not held).
void SetStartupOptionKeyHeldForTests(bool held);
// Whether the last ShowResolutionDialog call wanted the window (false: not asked for).
bool WasStartupDialogRequested();
