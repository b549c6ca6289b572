// The start-up dialog over the input manager: the manager's axes become the dialog's rows and the
// edited bindings go back to them.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Main/StartupDialogInputEdge.h"

namespace
{
// One axis of each kind the dialog tells apart, in a fixed order, because the test addresses both
// the axes and their records by index.
std::vector<InputAxis> Axes()
{
    std::vector<InputAxis> axes;
    axes.emplace_back("Horizontal");
    axes.back().MakeKeyAxis(kKeyRightArrow, kKeyLeftArrow, 'd', 'a');
    axes.back().SetDescriptiveNames("Steer", "");
    axes.emplace_back("Mouse X");
    axes.back().MakeMouseAxis(0);
    axes.emplace_back("Look");
    axes.back().MakeJoystickAxis(3);
    axes.back().SetJoystickNumber(2);
    return axes;
}

TEST(StartupDialogInputEdge, AxesBecomeRowsAndEditedBindingsGoBack)
{
    std::vector<InputAxis> axes = Axes();
    std::vector<DialogInputAxis> records = ToDialogInputAxes(axes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "Horizontal");
    EXPECT_EQ(records[0].descriptiveName, "Steer");
    EXPECT_EQ(records[0].type, kDialogAxisKeyOrButton);
    EXPECT_EQ(records[0].negativeKey, kKeyLeftArrow);
    EXPECT_EQ(records[0].altNegativeKey, 'a');
    EXPECT_EQ(records[1].type, kDialogAxisMouseMovement);
    EXPECT_EQ(records[2].type, kDialogAxisJoystickAxis);
    EXPECT_EQ(records[2].joystickNumber, 2);
    EXPECT_EQ(records[2].axisIndex, 3);

    StartupDialogModel model;
    // Only the input table matters here, so the resolution and quality lists stay empty. The three
    // axes still give three rows: two for Horizontal, which has a negative key, none for the mouse
    // movement and one for Look.
    model.Awake({}, {}, records);
    EXPECT_EQ(model.NumberOfRows(kDialogInputTable), 3);
    EXPECT_EQ(model.ObjectValue(kDialogInputTable, DialogColumn::kName, 0), "Steer (+)");

    // One key of a pair changes, so the checks below can tell an edited binding from the untouched
    // right arrow beside it.
    records[0].altNegativeKey = 'q';
    records[2].joystickNumber = 4;
    records[2].axisIndex = 1;
    // A renamed axis keeps its own bindings.
    axes[1].SetName("Mouse Y");
    // The record is still called "Mouse X" while the axis is now "Mouse Y". Matching by index
    // alone would carry 'z' across; the names differ, so the positive button stays 0.
    records[1].positiveKey = 'z';
    ApplyDialogInputAxes(records, axes);
    EXPECT_EQ(axes[0].GetAltNegativeButton(), 'q');
    EXPECT_EQ(axes[0].GetPositiveButton(), kKeyRightArrow);
    EXPECT_EQ(axes[1].GetPositiveButton(), 0);
    EXPECT_EQ(axes[2].GetJoystickNumber(), 4);
    EXPECT_EQ(axes[2].GetAxis(), 1);
}
} // namespace
