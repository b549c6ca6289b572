/*
 * Runs the start-up dialog step and holds the logic behind its window: table rows, cell texts, key
 * and joystick capture, and the preferences they read and write. Start-up enters through
 * ShowResolutionDialog, which registers defaults, merges stored bindings into the axes through the
 * installed read and write functions, and then decides whether the dialog is wanted. The model
 * needs Awake first; EditCell then stores a binding as soon as it is captured, while Save or Play
 * writes the remaining choices. File-level statics carry the defaults, the axes access and the
 * request flags between calls.
 */
#include "Runtime/Main/StartupDialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"

namespace
{
StartupDialogDefaults s_Defaults;
// Until defaults are registered, a preference without a stored value reads as 0, not as the
// initial values in s_Defaults such as 1024 for the width.
bool s_DefaultsRegistered = false;
StartupDialogAxesAccess s_AxesAccess;
bool s_OptionKeyHeld = false;
bool s_DialogRequested = false;
bool s_DialogShowing = false;

enum : int32_t
{
    kLeftMouseKey = 323,
    kRightMouseKey = 324,
    kMiddleMouseKey = 325,
};

// Joystick axes must move this far from where they rested when the capture window opened.
constexpr float kJoystickCaptureThreshold = 0.3f;

// An optional sign, digits, at most one '.' or ',', and at least one digit.
bool IsNumberText(const std::string& text)
{
    // Accepts "7", "-1,5" and "3."; rejects "", "+", "1.2.3" and "1e3". Rejected text leaves the
    // axis's own number in place.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digit = false;
    bool separator = false;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c == '.' || c == ',') && !separator)
            separator = true;
        else
            return false;
    }
    // A lone sign or separator gets through the loop, so this flag has to turn it down.
    return digit;
}

std::string FormatCaptureLabel(const char* format, const std::string& name)
{
    // snprintf cuts a label longer than 511 characters. The format must take exactly one string,
    // since name is the one value passed.
    char buffer[512];
    snprintf(buffer, sizeof(buffer), format, name.c_str());
    return buffer;
}

// Polls until no key is down from before the window opened.
void WaitForKeysReleased(StartupDialogInput& input)
{
    // Polling comes before the test, so the state tested is fresh. Without this wait a press still
    // reported when the window opens, such as the click on the cell, would be taken as the answer.
    int32_t code = 0;
    do
        input.Poll();
    while (input.GetFirstKeyDown(code) && input.RunCaptureSession());
}

// Every column but kAltBinding maps to the main key, kName included, so EditCell has to turn kName
// away first. The reference points into axis.
int32_t& KeySlot(DialogInputAxis& axis, DialogColumn column, bool negative)
{
    if (column == DialogColumn::kAltBinding)
        return negative ? axis.altNegativeKey : axis.altPositiveKey;
    return negative ? axis.negativeKey : axis.positiveKey;
}

// Read-only twin of KeySlot. Both must keep the same mapping, or a cell would show one key and
// edit another.
int32_t KeyOf(const DialogInputAxis& axis, DialogColumn column, bool negative)
{
    if (column == DialogColumn::kAltBinding)
        return negative ? axis.altNegativeKey : axis.altPositiveKey;
    return negative ? axis.negativeKey : axis.positiveKey;
}

// Mouse-movement axes get no row. NumberOfRows and GetInputRow share this filter, which keeps the
// row count and the row lookup in step.
bool IsDialogAxis(const DialogInputAxis& axis)
{
    return axis.type == kDialogAxisKeyOrButton || axis.type == kDialogAxisJoystickAxis;
}

// With 4 levels, -2 gives 0, 3 stays 3 and 9 gives 3. An empty list gives -1, which Save takes as
// no selection.
int32_t ClampQuality(int32_t stored, size_t levelCount)
{
    if (levelCount == 0)
        return -1;
    // Must come before the cast below, which would turn a negative level into a huge number and
    // pick the last level instead of the first.
    if (stored < 0)
        return 0;
    // A stored level past the list selects the last level, not a cell that does not exist.
    if ((size_t)stored >= levelCount)
        return (int32_t)levelCount - 1;
    return stored;
}
}

std::string GetDialogAxisDescriptiveName(const DialogInputAxis& axis, bool negative)
{
    const bool hasNegative = axis.negativeKey != 0;
    if (negative)
    {
        if (!axis.descriptiveNegativeName.empty())
            return axis.descriptiveNegativeName;
        return (axis.descriptiveName.empty() ? axis.name : axis.descriptiveName) + " (-)";
    }
    // The suffix is added only when the negative row has no name of its own: "Turn" with a
    // negative key becomes "Turn (+)", but "Turn Right" beside "Turn Left" stays bare.
    if (!axis.descriptiveName.empty())
        return hasNegative && axis.descriptiveNegativeName.empty() ? axis.descriptiveName + " (+)"
                                                                   : axis.descriptiveName;
    return hasNegative ? axis.name + " (+)" : axis.name;
}

std::string StartupDialogInput::KeyToString(int32_t key) const
{
    // The leading :: reaches the free function; without it the method would call itself.
    return ::KeyToString(key);
}

int32_t StartupDialogInput::StringToKey(const std::string& name) const
{
    return ::StringToKey(name);
}

std::string StartupDialogInput::KeyDisplayName(int32_t key) const
{
    switch (key)
    {
    case kLeftMouseKey: return "Left Mouse";
    case kRightMouseKey: return "Right Mouse";
    case kMiddleMouseKey: return "Middle Mouse";
    // Goes through the virtual KeyToString, so a subclass that overrides only that one also
    // changes the displayed names.
    default: return KeyToString(key);
    }
}

std::string StartupDialogInput::JoystickAxisDisplayName(int32_t joystick, int32_t axis) const
{
    // The longest text is 15 fixed characters plus two numbers of up to 11 each, 38 with the
    // terminator.
    char buffer[64];
    if (joystick != 0)
        snprintf(buffer, sizeof(buffer), "joystick %d axis %d", joystick, axis);
    else
        snprintf(buffer, sizeof(buffer), "joystick axis %d", axis);
    return buffer;
}

// Blocks until a key goes down or the session ends. Escape is returned like any other key here,
// unlike in CaptureJoystickAxis.
int32_t CaptureKey(const std::string& name, StartupDialogInput& input)
{
    input.OpenCaptureWindow(FormatCaptureLabel("Press the button or key for \"%s\"", name));
    WaitForKeysReleased(input);
    int32_t code = 0;
    for (;;)
    {
        // The key is tested before the session, so a press in the same pass in which the window
        // closes still counts.
        input.Poll();
        if (input.GetFirstKeyDown(code))
            break;
        if (!input.RunCaptureSession())
        {
            // Sets the no-answer value that EditCell checks for, whatever the failed key query
            // left in code.
            code = 0;
            break;
        }
    }
    input.CloseCaptureWindow();
    return code;
}

// joystick and axis are written only when the result is true.
bool CaptureJoystickAxis(const std::string& name, StartupDialogInput& input, int32_t& joystick, int32_t& axis)
{
    input.OpenCaptureWindow(FormatCaptureLabel("Move the Joystick Axis for \"%s\" or press escape.", name));
    WaitForKeysReleased(input);
    // Taken after the wait and used as the zero point for each axis: one that rests at -1 has to
    // reach about -0.7 before it counts.
    const std::vector<std::vector<float>> rest = input.GetJoystickAxes();
    const int32_t escape = input.StringToKey("escape");
    bool found = false;
    for (;;)
    {
        const std::vector<std::vector<float>> now = input.GetJoystickAxes();
        // Row 0 combines every joystick: the answer names one joystick.
        for (size_t row = 1; row < now.size() && row < rest.size() && !found; ++row)
        {
            for (size_t i = 0; i < now[row].size() && i < rest[row].size(); ++i)
            {
                if (std::fabs(now[row][i] - rest[row][i]) >= kJoystickCaptureThreshold)
                {
                    // Row 0 is the combined row, so joystick numbers start at 1 while axis indices
                    // start at 0: row 2, entry 0 is the first axis of joystick 2.
                    joystick = (int32_t)row;
                    axis = (int32_t)i;
                    found = true;
                    // Leaves the inner loop only; the !found test ends the row scan. The lowest
                    // row, then the lowest index, wins when several axes moved.
                    break;
                }
            }
        }
        if (found)
            break;
        input.Poll();
        if (!input.RunCaptureSession())
            break;
        int32_t code = 0;
        if (input.GetFirstKeyDown(code) && (code == escape || code == kLeftMouseKey))
            break;
    }
    // Every exit from the loop is a break, so the window is closed on success, cancel and session
    // end alike.
    input.CloseCaptureWindow();
    return found;
}

void LoadInputBindingsFromPreferences(std::vector<DialogInputAxis>& axes, const StartupDialogInput& input)
{
    using namespace StartupDialogKeys;
    for (DialogInputAxis& axis : axes)
    {
        if (axis.type == kDialogAxisKeyOrButton)
        {
            const std::pair<const char*, int32_t*> keys[] = {{kKeyPositive, &axis.positiveKey},
                                                             {kKeyNegative, &axis.negativeKey},
                                                             {kKeyAltPositive, &axis.altPositiveKey},
                                                             {kKeyAltNegative, &axis.altNegativeKey}};
            for (const auto& key : keys)
            {
                const int32_t code = input.StringToKey(PlayerPrefs::GetString(key.first + axis.name, std::string()));
                // Code 0 keeps the key the axis came with, so a preference can replace a key but
                // not clear it.
                if (code != 0)
                    *key.second = code;
            }
        }
        else if (axis.type == kDialogAxisJoystickAxis)
        {
            const std::string number = PlayerPrefs::GetString(kJoystickNumber + axis.name, std::string());
            // Each number is checked by itself, so an unusable joystick number does not discard a
            // good axis index.
            if (IsNumberText(number))
                axis.joystickNumber = StringToInt(number);
            const std::string index = PlayerPrefs::GetString(kJoystickAxis + axis.name, std::string());
            if (IsNumberText(index))
                axis.axisIndex = StringToInt(index);
        }
    }
}

void StoreInputBinding(const DialogInputAxis& axis, const StartupDialogInput& input)
{
    using namespace StartupDialogKeys;
    if (axis.type == kDialogAxisKeyOrButton)
    {
        // Stores key names and not display names such as "Left Mouse", because the loader turns
        // them back with StringToKey. For an axis "Fire" the entry is "__Input Key PosFire": the
        // key prefixes end without a space, the joystick prefixes with one.
        PlayerPrefs::SetString(kKeyPositive + axis.name, input.KeyToString(axis.positiveKey));
        PlayerPrefs::SetString(kKeyNegative + axis.name, input.KeyToString(axis.negativeKey));
        PlayerPrefs::SetString(kKeyAltPositive + axis.name, input.KeyToString(axis.altPositiveKey));
        PlayerPrefs::SetString(kKeyAltNegative + axis.name, input.KeyToString(axis.altNegativeKey));
    }
    else if (axis.type == kDialogAxisJoystickAxis)
    {
        // Written as text because the loader reads strings; to_string output, a minus sign
        // included, passes IsNumberText.
        PlayerPrefs::SetString(kJoystickNumber + axis.name, std::to_string(axis.joystickNumber));
        PlayerPrefs::SetString(kJoystickAxis + axis.name, std::to_string(axis.axisIndex));
    }
}

void RegisterStartupDialogDefaults(const StartupDialogDefaults& defaults)
{
    s_Defaults = defaults;
    s_DefaultsRegistered = true;
}

int32_t GetStartupDialogPreference(const char* key)
{
    using namespace StartupDialogKeys;
    // As a std::string, == compares the text; two const char* would compare addresses.
    const std::string name(key);
    // Stays 0 for other keys and before registration. The option-key default is derived: a
    // displayResolutionDialog of 1 gives 0, while 2 gives 1.
    int32_t fallback = 0;
    if (s_DefaultsRegistered)
    {
        if (name == kWidth)
            fallback = s_Defaults.screenWidth;
        else if (name == kHeight)
            fallback = s_Defaults.screenHeight;
        else if (name == kFullScreen)
            fallback = s_Defaults.fullScreen ? 1 : 0;
        else if (name == kQuality)
            fallback = s_Defaults.qualityLevel;
        else if (name == kOptionKeyOnly)
            fallback = s_Defaults.displayResolutionDialog != 1 ? 1 : 0;
    }
    return PlayerPrefs::GetInt(name, fallback);
}

int32_t FindClosestDialogResolution(const std::vector<DialogResolution>& list, int32_t width, int32_t height)
{
    if (list.empty())
        return -1;
    int32_t best = 0;
    // The largest start value lets the first entry win, and the strict < below keeps the earlier
    // entry on a tie.
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Widened to 64 bits before subtracting, so extreme stored sizes cannot overflow. For a
        // stored 1000 x 700, 1024 x 768 scores 24 + 68 = 92 and 800 x 600 scores 200 + 100 = 300,
        // so the former is chosen.
        const int64_t distance = std::llabs((int64_t)list[i].width - width) + std::llabs((int64_t)list[i].height - height);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = (int32_t)i;
        }
    }
    return best;
}

void StartupDialogModel::Awake(const std::vector<DialogResolution>& resolutions,
                               const std::vector<std::string>& qualityNames,
                               const std::vector<DialogInputAxis>& axes)
{
    using namespace StartupDialogKeys;
    // The lists are copied, so later edits change the model's axes and not the caller's; GetAxes
    // exposes the result.
    m_Resolutions = resolutions;
    m_QualityNames = qualityNames;
    m_Axes = axes;
    m_PlayPressed = false;
    // The window reads the stored values without their registered defaults.
    m_SelectedResolution =
        FindClosestDialogResolution(m_Resolutions, PlayerPrefs::GetInt(kWidth, 0), PlayerPrefs::GetInt(kHeight, 0));
    // With nothing stored this reads 0 and selects windowed, even if the registered default is
    // full screen.
    m_Windowed = PlayerPrefs::GetInt(kFullScreen, 0) == 0;
    m_OptionKeyOnly = GetStartupDialogPreference(kOptionKeyOnly) != 0;
    m_SelectedQuality = ClampQuality(GetStartupDialogPreference(kQuality), m_QualityNames.size());
}

// Walks the axes and numbers their rows. A key axis with a negative key, a mouse axis and a
// joystick axis without one give row 0 (first, positive), row 1 (first, negative) and row 2
// (third). On false the outputs stay untouched.
bool StartupDialogModel::GetInputRow(int32_t row, size_t& axisIndex, bool& negative) const
{
    if (row < 0)
        return false;
    int32_t current = 0;
    for (size_t i = 0; i < m_Axes.size(); ++i)
    {
        if (!IsDialogAxis(m_Axes[i]))
            continue;
        if (current++ == row)
        {
            axisIndex = i;
            negative = false;
            return true;
        }
        // The negative key is tested first, so current advances a second time only for axes that
        // have a second row.
        if (m_Axes[i].negativeKey != 0 && current++ == row)
        {
            axisIndex = i;
            negative = true;
            return true;
        }
    }
    return false;
}

int32_t StartupDialogModel::NumberOfRows(int32_t tag) const
{
    if (tag == kDialogResolutionTable)
        return (int32_t)m_Resolutions.size();
    if (tag != kDialogInputTable)
        return 0;
    // Has to count exactly as GetInputRow walks, or the table would offer rows that resolve to
    // nothing.
    int32_t rows = 0;
    for (const DialogInputAxis& axis : m_Axes)
        if (IsDialogAxis(axis))
            rows += axis.negativeKey != 0 ? 2 : 1;
    return rows;
}

std::string StartupDialogModel::ObjectValue(int32_t tag, DialogColumn column, int32_t row,
                                            const StartupDialogInput* input) const
{
    if (tag == kDialogResolutionTable)
    {
        // A row past the list shows nothing rather than reading outside it.
        if (row < 0 || (size_t)row >= m_Resolutions.size())
            return "null";
        // Two numbers of up to 11 characters, three between them and the terminator make 26.
        char buffer[32];
        snprintf(buffer, sizeof(buffer), "%d x %d", m_Resolutions[(size_t)row].width, m_Resolutions[(size_t)row].height);
        return buffer;
    }
    size_t index = 0;
    bool negative = false;
    if (tag != kDialogInputTable || !GetInputRow(row, index, negative))
        return "null";
    const DialogInputAxis& axis = m_Axes[index];
    if (column == DialogColumn::kName)
        return GetDialogAxisDescriptiveName(axis, negative);
    // Lives until the function returns, so the reference below stays valid when no input was
    // passed.
    const StartupDialogInput fallback;
    const StartupDialogInput& names = input != nullptr ? *input : fallback;
    if (axis.type == kDialogAxisKeyOrButton)
        return names.KeyDisplayName(KeyOf(axis, column, negative));
    // A joystick axis has a single binding, so its alternative cell is empty text rather than
    // "null".
    if (axis.type == kDialogAxisJoystickAxis)
        return column == DialogColumn::kBinding ? names.JoystickAxisDisplayName(axis.joystickNumber, axis.axisIndex)
                                                : std::string();
    return "null";
}

void StartupDialogModel::EditCell(int32_t tag, DialogColumn column, int32_t row, StartupDialogInput& input)
{
    size_t index = 0;
    bool negative = false;
    if (tag != kDialogInputTable || column == DialogColumn::kName || !GetInputRow(row, index, negative))
        return;
    // A reference, so the edit lands in the model's own list.
    DialogInputAxis& axis = m_Axes[index];
    if (axis.type == kDialogAxisKeyOrButton)
    {
        const int32_t code = CaptureKey(GetDialogAxisDescriptiveName(axis, negative), input);
        // A capture window closed without a key leaves the binding as it was.
        if (code == 0)
            return;
        KeySlot(axis, column, negative) = code;
        StoreInputBinding(axis, input);
    }
    else if (axis.type == kDialogAxisJoystickAxis)
    {
        // Captured into locals first; a cancelled capture returns before the axis is touched.
        int32_t joystick = 0;
        int32_t axisIndex = 0;
        if (!CaptureJoystickAxis(axis.name, input, joystick, axisIndex))
            return;
        axis.joystickNumber = joystick;
        axis.axisIndex = axisIndex;
        StoreInputBinding(axis, input);
    }
}

void StartupDialogModel::Save()
{
    using namespace StartupDialogKeys;
    // Nothing selected keeps what start-up would use anyway: the stored or default resolution.
    DialogResolution chosen;
    if (m_SelectedResolution >= 0 && (size_t)m_SelectedResolution < m_Resolutions.size())
        chosen = m_Resolutions[(size_t)m_SelectedResolution];
    else
    {
        // Reading falls back to the registered default, so saving without a selection turns that
        // default into a stored value.
        chosen.width = GetStartupDialogPreference(kWidth);
        chosen.height = GetStartupDialogPreference(kHeight);
    }
    PlayerPrefs::SetInt(kWidth, chosen.width);
    PlayerPrefs::SetInt(kHeight, chosen.height);
    PlayerPrefs::SetInt(kFullScreen, m_Windowed ? 0 : 1);
    // An empty quality list leaves -1 selected; a stored level of 3 is then written back as 3,
    // without clamping.
    const int32_t quality = m_SelectedQuality >= 0 ? m_SelectedQuality : GetStartupDialogPreference(kQuality);
    PlayerPrefs::SetInt(kQuality, quality);
    PlayerPrefs::SetInt(kOptionKeyOnly, m_OptionKeyOnly ? 1 : 0);
    // One display: the window's display is the one the player starts on.
    PlayerPrefs::Sync();
}

void StartupDialogModel::Play()
{
    // Stays set until the next Awake clears it.
    m_PlayPressed = true;
    Save();
}

void SetStartupDialogAxesAccess(const StartupDialogAxesAccess& access)
{
    s_AxesAccess = access;
}

void SetStartupOptionKeyHeldForTests(bool held)
{
    s_OptionKeyHeld = held;
}

bool WasStartupDialogRequested()
{
    return s_DialogRequested;
}

bool IsResolutionDialogShowing()
{
    return s_DialogShowing;
}

bool ShowResolutionDialog()
{
    // The initial values (1024 x 768, full screen, quality 0, dialog at every start) stand
    // wherever a settings object is absent.
    StartupDialogDefaults defaults;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        defaults.screenWidth = settings->defaultScreenWidth;
        defaults.screenHeight = settings->defaultScreenHeight;
        defaults.fullScreen = settings->defaultIsFullScreen;
        defaults.displayResolutionDialog = settings->displayResolutionDialog;
    }
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        defaults.qualityLevel = quality->GetCurrentIndex();
    // Raised only around this call; calling the other overload directly leaves
    // IsResolutionDialogShowing false.
    s_DialogShowing = true;
    const bool result = ShowResolutionDialog(defaults);
    s_DialogShowing = false;
    return result;
}

bool ShowResolutionDialog(const StartupDialogDefaults& defaults)
{
    // Cleared first, so the early returns below report that no window was wanted.
    s_DialogRequested = false;
    // Comes before the early return, so later preference reads get these defaults even when the
    // dialog is turned off.
    RegisterStartupDialogDefaults(defaults);
    if (defaults.displayResolutionDialog == 0)
        return true;

    if (s_AxesAccess.read != nullptr && s_AxesAccess.write != nullptr)
    {
        // The key names may be asked for before the input manager's class is initialised.
        BuildKeyNameTables();
        // Works on records; loaded bindings reach the input manager only when write hands them
        // back, which is why both functions are required.
        std::vector<DialogInputAxis> axes = s_AxesAccess.read();
        // A default StartupDialogInput is enough, since loading needs only the name lookup and no
        // device.
        LoadInputBindingsFromPreferences(axes, StartupDialogInput());
        s_AxesAccess.write(axes);
    }

    // A stored choice outranks the settings: displayResolutionDialog 1 gives a default of 0, but a
    // player who saved the box ticked has 1 stored and leaves here.
    if (!s_OptionKeyHeld && GetStartupDialogPreference(StartupDialogKeys::kOptionKeyOnly) != 0)
        return true;
    // The function returns true on every path, so this flag is what tells a wanted window from a
    // skipped one.
    s_DialogRequested = true;
    // No native layout for the dialog window: start-up goes on with the stored or default settings.
    ConsolePrintf("Couldn't load Screen selector nib!\n");
    return true;
}
