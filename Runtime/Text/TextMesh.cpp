#include "Runtime/Text/TextMesh.h"

#include <cmath>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/UTF16String.h"

KAVRA_IMPLEMENT_SERIALIZE(TextMesh)

namespace
{
void HandleDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

// Exactly a mesh renderer (renderers derived from it draw meshes of their own).
MeshRenderer* FindMeshRenderer(GameObject& gameObject)
{
    return dynamic_cast<MeshRenderer*>(gameObject.QueryComponentExactType(ClassID_MeshRenderer));
}

// A rebuilt font texture refreshes every text mesh; a text mesh refreshed inside that (its layout
// rebuilt the texture again) asks for one more pass instead of nesting.
int s_RefreshDepth = 0;
bool s_RefreshAgain = false;
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

TextMesh::~TextMesh()
{
    if (Object* mesh = Object::IDToPointerNoLoad(m_Mesh.GetInstanceID()))
        DeleteObjectInternal(mesh);
}

void TextMesh::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_TextMesh, kOnDidAddComponent, &HandleDidAddComponent, ClassID_Component);
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (!IsActive())
        return;
    SetupMeshRenderer();
    // Activation is no load: a text that was inactive when loaded keeps its empty mesh until a
    // setter or a later load regenerates it.
    if ((mode & kPostLoadActivation) == 0)
        ApplyToMesh();
}

Font* TextMesh::GetFont() const
{
    Object* object = m_Font.GetInstanceID() != 0 ? Object::IDToPointer(m_Font.GetInstanceID()) : nullptr;
    if (Font* font = dynamic_cast<Font*>(object))
        return font;
    return GetDefaultTextFont();
}

Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointerNoLoad(m_Mesh.GetInstanceID())))
        return mesh;
    Mesh* mesh = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->PostLoad(kPostLoadCreated);
    mesh->SetHideFlags(kHideAndDontSave);
    m_Mesh = PPtr<Mesh>(mesh);
    return mesh;
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !IsActive())
        return;
    if (MeshRenderer* renderer = FindMeshRenderer(*gameObject))
    {
        Mesh* mesh = GetMesh();
        if (mesh != nullptr && renderer->GetSharedMesh().GetInstanceID() != mesh->GetInstanceID())
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    }
}

Matrix4x4f TextMesh::ComputeLayoutMatrix(const GeneratedTextMesh& entry) const
{
    const float w = entry.textRect.width, h = entry.textRect.height;
    // Offsets of the anchor: 0, -w/2, -w across and 0, h/2, h down.
    Vector2f offset = entry.GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    // The layout shifted the lines for their alignment; the anchor alone places the block.
    if (entry.alignment == kCenter)
        offset.x += w / 2.0f;
    else if (entry.alignment == kRight)
        offset.x += w;
    const Font* font = GetFont();
    const float s = m_CharacterSize * (font != nullptr ? font->GetPixelScale() : 1.0f);
    Matrix4x4f m;
    m.SetTRS(Vector3f(s * offset.x, s * offset.y, m_OffsetZ), Quaternionf::identity(), Vector3f(s, -s, s));
    return m;
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    Font* font = GetFont();
    const UTF16String text(m_Text.c_str());
    GeneratedTextMesh* entry =
        GeneratedTextMeshCache::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing, m_RichText,
                                    false, m_Color, m_FontSize, m_FontStyle);
    ++m_ApplyCount;
    // The layout may have rebuilt the font texture, which refreshed every text mesh (this one too).
    mesh = GetMesh();
    if (entry == nullptr || mesh == nullptr)
        return;
    const Matrix4x4f m = ComputeLayoutMatrix(*entry);

    const size_t count = entry->vertices.size();
    std::vector<Vector3f> positions(count);
    std::vector<Vector2f> uv(count);
    std::vector<ColorRGBA32> colors(count);
    for (size_t i = 0; i < count; ++i)
    {
        const TextVertex& v = entry->vertices[i];
        positions[i] = m.MultiplyPoint3(Vector3f(v.x, v.y, v.z));
        uv[i] = Vector2f(v.u, v.v);
        // The mesh keeps its own byte order: it takes red first.
        colors[i] = entry->colorsSwizzled ? ColorRGBA32(v.color.b, v.color.g, v.color.r, v.color.a) : v.color;
    }

    mesh->Clear(false);
    if (count > 0 && count <= 65535)
    {
        mesh->SetVertices(positions.data(), (uint32_t)count);
        mesh->SetUv(0, uv.data(), (uint32_t)count);
        mesh->SetColors32(colors.data(), (uint32_t)count);
        const int subMeshes = entry->subMeshCount < 1 ? 1 : (entry->subMeshCount > kMaxTextMaterials ? kMaxTextMaterials : entry->subMeshCount);
        mesh->SetSubMeshCount((uint32_t)subMeshes);
        for (int k = 0; k < subMeshes; ++k)
            mesh->SetIndicesComplex16(entry->indices[k].data(), (uint32_t)entry->indices[k].size(), (uint32_t)k,
                                      kMeshTopologyTriangles);
    }
    // The bounds are the text rectangle placed like the vertices, not the glyph quads: the box a
    // text takes does not depend on the ink of its glyphs (spaces, descenders, empty text).
    const Rectf& r = entry->textRect;
    const AABB layoutBounds(Vector3f(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f),
                            Vector3f(std::fabs(r.width) * 0.5f, std::fabs(r.height) * 0.5f, 0.0f));
    AABB placed;
    TransformAABB(layoutBounds, m, placed);
    mesh->SetBounds(placed);

    if (GameObject* gameObject = GetGameObjectPtr())
        if (MeshRenderer* renderer = FindMeshRenderer(*gameObject))
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::ApplyToAllTextMeshes()
{
    if (s_RefreshDepth > 0)
    {
        s_RefreshAgain = true;
        return;
    }
    ++s_RefreshDepth;
    // Bounded: each further pass follows a rebuild, and rebuilds grow the texture up to its limit.
    for (int pass = 0; pass < 8; ++pass)
    {
        s_RefreshAgain = false;
        dynamic_array<Object*> meshes(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_TextMesh, &meshes, false);
        std::vector<int32_t> ids;
        for (Object* object : meshes)
            ids.push_back(object->GetInstanceID());
        for (int32_t id : ids)
            if (TextMesh* textMesh = dynamic_cast<TextMesh*>(Object::IDToPointerNoLoad(id)))
                textMesh->ApplyToMesh();
        if (!s_RefreshAgain)
            break;
    }
    --s_RefreshDepth;
}

void TextMesh::SetText(const std::string& text)
{
    if (text.size() == m_Text.size() && text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

#define KAVRA_TEXT_MESH_SETTER(NAME, TYPE, FIELD) \
    void TextMesh::NAME(TYPE value) \
    { \
        if (FIELD == value) \
            return; \
        FIELD = value; \
        ApplyToMesh(); \
    }

KAVRA_TEXT_MESH_SETTER(SetOffsetZ, float, m_OffsetZ)
KAVRA_TEXT_MESH_SETTER(SetAlignment, int16_t, m_Alignment)
KAVRA_TEXT_MESH_SETTER(SetAnchor, int16_t, m_Anchor)
KAVRA_TEXT_MESH_SETTER(SetCharacterSize, float, m_CharacterSize)
KAVRA_TEXT_MESH_SETTER(SetLineSpacing, float, m_LineSpacing)
KAVRA_TEXT_MESH_SETTER(SetTabSize, float, m_TabSize)
KAVRA_TEXT_MESH_SETTER(SetFontSize, int32_t, m_FontSize)
KAVRA_TEXT_MESH_SETTER(SetFontStyle, int32_t, m_FontStyle)
KAVRA_TEXT_MESH_SETTER(SetColor, ColorRGBA32, m_Color)
KAVRA_TEXT_MESH_SETTER(SetRichText, bool, m_RichText)

#undef KAVRA_TEXT_MESH_SETTER
