// The game's input settings: the input manager written by the data writer, read back from the file
// through the asset files and the global-manager loader into slot 1, its stored layout, buttons by
// name, and values from the data that lie outside the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Runs the factory and gives the object an instance ID, as an object made outside a file needs
// one. The result still holds its fifteen default axes. The caller owns it: either WriteAndLoad
// deletes it or the test does.
InputManager* NewSettingsInputManager()
{
    return static_cast<InputManager*>(
        Object::AllocateAndAssignInstanceID(InputManager::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// Looks at direct children only and returns the first with that name, or nullptr. The pointer
// leads into the node's own vector, so it is valid only while the tree lives unchanged.
const TypeTree* Child(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
    {
        if (child.m_Name == name)
            return &child;
    }
    return nullptr;
}

// The manager slots and their class ID table are shared by the whole process and these tests
// overwrite both, so the fixture copies them on construction and puts them back on destruction.
class InputSettingsFile : public testing::Test
{
protected:
    InputSettingsFile()
    {
        memcpy(m_SavedSlotIDs, GetManagerContext().m_ManagerClassIDs, sizeof(m_SavedSlotIDs));
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            m_SavedManagers[slot] = GetManagerFromContext(slot);
        CreateAssetFileManager();
    }
    ~InputSettingsFile() override
    {
        // This must come before the saved pointers are put back: afterwards the slot names the
        // manager from before the test, and the delete would hit that one.
        if (InputManager* loaded = GetInputManagerPtr())
            DeleteObjectInternal(loaded);
        CleanupAssetFileManager();
        memcpy(GetManagerContext().m_ManagerClassIDs, m_SavedSlotIDs, sizeof(m_SavedSlotIDs));
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, m_SavedManagers[slot]);
    }

    // "mainData" with the manager as the game's only global manager, loaded as the player does.
    InputManager* WriteAndLoad(InputManager* written, const SerializedFileWriterOptions& options,
                               const char* name = "mainData")
    {
        // The written manager is deleted between AddObject and WriteToFile, so the file can only
        // hold what AddObject took from it, and the manager returned below cannot be the one
        // passed in. Callers must not use their pointer after this call.
        SerializedFileWriter writer(options);
        EXPECT_TRUE(writer.AddObject(1, ClassID_InputManager, *written));
        DeleteObjectInternal(written);
        const std::string path = m_Folder.Path(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        // The file holds a single manager, so every slot's class is cleared to -1 and then only
        // the input slot names one. The fixture's destructor restores the table.
        for (int32_t& id : GetManagerContext().m_ManagerClassIDs)
            id = -1;
        GetManagerContext().m_ManagerClassIDs[ManagerContext::kInputManager] = ClassID_InputManager;
        // An empty string means the load succeeded. The checks here are EXPECT because gtest's
        // ASSERT macros need a void function; a failed load therefore still returns, and callers
        // test the pointer for null.
        EXPECT_EQ(PlayerLoadGlobalManagers(path), "");
        return GetInputManagerPtr();
    }

    TempFolder m_Folder;
    int32_t m_SavedSlotIDs[ManagerContext::kManagerCount];
    // Borrowed pointers: the fixture never deletes these managers, it only puts them back.
    Object* m_SavedManagers[ManagerContext::kManagerCount];
};

// Three axes of a game replace the fifteen defaults.
InputManager* MakeGameSettings()
{
    InputManager* input = NewSettingsInputManager();
    std::vector<InputAxis>& axes = input->GetAxes();
    // Without this the three axes would be appended after the fifteen defaults and the size check
    // of the loading test would see 18.
    axes.clear();
    axes.emplace_back("Steer");
    // The arguments are positive, negative, alternative positive and alternative negative key. The
    // loading test checks each one separately, so a swapped pair shows.
    axes.back().MakeKeyAxis(kKeyRightArrow, kKeyLeftArrow, 'l', 'j');
    axes.back().SetDescriptiveNames("Right", "Left");
    axes.back().SetSensitivity(2.0f);
    axes.back().SetGravity(4.0f);
    axes.emplace_back("Throttle");
    // Axis 5 of joystick 3, inverted: the loading test has to move exactly this stick and axis to
    // see a value, and sees it with the opposite sign.
    axes.back().MakeJoystickAxis(5);
    axes.back().SetJoystickNumber(3);
    axes.back().SetDeadZone(0.25f);
    axes.back().SetInvert(true);
    axes.emplace_back("Shoot");
    // 37 has no name: it is stored as an empty string and reads back as no key.
    axes.back().MakeButtonAxis(JoystickButtonKeyCode(11, 19), 37);
    return input;
}

TEST_F(InputSettingsFile, AxesWrittenByTheDataWriterLoadIntoSlotOne)
{
    struct Variant
    {
        const char* name;
        bool typeTrees;
        bool bigEndian;
    };
    // The same assertions run for each variant, so the stored form must not change any loaded
    // value.
    const Variant variants[] = {{"with type trees", true, false}, {"without type trees", false, false},
                                {"big-endian", true, true}};
    for (const Variant& v : variants)
    {
        SCOPED_TRACE(v.name);
        SerializedFileWriterOptions options;
        options.typeTrees = v.typeTrees;
        options.bigEndian = v.bigEndian;
        // The variant's name is also the file name, so each pass loads a file of its own and not
        // the one left by the pass before.
        InputManager* input = WriteAndLoad(MakeGameSettings(), options, v.name);
        ASSERT_NE(input, nullptr);
        const std::vector<InputAxis>& axes = input->GetAxes();
        // Fatal on purpose: the indexing below would run past the vector if fewer axes had
        // arrived.
        ASSERT_EQ(axes.size(), 3u);
        EXPECT_EQ(axes[0].GetName(), "Steer");
        EXPECT_EQ(axes[0].GetDescriptivePositiveName(), "Right");
        EXPECT_EQ(axes[0].GetDescriptiveNegativeName(), "Left");
        EXPECT_EQ(axes[0].GetPositiveButton(), kKeyRightArrow);
        EXPECT_EQ(axes[0].GetNegativeButton(), kKeyLeftArrow);
        EXPECT_EQ(axes[0].GetAltPositiveButton(), 'l');
        EXPECT_EQ(axes[0].GetAltNegativeButton(), 'j');
        EXPECT_EQ(axes[0].GetSensitivity(), 2.0f);
        EXPECT_EQ(axes[0].GetGravity(), 4.0f);
        // MakeGameSettings never sets snap, so this value comes from the axis setup itself and
        // must survive storage too. The gravity of 1000 on the third axis is the same kind of
        // value.
        EXPECT_TRUE(axes[0].GetSnap());
        EXPECT_EQ(axes[1].GetName(), "Throttle");
        EXPECT_EQ(axes[1].GetType(), kAxisJoystick);
        EXPECT_EQ(axes[1].GetAxis(), 5);
        EXPECT_EQ(axes[1].GetJoystickNumber(), 3);
        EXPECT_EQ(axes[1].GetDeadZone(), 0.25f);
        EXPECT_TRUE(axes[1].GetInvert());
        // The code of button 19 on joystick 11 is written out as a number, while the settings were
        // built with JoystickButtonKeyCode, so a change to that function's numbering shows here.
        EXPECT_EQ(axes[2].GetPositiveButton(), 569);
        EXPECT_EQ(axes[2].GetAltPositiveButton(), 0);
        EXPECT_EQ(axes[2].GetGravity(), 1000.0f);

        // The loaded settings drive the frame: "Steer" ramps by its stored sensitivity.
        input->SetKeyState('l', true);
        // A sensitivity of 2 per second over 0.1 s gives a step of 0.2 from rest.
        input->ProcessInput(0.1f);
        EXPECT_NEAR(input->GetAxis("Steer"), 0.2f, 1e-6f);
        // Full deflection stays at 1 despite the dead zone of 0.25, and the stored invert flag
        // turns it into -1.
        input->SetJoystickAxis(3, 5, 1.0f);
        input->ProcessInput(0.1f);
        EXPECT_NEAR(input->GetAxis("Throttle"), -1.0f, 1e-6f);
        EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f); // the defaults are gone
        DeleteObjectInternal(input);
        // The slot is emptied along with the delete, so the next pass starts without a manager and
        // the fixture's destructor finds nothing to delete after the last one.
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    }
}

TEST_F(InputSettingsFile, StoredLayoutNamesButtonsAndFlagsTheEditableFields)
{
    InputManager* input = MakeGameSettings();
    TypeTree tree;
    {
        // The builder fills the tree while the manager transfers itself through it. It has its own
        // scope, so it is gone before the tree is read.
        TypeTreeBuilder builder(tree, 0, input, (int32_t)sizeof(InputManager));
        input->TransferEntry(builder);
    }
    const TypeTree* axes = Child(tree, "m_Axes");
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->m_Type, "vector");
    EXPECT_EQ(axes->m_MetaFlag & 0x800, 0x800);
    // The elements sit two levels down: the vector node has one child, and that child holds the
    // "data" node describing an element. The size check also guards front().
    ASSERT_EQ(axes->m_Children.size(), 1u);
    const TypeTree* data = Child(axes->m_Children.front(), "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "InputAxis");
    // The names are compared position by position, so a field that is added, removed or moved
    // fails here even if all the others are intact.
    const char* const order[] = {"m_Name",  "descriptiveName", "descriptiveNegativeName", "negativeButton",
                                 "positiveButton", "altNegativeButton", "altPositiveButton", "gravity",
                                 "dead",    "sensitivity",     "snap",                    "invert",
                                 "type",    "axis",            "joyNum"};
    // Equal counts keep order[i] inside the table in the loop below.
    ASSERT_EQ(data->m_Children.size(), sizeof(order) / sizeof(order[0]));
    size_t i = 0;
    for (const TypeTree& field : data->m_Children)
    {
        EXPECT_EQ(field.m_Name, order[i]);
        // The capital B matches the four key fields, negativeButton to altPositiveButton. With
        // sensitivity and type that makes six fields whose flag is checked.
        const bool flagged = field.m_Name.find("Button") != std::string::npos || field.m_Name == "sensitivity" ||
                             field.m_Name == "type";
        // Children also carry the flags of the vector around them.
        if (flagged)
        {
            EXPECT_EQ(field.m_MetaFlag & 0x800, 0x800u) << field.m_Name;
        }
        // Positions 3 to 6 of the table are the four key fields. They are stored as key names and
        // not as numeric codes, which is why a code without a name cannot survive a round trip.
        if (i >= 3 && i <= 6)
        {
            EXPECT_EQ(field.m_Type, "string") << field.m_Name;
        }
        ++i;
    }
    // This manager never went through WriteAndLoad, so the test has to delete it.
    DeleteObjectInternal(input);
}

// A game stored with more axes than the defaults: every stored axis arrives.
TEST_F(InputSettingsFile, MoreAxesThanTheDefaultsAllLoad)
{
    InputManager* input = NewSettingsInputManager();
    for (int i = 0; i < 20; ++i)
    {
        // The defaults are not cleared here, so these axes take indices 15 to 34.
        input->GetAxes().emplace_back("Extra " + std::to_string(i));
        // Joystick numbers run from 1 to 11 and then start again, while the button equals i. For i
        // = 19, 19 % 11 is 8, which gives joystick 9, button 19.
        input->GetAxes().back().MakeButtonAxis(JoystickButtonKeyCode(1 + i % 11, i), 0);
    }
    InputManager* loaded = WriteAndLoad(input, SerializedFileWriterOptions());
    ASSERT_NE(loaded, nullptr);
    // Fifteen defaults and twenty extras. The new manager starts with fifteen axes of its own, so
    // the stored count must replace that size and not add to it.
    ASSERT_EQ(loaded->GetAxes().size(), 35u);
    EXPECT_EQ(loaded->GetAxes()[0].GetName(), "Horizontal");
    EXPECT_EQ(loaded->GetAxes()[34].GetName(), "Extra 19");
    EXPECT_EQ(loaded->GetAxes()[34].GetPositiveButton(), JoystickButtonKeyCode(9, 19));
}

// Axes stored by an older writer: no descriptive names, no negative or alternative buttons, no dead
// zone and no joystick number. The converting reader keeps what the element had for every absent
// field: the default axis of that index, or a new axis past the defaults.
struct StoredPartialAxis
{
    std::string name;
    std::string positiveButton;
    float gravity = 0.0f;
    float sensitivity = 0.0f;
    bool snap = false;
    bool invert = false;
    int32_t type = 0;
    int32_t axis = 0;

    // The same type name as the real axis, so the element in the file is described as an InputAxis
    // with fewer fields.
    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(positiveButton, "positiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        // The two bools take one byte each, so the stream is padded before the integers that
        // follow.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
    }
};

// Written in place of a real manager under its class ID. Both TransferEntry overloads go through
// Fields, so the data and its type description cannot drift apart.
struct StoredPartialInputManager
{
    std::vector<StoredPartialAxis> axes;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(axes, "m_Axes");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // The type tree needs a root node around the fields. The root adds no data of its own, so
        // the DirectWriter overload has no counterpart to it.
        transfer.BeginTransfer("Base", "InputManager", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

TEST_F(InputSettingsFile, AbsentFieldsKeepTheDefaultsOfTheirIndex)
{
    StoredPartialInputManager stored;
    // Two more than the fifteen defaults, so indices 15 and 16 have no default axis to fall back
    // on.
    stored.axes.resize(17);
    for (size_t i = 0; i < stored.axes.size(); ++i)
    {
        stored.axes[i].name = "Stored " + std::to_string(i);
        // One valid key name, one unknown name, and empty names for the rest.
        stored.axes[i].positiveButton = i == 0 ? "page up" : (i == 1 ? "no such key" : "");
        stored.axes[i].gravity = 2.0f;
        stored.axes[i].sensitivity = 5.0f;
    }
    SerializedFileWriter writer;
    // The object lives on the stack and is not an InputManager, so WriteAndLoad, which deletes
    // what it is given, cannot be used and its steps are repeated here.
    ASSERT_TRUE(writer.AddObject(1, ClassID_InputManager, stored));
    const std::string path = m_Folder.Path("mainData");
    ASSERT_TRUE(writer.WriteToFile(path));
    for (int32_t& id : GetManagerContext().m_ManagerClassIDs)
        id = -1;
    GetManagerContext().m_ManagerClassIDs[ManagerContext::kInputManager] = ClassID_InputManager;
    ASSERT_EQ(PlayerLoadGlobalManagers(path), "");
    InputManager* input = GetInputManagerPtr();
    ASSERT_NE(input, nullptr);
    const std::vector<InputAxis>& axes = input->GetAxes();
    ASSERT_EQ(axes.size(), 17u);
    // Index 0 was the keyboard "Horizontal": its negative and alternative buttons stay.
    EXPECT_EQ(axes[0].GetName(), "Stored 0");
    EXPECT_EQ(axes[0].GetPositiveButton(), kKeyPageUp);
    // The file has no negativeButton, so the left arrow of the default axis remains, while the
    // fields that are stored, such as the name and sensitivity, replace theirs.
    EXPECT_EQ(axes[0].GetNegativeButton(), kKeyLeftArrow);
    EXPECT_EQ(axes[0].GetAltPositiveButton(), 'd');
    EXPECT_EQ(axes[0].GetSensitivity(), 5.0f);
    EXPECT_EQ(axes[0].GetGravity(), 2.0f);
    // An unknown name reads as no key; an empty one too.
    EXPECT_EQ(axes[1].GetPositiveButton(), 0);
    // A positive button that reads as no key does not disturb the neighbouring field, which was
    // absent and keeps its default.
    EXPECT_EQ(axes[1].GetNegativeButton(), kKeyDownArrow);
    EXPECT_EQ(axes[5].GetPositiveButton(), 0);
    // Index 9 was the joystick "Horizontal": its dead zone stays.
    EXPECT_FLOAT_EQ(axes[9].GetDeadZone(), 0.19f);
    // Past the defaults: a new axis's values.
    EXPECT_FLOAT_EQ(axes[16].GetDeadZone(), 0.001f);
    EXPECT_EQ(axes[16].GetJoystickNumber(), 0);
    EXPECT_EQ(axes[16].GetNegativeButton(), 0);
    EXPECT_EQ(axes[16].GetDescriptivePositiveName(), "");
}
} // namespace
