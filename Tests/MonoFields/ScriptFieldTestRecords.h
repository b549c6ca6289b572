#pragma once
// Records of the GUI classes (RectOffset, GUIStyle) stored as the GUI will store them, for the
// script-field tests and the fuzz target while the GUI's own records do not exist; and the record
// bindings that put them (with the engine's curves and gradients) behind the managed classes.
#include <cstdint>
#include <string>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Objects/PPtr.h"

struct TestRectOffset
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};

struct TestTextureReference : PPtr<Object>
{
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
};
struct TestFontReference : PPtr<Object>
{
    static const char* GetTypeString() { return "PPtr<Font>"; }
};

struct TestStyleState
{
    TestTextureReference background;
    ColorRGBAf textColor{0, 0, 0, 1};
    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(textColor, "m_TextColor");
    }
};

struct TestGUIStyle
{
    std::string name;
    TestStyleState states[8];
    TestRectOffset border, margin, padding, overflow;
    TestFontReference font;
    int32_t fontSize = 0, fontStyle = 0, alignment = 0;
    bool wordWrap = false, richText = true;
    int32_t textClipping = 0, imagePosition = 0;
    Vector2f contentOffset{0, 0};
    float fixedWidth = 0, fixedHeight = 0;
    bool stretchWidth = true, stretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStates[8] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
                                               "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(states[i], kStates[i]);
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(margin, "m_Margin");
        transfer.Transfer(padding, "m_Padding");
        transfer.Transfer(overflow, "m_Overflow");
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(textClipping, "m_TextClipping");
        transfer.Transfer(imagePosition, "m_ImagePosition");
        transfer.Transfer(contentOffset, "m_ContentOffset");
        transfer.Transfer(fixedWidth, "m_FixedWidth");
        transfer.Transfer(fixedHeight, "m_FixedHeight");
        transfer.Transfer(stretchWidth, "m_StretchWidth");
        transfer.Transfer(stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};

// The bindings of the four record classes for the program: the engine's curves and gradients, and
// RectOffset and GUIStyle with the records above. Managed objects the walk makes get records of
// their own (while attaching is on), released by RemoveTestRecordBindings or ReleaseTestRecords
// (only when no managed object can use them any more).
void InstallTestRecordBindings();
void RemoveTestRecordBindings();
void ReleaseTestRecords();
void SetTestRecordAttach(bool enabled);
