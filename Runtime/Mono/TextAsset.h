#pragma once
// An asset that carries a block of text or raw bytes ("m_Script") and a path it was made from
// ("m_PathName", kept but not interpreted). The base of every asset whose payload is a text: the
// script asset (MonoScript) and the shader classes, which reuse its storage and transfer and
// override what their text declares.
#include <cstddef>
#include <string>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"

class TextAsset : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    KAVRA_DECLARE_SERIALIZE(TextAsset)

public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~TextAsset() override;

    void PostLoad(int32_t mode) override {}

    // Stores the bytes. Unless binary, bytes that do not read as UTF-8 text (the runtime's test,
    // which stops at the first zero byte) are replaced by the text's bytes up to 0x7E. Always true.
    virtual bool SetScriptData(const char* data, size_t size, bool isBinary);
    // SetScriptData as text; derived assets override it to parse what they store.
    virtual bool SetScript(const std::string& text) { return SetScriptData(text.data(), text.size(), false); }
    // The name the text declares: empty for plain text; the class name for a script asset.
    virtual const std::string& GetDeclaredName() const;

    // The payload; it may hold zero bytes.
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

protected:
    // Stores the bytes as they are (derived overrides of SetScript use it).
    void AssignScript(const char* data, size_t size) { m_Script.assign(data, size); }
    // The text part's fields, without the named-object part (derived classes that store their
    // own layout leave it out).
    template<class TransferFunction>
    void TransferTextFields(TransferFunction& transfer);

    std::string m_Script;
    std::string m_PathName;
};

// In the header: derived assets (shaders) transfer this part first.
template<class TransferFunction>
void TextAsset::TransferTextFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_PathName, "m_PathName");
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings hold no references.
    if (transfer.IsRemapPPtrTransfer())
        return;
    TransferTextFields(transfer);
}

// Whether the bytes up to the first zero byte are valid UTF-8 that the runtime makes a managed
// string of (without the script runtime, the UTF-8 test alone).
bool IsScriptingConvertibleText(const char* data, size_t size);
