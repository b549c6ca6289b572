// The GUI controls, colours, flags, control IDs, clips, groups and GUILayout from real C# OnGUI code,
// fed by events queued on the GUI manager and the repaint after them, with the built-in skin the
// data writer stores.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Platform/Linux/Clipboard.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/GUIElementTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SampleGame/StoredGUISkin.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The real font classes: the skin file with a font holds the built-in one.
const bool s_NoStandIns = SkipComponentStandIn(ClassID_Font) && SkipComponentStandIn(ClassID_TextMesh);
void RegisterGUIControlTestModules()
{
    RegisterModule_Textures();
    RegisterModule_Text();
    RegisterModule_IMGUI();
    RegisterModule_Input();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterGUIControlTestModules);

constexpr int32_t kSkinScriptPath = 1;
constexpr int32_t kSkinPath = 11000;

int32_t MakeTexture(void* context, const char* rowName)
{
    auto& textures = *static_cast<std::map<std::string, Texture2D*>*>(context);
    Texture2D*& texture = textures[rowName];
    if (texture == nullptr)
    {
        texture = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        texture->Reset();
        texture->CreateImage(4, 4, kTexFormatRGBA32, 0);
        texture->SetName(rowName);
    }
    return texture->GetInstanceID();
}

// The file ID of a row of the built-in table.
int32_t BuiltinRowFileID(const char* className, const char* name)
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    for (size_t i = 0; i < count; ++i)
        if (std::string(rows[i].className) == className && std::string(rows[i].name) == name)
            return rows[i].localFileID;
    return 0;
}

// The game skin in a file standing in for the built-in resources, at its row's file ID; with a font,
// the built-in "Arial.ttf" is there too: a dynamic Liberation Sans at 16 pixels with its texture.
std::string WriteBuiltinSkin(TempFolder& folder, const char* fileName, bool withFont)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter writer(options);
    std::map<std::string, Texture2D*> textures;
    StoredGUISkin skin = MakeGameSkin(&MakeTexture, &textures);
    MonoScript* script = static_cast<MonoScript*>(
        Object::AllocateAndAssignInstanceID(MonoScript::Factory(kMemBaseObject, kCreateObjectDefault)));
    script->Reset();
    script->Init("", "GUISkin", "KavraEngine", "KavraEngine.dll", false);
    script->SetName("GUISkin");
    script->Rebuild();
    writer.MapReference(script->GetInstanceID(), 0, kSkinScriptPath);
    EXPECT_TRUE(writer.AddObject(kSkinScriptPath, ClassID_MonoScript, *script));
    skin.behaviour.script = script->GetInstanceID();
    skin.behaviour.name = "GameSkin";
    int32_t pathID = 100;
    for (auto& entry : textures)
    {
        writer.MapReference(entry.second->GetInstanceID(), 0, pathID);
        EXPECT_TRUE(writer.AddObject(pathID++, ClassID_Texture2D, *entry.second));
    }
    Font* font = nullptr;
    Texture2D* fontTexture = nullptr;
    if (withFont)
    {
        fontTexture = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        fontTexture->Reset();
        fontTexture->SetName("Font Texture");
        const int32_t texturePath = BuiltinRowFileID("Texture2D", "Arial.ttf");
        writer.MapReference(fontTexture->GetInstanceID(), 0, texturePath);
        EXPECT_TRUE(writer.AddObject(texturePath, ClassID_Texture2D, *fontTexture));
        font = static_cast<Font*>(
            Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
        font->Reset();
        font->SetName("Arial");
        font->SetTexture(PPtr<Texture>(fontTexture->GetInstanceID()));
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetAscent(14.0f);
        font->SetLineSpacing(18.0f);
        font->SetFontNames({"Liberation Sans"});
        const std::string bytes = ReadWholeFile(kLiberationSansPath);
        EXPECT_FALSE(bytes.empty()) << kLiberationSansPath;
        font->SetFontData(bytes.data(), bytes.size());
        const int32_t fontPath = BuiltinRowFileID("Font", "Arial.ttf");
        writer.MapReference(font->GetInstanceID(), 0, fontPath);
        EXPECT_TRUE(writer.AddObject(fontPath, ClassID_Font, *font));
    }
    EXPECT_TRUE(writer.AddObject(kSkinPath, ClassID_MonoBehaviour, skin, -kSkinPath));
    const std::string path = folder.Path(fileName);
    EXPECT_TRUE(writer.WriteToFile(path));
    for (auto& entry : textures)
        DeleteObjectInternal(entry.second);
    DeleteObjectInternal(script);
    if (font != nullptr)
        DeleteObjectInternal(font);
    if (fontTexture != nullptr)
        DeleteObjectInternal(fontTexture);
    return path;
}

class GUIControlScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_ModulesAdded && s_NoStandIns);
        // The skin files are written once for the whole program; each test loads one afresh (the test support destroys
        // scriptable objects between tests).
        static TempFolder* s_Folder = new TempFolder();
        static const std::string s_SkinPath = WriteBuiltinSkin(*s_Folder, "builtin", false);
        static const std::string s_FontSkinPath = WriteBuiltinSkin(*s_Folder, "builtin with font", true);
        for (const char* path : {s_SkinPath.c_str(), s_FontSkinPath.c_str(), "library/kavra default resources"})
        {
            std::set<int32_t> loaded;
            GetAssetFileManager().GetLoadedInstanceIDsAtPath(path, loaded);
            for (int32_t id : loaded)
                if (Object* object = Object::IDToPointerNoLoad(id))
                    DeleteObjectInternal(object);
            GetAssetFileManager().UnloadStream(path);
        }
        // A remap stays until it is cleared; the tests with a font read the other file.
        GetAssetFileManager().SetPathRemap("library/kavra default resources", "");
        GetAssetFileManager().SetPathRemap("library/kavra default resources", m_SkinFont ? s_FontSkinPath : s_SkinPath);
        GetBuiltinResourceManager().ClearResources();
        RegisterBuiltinResourceTable();
        ResetGUIStyleGlobals();
        GUIManager::Create();
        SetStaticBool("GUIControls", "toggleValue", false);
        SetStaticString("GUIControls", "text", "");
        TakeEvents();
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        GetGUIState().SetHotControl(0);
        GUIManager::Destroy();
        BehaviourTest::TearDown();
    }

    void Controls(const char* mode)
    {
        SetStaticString("GUIControls", "mode", mode);
        ASSERT_NE(AddBehaviour(*NewGameObject(mode), "GUIControls"), nullptr);
    }

    // Errors and exceptions, apart from the missing font and GUI shaders: this program has no built-in
    // font or shaders, so repaints draw nothing (drawing has tests of its own).
    static int Problems(const LogCapture& log)
    {
        int count = 0;
        for (const LogEntry& entry : log.Entries())
        {
            const std::string& text = entry.text;
            if (entry.Type() != LogType::Error && entry.Type() != LogType::Exception)
                continue;
            if (text.find("Arial.ttf") != std::string::npos || text.find("default font") != std::string::npos ||
                text.find("Internal-GUITexture") != std::string::npos)
                continue;
            ++count;
        }
        return count;
    }

    static InputEvent Mouse(uint32_t type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.clickCount = 1;
        return event;
    }
    static InputEvent Key(uint16_t character)
    {
        InputEvent event;
        event.type = kKeyDown;
        event.character = character;
        return event;
    }

    std::string Dispatch(const InputEvent& event)
    {
        GetGUIManager().QueueEvent(event);
        GetGUIManager().ProcessInputEvents();
        return TakeEvents();
    }
    std::string Repaint()
    {
        GetGUIManager().Repaint();
        return TakeEvents();
    }
    std::string Click(float x, float y)
    {
        std::string seen = Dispatch(Mouse(kMouseDown, x, y));
        seen += "|" + Dispatch(Mouse(kMouseUp, x, y));
        return seen;
    }

    // The skin with a real font: text takes room, and word-wrapped styles wrap.
    bool m_SkinFont = false;
};

class GUIControlScriptsWithFont : public GUIControlScripts
{
protected:
    GUIControlScriptsWithFont() { m_SkinFont = true; }
};
} // namespace

TEST_F(GUIControlScripts, AButtonClickedInsideReportsOnceAndAClickOutsideNever)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("button");
    // The label is drawn on repaints only; the button takes hot control on the press and reports
    // the release inside it.
    EXPECT_EQ(Repaint(), "");
    EXPECT_EQ(Click(20, 50), "hot:True|clicked:MouseUp");
    EXPECT_EQ(GetGUIState().GetHotControl(), 0);
    EXPECT_EQ(Click(5, 5), "|");
    // Pressed inside, released outside: no click.
    EXPECT_EQ(Dispatch(Mouse(kMouseDown, 20, 50)), "hot:True");
    EXPECT_EQ(Dispatch(Mouse(kMouseUp, 200, 200)), "");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, AToggleFlipsOnAClickAndSetsChanged)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("toggle");
    EXPECT_EQ(Click(15, 15), "|toggle:True:True");
    EXPECT_EQ(Click(15, 15), "|toggle:False:True");
    EXPECT_EQ(Click(150, 15), "|");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, TabFocusesTheTextFieldAndTypedCharactersReachItUpToItsMaximum)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("textfield");
    EXPECT_EQ(Repaint(), "focused:False");
    // Typing without focus changes nothing.
    EXPECT_EQ(Dispatch(Key('z')), "");
    // The button before it takes no keyboard focus, so Tab lands on the field.
    Dispatch(Key(9));
    EXPECT_EQ(Repaint(), "focused:True");
    EXPECT_EQ(Dispatch(Key('a')), "text:a");
    EXPECT_EQ(Dispatch(Key('b')), "text:ab");
    // Control characters edit nothing; the maximum length holds.
    EXPECT_EQ(Dispatch(Key(10)), "");
    for (char c : std::string("cdef"))
        Dispatch(Key((uint16_t)c));
    EXPECT_EQ(Repaint(), "focused:True");
    InputEvent backspace = Key(0);
    backspace.keyCode = 8;
    EXPECT_EQ(Dispatch(backspace), "text:abc");
    EXPECT_EQ(Dispatch(Key('x')), "text:abcx");
    EXPECT_EQ(GetStaticInt("GUIControls", "toggleValue"), 0);
    // A click elsewhere takes the focus away; a click in the field gives it back.
    Click(300, 300);
    EXPECT_EQ(Repaint(), "focused:False");
    Click(20, 45);
    EXPECT_EQ(Repaint(), "focused:True");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, ColoursFlagsDepthTooltipAndSkinReadBackWhatWasSet)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("state");
    EXPECT_EQ(Repaint(), "color:1,1,1,1 bg:1,1,1,1 content:1,1,1,1 color:0.5,0.25,1,0.75 bg:0,1,0,1 content:1,0,0,0.5 "
                         "enabled:True enabled:False changed:False changed:True depth:7 tooltip:tip tooltip:[] "
                         "skin:GameSkin label:True reset:True");
    // Every pass starts from white, enabled and unchanged again.
    EXPECT_EQ(Repaint().substr(0, 53), "color:1,1,1,1 bg:1,1,1,1 content:1,1,1,1 color:0.5,0.");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, ControlIDsHotAndKeyboardControlAndTheClipboard)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("ids");
    EXPECT_EQ(Repaint(), "ids:True:True hot:True keyboard:True copy:copied text");
    EXPECT_EQ(GetClipboardText(), "copied text");
    SetClipboardText("");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, AGroupMovesTheMouseAndPointsIntoItsOwnCoordinatesAndBack)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("clip");
    EXPECT_EQ(Dispatch(Mouse(kMouseMove, 130, 70)), "");
    EXPECT_EQ(Repaint(), "Repaint@130,70 in@30,20 screen:105,55 gui:5,5 top:100,50,200,100 topmost:100,50,200,100 "
                         "visible:0,0,200,100 inside:True out@130,70 scaled:10,10 m00:2");
    // A button inside the group is hit in the group's coordinates: (115, 65) is (15, 15) inside.
    const std::string clicked = Click(115, 65);
    EXPECT_NE(clicked.find("group button"), std::string::npos) << clicked;
    EXPECT_EQ(Click(15, 15).find("group button"), std::string::npos);
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, ANullStyleRaisesNullReferenceAndNullContentDrawsEmpty)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("null");
    EXPECT_EQ(Repaint(), "label:NullReferenceException toggle:NullReferenceException null content drawn");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, GUILayoutStacksAVerticalGroupAndPlacesAHorizontalOneSideBySide)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("layout");
    const std::string sizes = Repaint();
    float aw, ah, bw, bh, cw, ch;
    ASSERT_EQ(std::sscanf(sizes.c_str(), "sizes:%f,%f:%f,%f:%f,%f", &aw, &ah, &bw, &bh, &cw, &ch), 6) << sizes;
    ASSERT_GT(bh, 0.0f);
    ASSERT_GT(cw, 0.0f);
    // Title at the corner (a label has no margins), then the wide button and the row of two
    // buttons, each 4 pixels (a button's margin) from its neighbours and the left edge.
    const float bTop = ah + 4;
    const float rowTop = bTop + bh + 4;
    EXPECT_NE(Click(4 + bw - 1, bTop + 1).find("B clicked"), std::string::npos);
    EXPECT_EQ(Click(2, bTop + 1).find("clicked"), std::string::npos);
    std::string row = Click(5, rowTop + 1);
    EXPECT_NE(row.find("C clicked"), std::string::npos) << row;
    EXPECT_EQ(row.find("D clicked"), std::string::npos) << row;
    row = Click(4 + cw + 4 + 1, rowTop + ch - 1);
    EXPECT_NE(row.find("D clicked"), std::string::npos) << row;
    // Between the two and below everything: nothing.
    EXPECT_EQ(Click(4 + cw + 2, rowTop + 1).find("clicked"), std::string::npos);
    row = Click(5, rowTop + ch + 2);
    EXPECT_EQ(row.find("clicked"), std::string::npos) << row;
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, GUILayoutKeepsMarginsBetweenNeighboursAndAGroupStylesPaddingAroundItsEntries)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("margins");
    const std::string seen = Repaint();
    struct Size
    {
        float w, h;
    } one, two, press, left, go;
    ASSERT_EQ(std::sscanf(seen.c_str(), "sizes:%f,%f:%f,%f:%f,%f:%f,%f:%f,%f", &one.w, &one.h, &two.w, &two.h, &press.w,
                          &press.h, &left.w, &left.h, &go.w, &go.h),
              10)
        << seen;
    const size_t at = seen.find("rects:");
    ASSERT_NE(at, std::string::npos) << seen;
    float r[6][4];
    ASSERT_EQ(std::sscanf(seen.c_str() + at,
                          "rects:%f,%f,%f,%f:%f,%f,%f,%f:%f,%f,%f,%f:%f,%f,%f,%f:%f,%f,%f,%f:%f,%f,%f,%f", &r[0][0],
                          &r[0][1], &r[0][2], &r[0][3], &r[1][0], &r[1][1], &r[1][2], &r[1][3], &r[2][0], &r[2][1],
                          &r[2][2], &r[2][3], &r[3][0], &r[3][1], &r[3][2], &r[3][3], &r[4][0], &r[4][1], &r[4][2],
                          &r[4][3], &r[5][0], &r[5][1], &r[5][2], &r[5][3]),
              24)
        << seen;
    // The game skin: box margin and padding 4, button margin 4, label margin 0. The box keeps its
    // margin from the screen's top and left edges and its padding around the labels; the labels
    // touch; the button keeps the larger of its margin and the box's padding.
    const float boxTop = 4, boxHeight = 4 + one.h + two.h + 4 + press.h + 4;
    const float rowTop = boxTop + boxHeight + 4;
    const float expected[6][4] = {
        {8, 8, one.w, one.h},
        {8, 8 + one.h, two.w, two.h},
        {8, 8 + one.h + two.h + 4, press.w, press.h},
        // The row's label sits at its corner, the buttons 4 from it and from each other and 4 lower.
        {0, rowTop, left.w, left.h},
        {left.w + 4, rowTop + 4, go.w, go.h},
        {left.w + 4 + go.w + 4, rowTop + 4, go.w, go.h},
    };
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(expected[i][k], r[i][k]) << "rect " << i << " value " << k << " of " << seen;
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, TheLayoutWindowCallsReadAndMoveDeclaredWindows)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("windows");
    // Scroll bars page without the preference.
    EXPECT_EQ(Repaint(), "none:0,0,0,0 paging:True declared:20,30,100,50 moved:5,6,70,80 bounds:5,6,70,80");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, ExitGUIEndsThePassQuietlyAndOtherExceptionsAreLogged)
{
    {
        LogCapture log(LogCapture::kQuietConsole);
        Controls("exit");
        EXPECT_EQ(Repaint(), "exiting");
        EXPECT_EQ(Problems(log), 0) << log.Text();
    }
    DestroyAllGameObjects();
    LogCapture log(LogCapture::kQuietConsole);
    Controls("throw");
    Repaint();
    EXPECT_EQ(log.Count(LogType::Exception), 1) << log.Text();
    EXPECT_NE(log.Text().find("thrown from OnGUI"), std::string::npos) << log.Text();
}

namespace
{
InputEvent EditKey(uint16_t keyCode, int modifiers = 0, uint16_t character = 0)
{
    InputEvent event;
    event.type = kKeyDown;
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    event.character = character;
    return event;
}
constexpr uint16_t kLeft = 276, kRight = 275, kUp = 273, kDown = 274, kHome = 278, kEnd = 279, kBackspace = 8,
                   kDelete = 127;
constexpr int kShift = 1, kControl = 2, kCommand = 8;
} // namespace

TEST_F(GUIControlScripts, TheTextFieldMovesItsCaretSelectsCopiesCutsAndPastesThroughTheCopyBuffer)
{
    LogCapture log(LogCapture::kQuietConsole);
    SetClipboardText("");
    SetStaticString("GUIControls", "text", "hello");
    Controls("editing");
    Repaint();
    Dispatch(Key(9));
    // Focus by Tab puts the caret at the end.
    EXPECT_EQ(Dispatch(Key('!')), "text:hello!");
    // Home, then right twice: typing goes in after "he".
    EXPECT_EQ(Dispatch(EditKey(kHome)), "");
    Dispatch(EditKey(kRight));
    Dispatch(EditKey(kRight));
    EXPECT_EQ(Dispatch(Key('-')), "text:he-llo!");
    // Left moves back over it; Delete takes the character after the caret, Backspace the one before.
    Dispatch(EditKey(kLeft));
    EXPECT_EQ(Dispatch(EditKey(kDelete)), "text:hello!");
    EXPECT_EQ(Dispatch(EditKey(kBackspace)), "text:hllo!");
    // Shift with the arrows selects; a typed character replaces the selection.
    Dispatch(EditKey(kRight, kShift));
    Dispatch(EditKey(kRight, kShift));
    EXPECT_EQ(Dispatch(Key('E')), "text:hEo!");
    // Shift+Home selects back to the start; copy puts it on the copy buffer and changes nothing.
    Dispatch(EditKey(kHome, kShift));
    EXPECT_EQ(Dispatch(EditKey('c', kControl)), "");
    EXPECT_EQ(GetClipboardText(), "hE");
    // Left without Shift goes to the selection's start; End then Shift+Left twice and cut.
    Dispatch(EditKey(kLeft));
    EXPECT_EQ(Dispatch(Key('>')), "text:>hEo!");
    Dispatch(EditKey(kEnd));
    Dispatch(EditKey(kLeft, kShift));
    Dispatch(EditKey(kLeft, kShift));
    EXPECT_EQ(Dispatch(EditKey('x', kCommand)), "text:>hE");
    EXPECT_EQ(GetClipboardText(), "o!");
    // Paste at the start (Up goes there); line breaks and tabs from the buffer are left out.
    Dispatch(EditKey(kUp));
    SetClipboardText("a\tb\nc");
    EXPECT_EQ(Dispatch(EditKey('v', kControl)), "text:abc>hE");
    // Select all, then Backspace over the selection empties the field; Down and Delete at the end do nothing.
    EXPECT_EQ(Dispatch(EditKey('a', kControl)), "");
    Dispatch(EditKey(kDown));
    EXPECT_EQ(Dispatch(EditKey(kDelete)), "");
    Dispatch(EditKey('a', kControl));
    EXPECT_EQ(Dispatch(EditKey(kBackspace)), "text:");
    // Pasting over an empty field, then select all and paste replaces everything.
    SetClipboardText("kavra");
    EXPECT_EQ(Dispatch(EditKey('v', kCommand)), "text:kavra");
    Dispatch(EditKey('a', kCommand));
    SetClipboardText("player");
    EXPECT_EQ(Dispatch(EditKey('v', kControl)), "text:player");
    // Shortcut characters are not typed; the drawn selection needs no error.
    EXPECT_EQ(Dispatch(EditKey('q', kControl, 'q')), "");
    Dispatch(EditKey(kLeft, kShift));
    Repaint();
    SetClipboardText("");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, GUILayoutInsideWindowsFillsTheClientAreaWithItsStretchingAndOptions)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("windowlayout");
    const std::string seen = Repaint();
    struct Size
    {
        float w, h;
    } inside, wide, left, fit;
    ASSERT_EQ(std::sscanf(seen.c_str(), "sizes:%f,%f:%f,%f:%f,%f:%f,%f", &inside.w, &inside.h, &wide.w, &wide.h,
                          &left.w, &left.h, &fit.w, &fit.h),
              8)
        << seen;
    const size_t at = seen.find("rects:");
    ASSERT_NE(at, std::string::npos) << seen;
    float r[5][4];
    ASSERT_EQ(std::sscanf(seen.c_str() + at, "rects:%f,%f,%f,%f:%f,%f,%f,%f:%f,%f,%f,%f:%f,%f,%f,%f:%f,%f,%f,%f",
                          &r[0][0], &r[0][1], &r[0][2], &r[0][3], &r[1][0], &r[1][1], &r[1][2], &r[1][3], &r[2][0],
                          &r[2][1], &r[2][2], &r[2][3], &r[3][0], &r[3][1], &r[3][2], &r[3][3], &r[4][0], &r[4][1],
                          &r[4][2], &r[4][3]),
              20)
        << seen;
    // The game skin: window padding 8 at the sides, 20 at the top (under the title), 8 at the bottom;
    // button and text field margins 4, label margin 0. The window is 200 wide: the label and the
    // button stretch over the 184 between the paddings.
    const float wideTop = 20 + inside.h + 4;
    // The row keeps its buttons' margins: 4 below the button above, 4 between its entries. Its 184
    // less those margins hold L, the flexible space and R (40 wide); L and the space share the rest.
    const float rowTop = wideTop + wide.h + 4 + 4;
    const float share = (184 - 4 - 4 - left.w - 40) / 2;
    // Below the row (its buttons' bottom margin), 10 of space, then the field's margin.
    const float fieldTop = rowTop + 30 + 4 + 10 + 4;
    const float expected[5][4] = {
        {8, 20, 184, inside.h},
        {8, wideTop, 184, wide.h},
        {8, rowTop, left.w + share, left.h},
        {8 + left.w + share + 4 + share + 4, rowTop, 40, 30},
        // At least 500 wide: past the window's edge.
        {8, fieldTop, 500, r[4][3]},
    };
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(expected[i][k], r[i][k]) << "rect " << i << " value " << k << " of " << seen;
    EXPECT_FLOAT_EQ(192.0f, r[3][0] + r[3][2]);
    // The GUILayout window takes the size its one button needs: paddings and the button.
    const std::string fitted = "fitted:400,10," + std::to_string((int)(8 + fit.w + 8)) + "," +
                               std::to_string((int)(20 + fit.h + 8));
    EXPECT_NE(seen.find(fitted + ":400,10,"), std::string::npos) << seen << " wanted " << fitted;

    // Clicks in screen coordinates reach the stretched and placed controls through the window.
    EXPECT_NE(Click(100 + 8 + 184 - 2, 100 + wideTop + 1).find("Wide clicked"), std::string::npos);
    EXPECT_NE(Click(100 + 8 + left.w + share - 2, 100 + rowTop + 1).find("L clicked"), std::string::npos);
    EXPECT_NE(Click(100 + 192 - 1, 100 + rowTop + 29).find("R clicked"), std::string::npos);
    EXPECT_EQ(Click(100 + 192 - 41, 100 + rowTop + 1).find("clicked"), std::string::npos);
    EXPECT_NE(Click(400 + 8 + 1, 10 + 20 + 1).find("Fit clicked"), std::string::npos);
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScripts, TheTextFieldTakesTheEventsAScriptSendsItInPlaceOfTheCurrentOne)
{
    LogCapture log(LogCapture::kQuietConsole);
    SetClipboardText("");
    SetStaticString("GUIControls", "text", "kavra");
    Controls("scriptedits");
    std::string seen;
    for (int i = 0; i < 17; ++i)
        seen += Repaint() + ";";
    // A click focuses the field; End, a character, two shift-lefts select "a!", which is copied and
    // then cut; after Home and one right, the cut text is pasted; select all and Delete empty the
    // field, a paste fills it, Backspace takes the pasted text's last character; other shortcuts are
    // not the field's.
    EXPECT_EQ(seen, "down 0=kavra|;up 0=kavra|;key End=kavra|;char !=kavra!|;key LeftArrow=kavra!|;"
                    "key LeftArrow=kavra!|;key C=kavra!|a!;key X=kavr|a!;key Home=kavr|a!;key RightArrow=kavr|a!;"
                    "key V=ka!avr|a!;key A=ka!avr|a!;key Delete=|a!;key V=a!|a!;key Backspace=a|a!;"
                    "key Z=a|a! unused;;");
    SetClipboardText("");
    EXPECT_EQ(Problems(log), 0) << log.Text();
}

TEST_F(GUIControlScriptsWithFont, GUILayoutInAWindowPlacesWrappedTextAndWhatFollowsInsideTheClientArea)
{
    LogCapture log(LogCapture::kQuietConsole);
    Controls("windowlabelbox");
    const std::string seen = Repaint();
    float labelHeight = 0, boxHeight = 0;
    ASSERT_EQ(std::sscanf(seen.c_str(), "heights:%f:%f", &labelHeight, &boxHeight), 2) << seen;
    // The text takes more than one line at the client width but far less than a line a word.
    EXPECT_GE(labelHeight, 2 * 18.0f + 6) << seen;
    EXPECT_LT(labelHeight, 4 * 18.0f + 6) << seen;
    const size_t at = seen.find("rects:");
    ASSERT_NE(at, std::string::npos) << seen;
    float r[2][4];
    ASSERT_EQ(std::sscanf(seen.c_str() + at, "rects:%f,%f,%f,%f:%f,%f,%f,%f", &r[0][0], &r[0][1], &r[0][2], &r[0][3],
                          &r[1][0], &r[1][1], &r[1][2], &r[1][3]),
              8)
        << seen;
    // From the client origin: the window's paddings (8 at the sides, 20 under the title), the label
    // wrapped at the client width, the box's margin of 4 below it.
    const float expected[2][4] = {{8, 20, 184, labelHeight}, {8, 20 + labelHeight + 4, 184, boxHeight}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(expected[i][k], r[i][k]) << "rect " << i << " value " << k << " of " << seen;
    // Inside the 200 x 150 client area, above its bottom padding.
    EXPECT_LE(r[1][1] + r[1][3], 150.0f - 8) << seen;
    // The window that takes its contents' size keeps its width and takes the wrapped label's height
    // with its paddings.
    float fitted[4];
    const size_t fittedAt = seen.find("fitted:");
    ASSERT_NE(fittedAt, std::string::npos) << seen;
    ASSERT_EQ(
        std::sscanf(seen.c_str() + fittedAt, "fitted:%f,%f,%f,%f", &fitted[0], &fitted[1], &fitted[2], &fitted[3]), 4)
        << seen;
    EXPECT_FLOAT_EQ(200.0f, fitted[2]) << seen;
    EXPECT_FLOAT_EQ(20 + labelHeight + 8, fitted[3]) << seen;
    EXPECT_EQ(Problems(log), 0) << log.Text();
}
