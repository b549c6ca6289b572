// The start-up configuration dialog's model: the resolution, windowed, quality and option-key
// choices and the preferences they become, the input rows and their key, button and joystick-axis
// capture, the stored bindings read back, and the start-up step that cannot show the window here.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Main/StartupDialogs.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
using namespace StartupDialogKeys;

// Tests use the row numbers directly: row 2 is 1024 x 768, and 4 is the first row past the end.
const std::vector<DialogResolution> kResolutions = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
const std::vector<std::string> kQualityNames = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// A negative key of 0 means the axis has no negative side, which gives it one row in the input
// table instead of two.
DialogInputAxis KeyAxis(const char* name, int32_t positive, int32_t negative, const char* descriptive = "")
{
    DialogInputAxis axis;
    axis.name = name;
    axis.descriptiveName = descriptive;
    axis.type = kDialogAxisKeyOrButton;
    axis.positiveKey = positive;
    axis.negativeKey = negative;
    return axis;
}

// Joystick 0 stands for no particular joystick and is left out of the display name; a number from
// 1 up names one device.
DialogInputAxis JoystickAxis(const char* name, int32_t joystick, int32_t axisIndex)
{
    DialogInputAxis axis;
    axis.name = name;
    axis.type = kDialogAxisJoystickAxis;
    axis.joystickNumber = joystick;
    axis.axisIndex = axisIndex;
    return axis;
}

// Row and axis numbers differ in the input table. Rows 0 and 1 are the two sides of axis 0, row 2
// is axis 1, the mouse axis 2 has no row, and row 3 is axis 3.
std::vector<DialogInputAxis> SampleAxes()
{
    DialogInputAxis mouse;
    mouse.name = "Mouse X";
    mouse.type = kDialogAxisMouseMovement;
    return {KeyAxis("Horizontal", kKeyRightArrow, kKeyLeftArrow), KeyAxis("Fire1", kKeyLeftControl, 0, "Shoot"), mouse,
            JoystickAxis("Joy Look", 2, 1)};
}

// Devices as the capture windows see them: each poll takes the next entry (keys down in that poll,
// joystick axis rows); the last entry repeats. A session count of 0 means the window was closed.
class ScriptedInput : public StartupDialogInput
{
public:
    // The outer index of joysticks is the joystick number, with the combined values of all devices
    // in row 0; the inner index is the axis.
    struct PollState
    {
        std::vector<int32_t> keysDown;
        std::vector<std::vector<float>> joysticks;
    };

    // The last entry is never popped, so the front stays readable and its state holds for as long
    // as the capture keeps polling. With entries A and B, A is seen before the first poll and B
    // from then on.
    void Poll() override
    {
        if (m_Polls.size() > 1)
            m_Polls.pop_front();
        ++pollCount;
    }
    // Returns the lowest code held, whatever order the script lists the keys in: {kKeyMouse0, 'a'}
    // gives 'a'. With no key down, code is left as it was.
    bool GetFirstKeyDown(int32_t& code) const override
    {
        if (m_Polls.empty() || m_Polls.front().keysDown.empty())
            return false;
        code = m_Polls.front().keysDown.front();
        for (int32_t key : m_Polls.front().keysDown)
            code = key < code ? key : code;
        return true;
    }
    std::vector<std::vector<float>> GetJoystickAxes() const override
    {
        return m_Polls.empty() ? std::vector<std::vector<float>>() : m_Polls.front().joysticks;
    }
    // The count is tested before it is lowered, so 3 allows three sessions and the fourth call
    // reports the window closed.
    bool RunCaptureSession() override { return sessionsLeft-- > 0; }
    void OpenCaptureWindow(const std::string& label) override { labels.push_back(label); }
    void CloseCaptureWindow() override { ++closed; }

    // The state before the first poll, then one per poll.
    void Script(std::vector<PollState> polls) { m_Polls.assign(polls.begin(), polls.end()); }

    // High enough for the scripted captures to finish, yet finite, so a capture that never gets
    // its answer ends instead of hanging the test run.
    int sessionsLeft = 1000;
    int pollCount = 0;
    int closed = 0;
    std::vector<std::string> labels;

private:
    // The front entry is the current state. An empty queue reads as no keys down and no joysticks.
    std::deque<PollState> m_Polls;
};

class StartupDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Bindings are shown and stored as key names such as "left ctrl", so the name tables have
        // to be built before a test converts a key.
        BuildKeyNameTables();
        // The fixture's members already exist when SetUp runs, so the environment override is in
        // place before a test touches the store.
        PlayerPrefs::ResetForTests();
        StartupDialogDefaults defaults;
        defaults.screenWidth = 1024;
        defaults.screenHeight = 768;
        defaults.fullScreen = true;
        defaults.qualityLevel = 3;
        defaults.displayResolutionDialog = 1;
        // These defaults are shared by the whole process and some tests register others, so they
        // are set again for each test.
        RegisterStartupDialogDefaults(defaults);
        // Empty access functions cut the start-up step off from axes that an earlier test may have
        // connected.
        SetStartupDialogAxesAccess(StartupDialogAxesAccess());
        SetStartupOptionKeyHeldForTests(false);
    }
    void TearDown() override
    {
        SetStartupDialogAxesAccess(StartupDialogAxesAccess());
        SetStartupOptionKeyHeldForTests(false);
        PlayerPrefs::ResetForTests();
    }

    // The folder must be declared before the override, whose initialiser asks it for its path.
    TempFolder m_Folder;
    EnvironmentOverride m_Environment{"XDG_CONFIG_HOME", m_Folder.Path().c_str()};
};

TEST_F(StartupDialogTest, DialogKeysFallBackToTheRegisteredDefaults)
{
    EXPECT_EQ(GetStartupDialogPreference(kWidth), 1024);
    EXPECT_EQ(GetStartupDialogPreference(kHeight), 768);
    EXPECT_EQ(GetStartupDialogPreference(kFullScreen), 1);
    EXPECT_EQ(GetStartupDialogPreference(kQuality), 3);
    // The option-key box defaults to on unless the dialog is to appear at every start.
    const std::pair<int32_t, int32_t> optionKey[] = {{0, 1}, {1, 0}, {2, 1}};
    // Only the value 1 turns the option-key box off; 0 and 2 both leave it on.
    for (const auto& c : optionKey)
    {
        StartupDialogDefaults defaults;
        defaults.displayResolutionDialog = c.first;
        RegisterStartupDialogDefaults(defaults);
        EXPECT_EQ(GetStartupDialogPreference(kOptionKeyOnly), c.second) << c.first;
    }
    // A stored value takes precedence over whatever default is registered.
    ASSERT_TRUE(PlayerPrefs::SetInt(kWidth, 640));
    EXPECT_EQ(GetStartupDialogPreference(kWidth), 640);
}

TEST_F(StartupDialogTest, AwakeSelectsTheClosestResolutionAndTheStoredChoices)
{
    StartupDialogModel model;
    model.Awake(kResolutions, kQualityNames, {});
    // Nothing stored: the size closest to 0 x 0, and windowed (the stored full-screen value reads 0).
    EXPECT_EQ(model.GetSelectedResolutionRow(), 0);
    // The registered defaults ask for 1024 x 768 in full screen, but Awake does not use them for
    // the size and the window mode. A missing full-screen value counts as 0, which means windowed.
    EXPECT_TRUE(model.GetWindowed());
    EXPECT_FALSE(model.GetOptionKeyOnly());
    // Quality does fall back to the registered default, level 3.
    EXPECT_EQ(model.GetSelectedQuality(), 3);

    // 1000 x 700 is not in the list. 1024 x 768 is 24 and 68 pixels away, while 800 x 600 is 200
    // and 100 away and 1280 x 720 is 280 and 20 away, so row 2 is selected.
    ASSERT_TRUE(PlayerPrefs::SetInt(kWidth, 1000));
    ASSERT_TRUE(PlayerPrefs::SetInt(kHeight, 700));
    ASSERT_TRUE(PlayerPrefs::SetInt(kFullScreen, 1));
    ASSERT_TRUE(PlayerPrefs::SetInt(kOptionKeyOnly, 1));
    model.Awake(kResolutions, kQualityNames, {});
    EXPECT_EQ(model.GetSelectedResolutionRow(), 2);
    EXPECT_FALSE(model.GetWindowed());
    EXPECT_TRUE(model.GetOptionKeyOnly());

    // Without any resolution there is no row to select, even though a size is stored; -1 marks
    // that.
    model.Awake({}, kQualityNames, {});
    EXPECT_EQ(model.GetSelectedResolutionRow(), -1);
}

TEST_F(StartupDialogTest, StoredQualityIsClampedToAnExistingLevel)
{
    struct Case
    {
        int32_t stored;
        size_t levels;
        int32_t selected;
    };
    // The stored level is held between 0 and the number of levels minus one: -3 becomes 0, and 100
    // of 6 becomes 5. With no levels at all the result is -1, not 0.
    const Case cases[] = {{-3, 6, 0}, {0, 6, 0}, {2, 6, 2}, {5, 6, 5}, {6, 6, 5}, {100, 6, 5}, {1, 1, 0}, {4, 0, -1}};
    for (const Case& c : cases)
    {
        // The level has to be stored before Awake, which is where it is read and clamped.
        ASSERT_TRUE(PlayerPrefs::SetInt(kQuality, c.stored));
        StartupDialogModel model;
        // The slice is cut from the six names above, so levels may not be larger than 6.
        model.Awake(kResolutions, std::vector<std::string>(kQualityNames.begin(), kQualityNames.begin() + c.levels), {});
        EXPECT_EQ(model.GetSelectedQuality(), c.selected) << c.stored << " of " << c.levels;
    }
}

TEST_F(StartupDialogTest, SaveWritesEveryChoiceAndFlushesTheStore)
{
    StartupDialogModel model;
    model.Awake(kResolutions, kQualityNames, {});
    // Size, window mode and quality are all moved away from what Awake picked with an empty store
    // (row 0, windowed, level 3), so the values read back can only come from these calls.
    model.SelectResolutionRow(1);
    model.SetWindowed(false);
    model.SelectQuality(4);
    model.SetOptionKeyOnly(false);
    model.Play();
    EXPECT_TRUE(model.WasPlayPressed());

    // Read back from the file.
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetInt(kWidth, 0), 800);
    EXPECT_EQ(PlayerPrefs::GetInt(kHeight, 0), 600);
    // The model holds "windowed" while the store holds "full screen", so false is saved as 1. The
    // fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt(kFullScreen, -1), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(kQuality, -1), 4);
    EXPECT_EQ(PlayerPrefs::GetInt(kOptionKeyOnly, -1), 0);

    // Saving the same model again with both boxes reversed must overwrite the earlier values,
    // giving 0 for full screen and 1 for the option key.
    model.SetWindowed(true);
    model.SetOptionKeyOnly(true);
    model.Save();
    // The flag belongs to one model, so a new one starts without it.
    EXPECT_FALSE(StartupDialogModel().WasPlayPressed());
    EXPECT_EQ(PlayerPrefs::GetInt(kFullScreen, -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(kOptionKeyOnly, -1), 1);
}

TEST_F(StartupDialogTest, TheSavedChoiceIsTheResolutionStartUpSwitchesTo)
{
    // Each pair is a resolution row and the windowed box: 1280 x 720 in a window, then 800 x 600
    // in full screen.
    const std::pair<int32_t, bool> choices[] = {{3, true}, {1, false}};
    for (const auto& choice : choices)
    {
        StartupDialogModel model;
        model.Awake(kResolutions, kQualityNames, {});
        model.SelectResolutionRow(choice.first);
        model.SetWindowed(choice.second);
        model.Play();
        // The model is not passed on; the choice travels through the preferences, so Play has to
        // run before this call.
        ASSERT_TRUE(ApplyInitialScreenResolution());
        const ScreenManager& screen = GetScreenManager();
        EXPECT_EQ(screen.GetWidth(), kResolutions[(size_t)choice.first].width);
        EXPECT_EQ(screen.GetHeight(), kResolutions[(size_t)choice.first].height);
        EXPECT_EQ(screen.GetFullScreen(), !choice.second);
    }
}

TEST_F(StartupDialogTest, SaveWithoutAResolutionRowKeepsTheStoredOrDefaultResolution)
{
    // -1 means nothing is selected, 4 is just past the last row and 99 is far past it. All three
    // must count as no selection and must not index the list.
    for (int32_t row : {-1, 4, 99})
    {
        SCOPED_TRACE(row);
        // The previous pass leaves 1280 x 720 stored, which would take precedence over the default
        // this pass expects to see.
        PlayerPrefs::DeleteAll();
        StartupDialogModel model;
        model.Awake(kResolutions, kQualityNames, {});
        model.SelectResolutionRow(row);
        model.Play();
        // Play writes a size even when neither a row nor a stored value exists: the registered
        // default. Had nothing been written, the fallback of 0 would show.
        EXPECT_EQ(PlayerPrefs::GetInt(kWidth, 0), 1024);
        EXPECT_EQ(PlayerPrefs::GetInt(kHeight, 0), 768);

        ASSERT_TRUE(PlayerPrefs::SetInt(kWidth, 1280));
        ASSERT_TRUE(PlayerPrefs::SetInt(kHeight, 720));
        // This time a size is stored, and it must survive the save instead of being replaced by
        // 1024 x 768.
        model.Save();
        EXPECT_EQ(PlayerPrefs::GetInt(kWidth, 0), 1280);
        EXPECT_EQ(PlayerPrefs::GetInt(kHeight, 0), 720);
    }
    // No quality cell selected keeps the stored level too.
    StartupDialogModel model;
    model.Awake(kResolutions, {}, {});
    // Stored after Awake, so the model cannot have picked the level up earlier; the save itself
    // has to leave it alone.
    ASSERT_TRUE(PlayerPrefs::SetInt(kQuality, 2));
    model.Save();
    EXPECT_EQ(PlayerPrefs::GetInt(kQuality, -1), 2);
}

TEST_F(StartupDialogTest, TablesShowResolutionsAndInputRows)
{
    StartupDialogModel model;
    model.Awake(kResolutions, kQualityNames, SampleAxes());
    EXPECT_EQ(model.NumberOfRows(kDialogResolutionTable), 4);
    EXPECT_EQ(model.ObjectValue(kDialogResolutionTable, DialogColumn::kName, 1), "800 x 600");
    // A row outside the table gives the text "null" on either side of the range instead of
    // failing.
    EXPECT_EQ(model.ObjectValue(kDialogResolutionTable, DialogColumn::kName, 4), "null");
    EXPECT_EQ(model.ObjectValue(kDialogResolutionTable, DialogColumn::kName, -1), "null");
    // An unknown table number is treated as a table without rows.
    EXPECT_EQ(model.NumberOfRows(7), 0);
    EXPECT_EQ(model.ObjectValue(7, DialogColumn::kName, 0), "null");

    // Horizontal has a negative key: two rows. The mouse-movement axis has none.
    ASSERT_EQ(model.NumberOfRows(kDialogInputTable), 4);
    struct Row
    {
        int32_t row;
        const char* name;
        const char* binding;
        const char* altBinding;
    };
    // The (+) and (-) marks appear only where an axis has two sides, so "Shoot" stands alone. A
    // key that is not set shows as empty text, which differs from the "null" of a missing row.
    const Row rows[] = {
        {0, "Horizontal (+)", "right", ""},
        {1, "Horizontal (-)", "left", ""},
        {2, "Shoot", "left ctrl", ""},
        {3, "Joy Look", "joystick 2 axis 1", ""},
        {4, "null", "null", "null"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(model.ObjectValue(kDialogInputTable, DialogColumn::kName, r.row), r.name);
        EXPECT_EQ(model.ObjectValue(kDialogInputTable, DialogColumn::kBinding, r.row), r.binding);
        EXPECT_EQ(model.ObjectValue(kDialogInputTable, DialogColumn::kAltBinding, r.row), r.altBinding);
    }
    size_t axis = 0;
    bool negative = false;
    // Row 3 is axis 3 only because the shifts cancel out: Horizontal takes one row more than its
    // index suggests and the mouse axis takes none.
    ASSERT_TRUE(model.GetInputRow(3, axis, negative));
    EXPECT_EQ(axis, 3u);
    EXPECT_FALSE(negative);
    EXPECT_FALSE(model.GetInputRow(4, axis, negative));
}

TEST_F(StartupDialogTest, DisplayNamesOfMouseButtonsAndJoystickAxes)
{
    const StartupDialogInput names;
    EXPECT_EQ(names.KeyDisplayName(kKeyMouse0), "Left Mouse");
    EXPECT_EQ(names.KeyDisplayName(kKeyMouse0 + 1), "Right Mouse");
    EXPECT_EQ(names.KeyDisplayName(kKeyMouse0 + 2), "Middle Mouse");
    // Only the first three mouse buttons have special names; from the fourth on, the plain key
    // name is shown.
    EXPECT_EQ(names.KeyDisplayName(kKeyMouse0 + 3), "mouse 3");
    EXPECT_EQ(names.KeyDisplayName('a'), "a");
    EXPECT_EQ(names.JoystickAxisDisplayName(0, 3), "joystick axis 3");
    EXPECT_EQ(names.JoystickAxisDisplayName(2, 1), "joystick 2 axis 1");
    EXPECT_EQ(GetDialogAxisDescriptiveName(KeyAxis("Fire1", 1, 0, "Shoot"), false), "Shoot");
    DialogInputAxis both = KeyAxis("Vertical", kKeyUpArrow, kKeyDownArrow, "Walk");
    // With a name of its own for the negative side, each side is shown by its name alone, without
    // the (+) or (-) that "Horizontal" gets.
    both.descriptiveNegativeName = "Back";
    EXPECT_EQ(GetDialogAxisDescriptiveName(both, false), "Walk");
    EXPECT_EQ(GetDialogAxisDescriptiveName(both, true), "Back");
}

TEST_F(StartupDialogTest, KeyCaptureWaitsForReleaseThenTakesTheLowestKeyAndStoresAllFourNames)
{
    StartupDialogModel model;
    model.Awake(kResolutions, kQualityNames, SampleAxes());
    ScriptedInput input;
    // Return is still held from the dialog; then nothing; then "a" and the left mouse button.
    input.Script({{{kKeyReturn}, {}}, {{kKeyReturn}, {}}, {{}, {}}, {{}, {}}, {{kKeyMouse0, 'a'}, {}}});
    // Row 1 is the negative side of Horizontal, so the alternative column of this row edits
    // altNegativeKey. The held Return must not be taken as the answer, or the key that opened the
    // cell would bind itself.
    model.EditCell(kDialogInputTable, DialogColumn::kAltBinding, 1, input);

    ASSERT_EQ(input.labels.size(), 1u);
    EXPECT_EQ(input.labels[0], "Press the button or key for \"Horizontal (-)\"");
    EXPECT_EQ(input.closed, 1);
    const DialogInputAxis& horizontal = model.GetAxes()[0];
    EXPECT_EQ(horizontal.altNegativeKey, 'a');
    // Only the edited slot changes; the main key of the same row stays.
    EXPECT_EQ(horizontal.negativeKey, kKeyLeftArrow);
    // One edit stores all four names of the axis. The unset alternative is written as empty text,
    // which the "?" fallback tells apart from a key that was never stored.
    EXPECT_EQ(PlayerPrefs::GetString(std::string(kKeyPositive) + "Horizontal", "?"), "right");
    EXPECT_EQ(PlayerPrefs::GetString(std::string(kKeyNegative) + "Horizontal", "?"), "left");
    EXPECT_EQ(PlayerPrefs::GetString(std::string(kKeyAltPositive) + "Horizontal", "?"), "");
    EXPECT_EQ(PlayerPrefs::GetString(std::string(kKeyAltNegative) + "Horizontal", "?"), "a");
    EXPECT_EQ(model.ObjectValue(kDialogInputTable, DialogColumn::kAltBinding, 1), "a");

    // A mouse button counts as a key.
    input.Script({{{}, {}}, {{}, {}}, {{kKeyMouse0 + 1}, {}}});
    // Row 2 belongs to axis 1, because Horizontal fills the first two rows.
    model.EditCell(kDialogInputTable, DialogColumn::kBinding, 2, input);
    EXPECT_EQ(model.GetAxes()[1].positiveKey, kKeyMouse0 + 1);
    EXPECT_EQ(model.ObjectValue(kDialogInputTable, DialogColumn::kBinding, 2), "Right Mouse");
    // The store gets the key name "mouse 1", not the display text "Right Mouse", since bindings
    // are read back by key name.
    EXPECT_EQ(PlayerPrefs::GetString(std::string(kKeyPositive) + "Fire1", "?"), "mouse 1");
}

TEST_F(StartupDialogTest, ClosedCaptureWindowAndNameCellsChangeNothing)
{
    StartupDialogModel model;
    model.Awake(kResolutions, kQualityNames, SampleAxes());
    ScriptedInput input;
    input.Script({{{}, {}}});
    // No key ever goes down, so the capture runs three sessions and then finds the window closed.
    input.sessionsLeft = 3;
    model.EditCell(kDialogInputTable, DialogColumn::kBinding, 0, input);
    // The window is closed exactly once, also when the capture ends without an answer.
    EXPECT_EQ(input.closed, 1);
    EXPECT_EQ(model.GetAxes()[0].positiveKey, kKeyRightArrow);
    // A cancelled capture stores nothing at all, not even the unchanged names.
    EXPECT_FALSE(PlayerPrefs::HasKey(std::string(kKeyPositive) + "Horizontal"));

    input.sessionsLeft = 1000;
    input.Script({{{'b'}, {}}});
    // None of these three cells can be edited: a name column, the resolution table, and a row past
    // the end. They must be turned down before a window opens, so the label count stays at the one
    // from the first capture.
    model.EditCell(kDialogInputTable, DialogColumn::kName, 0, input);
    model.EditCell(kDialogResolutionTable, DialogColumn::kBinding, 0, input);
    model.EditCell(kDialogInputTable, DialogColumn::kBinding, 9, input);
    EXPECT_EQ(input.labels.size(), 1u);
}

TEST_F(StartupDialogTest, JoystickCaptureIgnoresTheCombinedRowAndTakesTheFirstMovedAxis)
{
    StartupDialogModel model;
    model.Awake(kResolutions, kQualityNames, SampleAxes());
    ScriptedInput input;
    // Row 0 is the combined row, followed by joysticks 1 to 3 with three, three and two axes.
    const std::vector<std::vector<float>> rest = {{0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0}};
    // Row 0 moves first (ignored), then joystick 3 axis 0 and joystick 2 axis 2 in the same poll,
    // after a small drift below the threshold.
    input.Script({{{}, rest},
                  {{}, rest},
                  {{}, {{0.9f, 0}, {0, 0.2f, 0}, {0, 0, 0}, {0, 0}}},
                  {{}, {{0.9f, 0}, {0, 0.2f, 0}, {0, 0, -0.5f}, {0.4f, 0}}}});
    // In the third state 0.9 sits in the ignored row 0 and the 0.2 of joystick 1 is too small, so
    // the capture goes on. In the last state joysticks 2 and 3 both move and joystick 2 is taken.
    // Its value is -0.5, so movement counts in either direction.
    model.EditCell(kDialogInputTable, DialogColumn::kBinding, 3, input);
    ASSERT_EQ(input.labels.size(), 1u);
    EXPECT_EQ(input.labels[0], "Move the Joystick Axis for \"Joy Look\" or press escape.");
    EXPECT_EQ(model.GetAxes()[3].joystickNumber, 2);
    EXPECT_EQ(model.GetAxes()[3].axisIndex, 2);
    // Joystick and axis numbers are stored as decimal text, not as integers.
    EXPECT_EQ(PlayerPrefs::GetString(std::string(kJoystickNumber) + "Joy Look", "?"), "2");
    EXPECT_EQ(PlayerPrefs::GetString(std::string(kJoystickAxis) + "Joy Look", "?"), "2");

    // Escape or the left mouse button ends it without an answer.
    for (int32_t key : {(int32_t)kKeyEscape, (int32_t)kKeyMouse0})
    {
        int32_t joystick = -1;
        int32_t axis = -1;
        // The axes stay at rest throughout, so only the key can end the capture before the
        // sessions run out. A joystick capture treats the left mouse button as a way out, while a
        // key capture would accept it as a binding.
        input.Script({{{}, rest}, {{}, rest}, {{key}, rest}});
        EXPECT_FALSE(CaptureJoystickAxis("Joy Look", input, joystick, axis)) << key;
        // Without an answer the caller's joystick number stays as it was.
        EXPECT_EQ(joystick, -1);
    }
}

TEST_F(StartupDialogTest, StoredBindingsAreAppliedWhereTheyNameAKeyOrANumber)
{
    using P = std::pair<std::string, std::string>;
    const P stored[] = {
        {std::string(kKeyPositive) + "Horizontal", "d"},
        {std::string(kKeyNegative) + "Horizontal", "nonsense"},
        {std::string(kKeyAltPositive) + "Horizontal", "mouse 2"},
        {std::string(kKeyAltNegative) + "Fire1", "space"},
        {std::string(kJoystickNumber) + "Joy Look", "abc"},
        {std::string(kJoystickAxis) + "Joy Look", "2.5"},
        {std::string(kJoystickNumber) + "Joy A", "-1"},
        {std::string(kJoystickAxis) + "Joy A", "1,"},
    };
    for (const P& p : stored)
        ASSERT_TRUE(PlayerPrefs::SetString(p.first, p.second));
    std::vector<DialogInputAxis> axes = SampleAxes();
    // Starting from 4 and 4 makes both loaded values, -1 and 1, stand out from the ones they
    // replace.
    axes.push_back(JoystickAxis("Joy A", 4, 4));
    // The plain base class is enough here, as loading only needs names turned into keys and no
    // device is polled.
    LoadInputBindingsFromPreferences(axes, StartupDialogInput());
    EXPECT_EQ(axes[0].positiveKey, 'd');
    // "nonsense" names no key, so the axis keeps its left arrow.
    EXPECT_EQ(axes[0].negativeKey, kKeyLeftArrow);
    EXPECT_EQ(axes[0].altPositiveKey, kKeyMouse0 + 2);
    EXPECT_EQ(axes[1].altNegativeKey, ' ');
    // "abc" holds no number, so joystick 2 stays.
    EXPECT_EQ(axes[3].joystickNumber, 2);
    // Only the leading whole number counts: "2.5" gives 2 in place of the original 1, and "1,"
    // gives 1 below.
    EXPECT_EQ(axes[3].axisIndex, 2);
    // A negative number is accepted as it stands and is not clamped to 0.
    EXPECT_EQ(axes[4].joystickNumber, -1);
    EXPECT_EQ(axes[4].axisIndex, 1);
}

// Stands in for the input manager's axes. It lives outside the test so that the access functions
// can reach it without capturing anything.
std::vector<DialogInputAxis> s_EdgeAxes;

TEST_F(StartupDialogTest, StartupStepShowsTheDialogOnlyWhenAskedAndCannotShowItHere)
{
    struct Case
    {
        int32_t displayResolutionDialog;
        int32_t storedOptionKeyOnly; // -1: none stored
        bool optionKeyHeld;
        bool requested;
    };
    // With 0 the dialog is not requested even if the option key is held. Otherwise it is requested
    // when the option-key box is off or the key is held. The box comes from the store, or from the
    // default when -1 leaves it unset: off for 1, on for 2.
    const Case cases[] = {
        {0, -1, true, false}, {1, -1, false, true}, {2, -1, false, false},
        {2, -1, true, true},  {2, 0, false, true},  {1, 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.displayResolutionDialog << " " << c.storedOptionKeyOnly << " "
                                        << c.optionKeyHeld);
        PlayerPrefs::DeleteAll();
        // Writing -1 would count as a stored value, so the key is left out to let the default
        // decide.
        if (c.storedOptionKeyOnly >= 0)
        {
            ASSERT_TRUE(PlayerPrefs::SetInt(kOptionKeyOnly, c.storedOptionKeyOnly));
        }
        SetStartupOptionKeyHeldForTests(c.optionKeyHeld);
        StartupDialogDefaults defaults;
        // The defaults given to the step must decide, not the value 1 registered in SetUp. With
        // that one, the case {2, -1, false} would request the dialog.
        defaults.displayResolutionDialog = c.displayResolutionDialog;
        LogCapture capture(LogCapture::kQuietConsole);
        // The step succeeds even when a requested dialog cannot be shown, so start-up goes on.
        EXPECT_TRUE(ShowResolutionDialog(defaults));
        EXPECT_EQ(WasStartupDialogRequested(), c.requested);
        bool logged = false;
        for (const ConsoleLine& line : capture.ConsoleLines())
            logged = logged || line.text.find("Couldn't load Screen selector nib!") != std::string::npos;
        // The message must appear exactly when the dialog was requested, and stay away in the
        // other cases.
        EXPECT_EQ(logged, c.requested);
    }
}

TEST_F(StartupDialogTest, StartupStepLoadsStoredBindingsIntoTheInputAxes)
{
    s_EdgeAxes = SampleAxes();
    StartupDialogAxesAccess access;
    // Reading hands out a copy and writing replaces the whole list, so loaded bindings reach
    // s_EdgeAxes only if the step writes them back.
    access.read = [] { return s_EdgeAxes; };
    access.write = [](const std::vector<DialogInputAxis>& axes) { s_EdgeAxes = axes; };
    SetStartupDialogAxesAccess(access);
    ASSERT_TRUE(PlayerPrefs::SetString(std::string(kKeyPositive) + "Horizontal", "e"));
    StartupDialogDefaults defaults;
    // With 2 and no option key held the dialog is not requested, yet the stored bindings are still
    // loaded into the axes.
    defaults.displayResolutionDialog = 2;
    LogCapture capture(LogCapture::kQuietConsole);
    EXPECT_TRUE(ShowResolutionDialog(defaults));
    EXPECT_EQ(s_EdgeAxes[0].positiveKey, 'e');

    // A dialog that is never shown loads nothing.
    ASSERT_TRUE(PlayerPrefs::SetString(std::string(kKeyPositive) + "Horizontal", "f"));
    defaults.displayResolutionDialog = 0;
    EXPECT_TRUE(ShowResolutionDialog(defaults));
    // The axis still has the 'e' of the first call; an 'f' would mean that the stored bindings had
    // been loaded again.
    EXPECT_EQ(s_EdgeAxes[0].positiveKey, 'e');
}
} // namespace
