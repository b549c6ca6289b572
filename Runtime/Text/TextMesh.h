#pragma once
// The component that shows text in the scene: it lays its text out through the text mesh cache,
// copies the result into a mesh of its own placed in the game object's space (y up, scaled by the
// character size), and hands that mesh to the game object's mesh renderer, which draws it with its
// materials. The mesh is rebuilt when a setting changes, after a load and after a font's texture was
// rebuilt; never per frame.
#include <cstdint>
#include <string>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"

class GeneratedTextMesh;

class TextMesh : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(TextMesh, Component)
    KAVRA_DECLARE_SERIALIZE(TextMesh)

public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    // Destroys the component's mesh.
    ~TextMesh() override;

    // Registers the handler that connects a mesh renderer added later.
    static void InitializeClass();

    void Reset() override;
    void PostLoad(int32_t mode) override;

    // Lays the text out again and copies it into the mesh.
    void ApplyToMesh();
    // The component's mesh, made on first use (never saved, hidden).
    Mesh* GetMesh();
    // m_Font, else the built-in "Arial.ttf"; null only when neither exists.
    Font* GetFont() const;
    // Gives the game object's mesh renderer this component's mesh (active game objects only).
    void SetupMeshRenderer();

    // ApplyToMesh on every text mesh (a font's metrics or texture changed).
    static void ApplyToAllTextMeshes();

    // The placement of the layout's vertices in local space for an entry (anchor and alignment
    // shifts, character size and font scale, the y flip, the z offset).
    Matrix4x4f ComputeLayoutMatrix(const GeneratedTextMesh& entry) const;

    // ---- Settings. Each setter stores and rebuilds only when the value differs.
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment);
    int16_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int16_t anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size);
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int32_t style);
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color);
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText);

    // How many times the mesh was rebuilt (tests count regenerations with it).
    uint32_t GetApplyCount() const { return m_ApplyCount; }

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_RichText = true;
    // Held by instance ID: a mesh destroyed from elsewhere is made again, never used after it went.
    PPtr<Mesh> m_Mesh;
    uint32_t m_ApplyCount = 0;
};

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
