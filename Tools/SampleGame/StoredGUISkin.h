#pragma once
// A GUI skin as a script asset stores it: the behaviour's engine fields, then the fields of the
// managed GUISkin class (its font, the six styles of the built-in controls and the custom styles).
// The custom styles' field name can be set to the old "customStyles" for stores of older data.
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Tools/SerializedFileWriter/StoredScriptBehaviour.h"

struct StoredGUISkin
{
    // A script field referencing a font ("PPtr<$Font>").
    struct FontReference
    {
        int32_t instanceID = 0;
        int32_t GetInstanceID() const { return instanceID; }
        void SetInstanceID(int32_t id) { instanceID = id; }
        static const char* GetTypeString() { return "PPtr<$Font>"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferPPtr(*this);
        }
    };

    enum
    {
        kBox = 0, kButton, kToggle, kLabel, kTextField, kWindow, kStyleCount
    };

    // Script fields carry meta flag 0x800.
    static constexpr uint32_t kScriptField = 0x800;

    StoredBehaviourPart behaviour;
    FontReference font;
    GUIStyle styles[kStyleCount];
    std::vector<GUIStyle> customStyles;
    std::string customStylesName = "m_CustomStyles";

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        static const char* const kNames[kStyleCount] = {"m_box",   "m_button",    "m_toggle",
                                                        "m_label", "m_textField", "m_window"};
        behaviour.Transfer(transfer);
        transfer.Transfer(font, "m_Font", kScriptField);
        for (int i = 0; i < kStyleCount; ++i)
            transfer.Transfer(styles[i], kNames[i], kScriptField);
        transfer.Transfer(customStyles, customStylesName.c_str(), kScriptField);
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The game skin of the built-in resources: box, button, toggle, label, text field and window on the
// "GameSkin/..." textures. textureInstanceID maps a texture row's name ("GameSkin/box.png") to the
// instance ID the writer knows it by.
StoredGUISkin MakeGameSkin(int32_t (*textureInstanceID)(void* context, const char* rowName), void* context);
