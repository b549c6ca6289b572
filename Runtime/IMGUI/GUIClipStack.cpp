/*
 * Converts mouse positions and drawing from the absolute space of a GUI pass into the local space
 * of its innermost clip. BeginOnGUI records the absolute mouse position and pushes one huge outer
 * clip. Push, Pop and SetMatrix then change the stack or the matrix and finish in Apply, which
 * works out the event's local position again from the recorded one, so nesting adds no drift. On
 * repaints Apply also loads the viewport, projection and clip matrix into the device. EndOnGUI
 * gives the event its absolute position back, so the two calls have to enclose a pass.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The built-in matrix the GUI shaders read as "_GUIClipTextureMatrix".
int GUIClipTextureMatrixSlot()
{
    // Looked up once and kept. A failed lookup leaves -1, so the next call tries again.
    static int s_Slot = -1;
    if (s_Slot < 0)
    {
        InitializeBuiltinShaderParamNames();
        int number = -1;
        if (IsBuiltinMatrixParam("_GUIClipTextureMatrix", number))
            s_Slot = number;
    }
    return s_Slot;
}

// By instance ID: a texture destroyed behind the GUI's back is made again.
int32_t s_ClipTexture = 0;

float Nearest(float v)
{
    // Halves go up whatever the sign: 2.5 gives 3 and -2.5 gives -2. Positions on both sides of
    // the origin therefore snap the same way.
    return std::floor(v + 0.5f);
}

// The border texels are clear, the 14 x 14 interior opaque.
void FillClipTexel(Texture2D&, uint8_t* texel, int x, int y, int width, int height)
{
    const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    *texel = border ? 0 : 255;
}
} // namespace

Vector2f GUIMatrixMultiplyPoint(const Matrix4x4f& m, const Vector2f& p)
{
    // Without perspective the bottom row is 0, 0, 0, 1, so w is 1 and the divide changes nothing.
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    const float inv = 1.0f / w;
    return Vector2f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) * inv,
                    (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) * inv);
}

GUIClipStack::GUIClipStack()
    : m_AbsoluteMousePosition(0.0f, 0.0f), m_LastAbsoluteMousePosition(0.0f, 0.0f), m_VisibleRect(0, 0, 0, 0),
      m_Enabled(0)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
}

// The clip must be the last entry of the stack, because Clip() reads m_Clips.back() and not this
// argument. The results come from the recorded absolute positions, so applying twice gives the
// same event.
void GUIClipStack::Apply(InputEvent& event, const GUIClip& clip)
{
    event.mousePosition = Clip(m_AbsoluteMousePosition);
    // The hit test takes off the matrix but not the scroll offset, since physicalRect is in
    // absolute pre-matrix space.
    const Vector2f local = GUIMatrixMultiplyPoint(m_InverseMatrix, m_AbsoluteMousePosition);
    m_Enabled = clip.physicalRect.Contains(local.x, local.y) ? 1 : 0;
    // A scroll event's delta is the scroll amount, not a movement.
    if (event.type != kScrollWheel)
        event.delta = event.mousePosition - Clip(m_LastAbsoluteMousePosition);
    // The visible corner in local coordinates is minus the scroll offset: with a scroll of -30, a
    // clip 50 wide shows local x 30 to 80.
    m_VisibleRect = Rectf(-clip.scrollOffset.x, -clip.scrollOffset.y, clip.physicalRect.width, clip.physicalRect.height);
    if (event.type != kRepaint)
        return;

    const Rectf& r = clip.physicalRect;
    // The clip's corner in render-target pixels, snapped to whole ones.
    const Vector2f p(Nearest(r.x - clip.renderOffset.x), Nearest(r.y - clip.renderOffset.y));
    const float wPx = Nearest(std::max(r.width, 0.0f));
    const float hPx = Nearest(std::max(r.height, 0.0f));
    float targetWidth, targetHeight;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        targetWidth = (float)active->GetWidth();
        targetHeight = (float)active->GetHeight();
    }
    else
    {
        targetWidth = (float)GetScreenManager().GetWidth();
        targetHeight = (float)GetScreenManager().GetHeight();
    }
    // An empty target leaves nothing to draw into; keep the scale finite.
    const Vector3f s(targetWidth > 0.0f ? wPx / targetWidth : 0.0f, targetHeight > 0.0f ? hPx / targetHeight : 0.0f,
                     1.0f);
    const Vector2f mp = GUIMatrixMultiplyPoint(m_Matrix, p);
    Matrix4x4f translateScale;
    translateScale.SetScale(s);
    translateScale.SetPosition(Vector3f(mp.x * s.x, mp.y * s.y, 0.0f));

    GfxDevice& device = GetGfxDevice();
    // The viewport spans the whole target, not the clip: the projection alone places the content.
    device.SetViewport(0, 0, (int32_t)targetWidth, (int32_t)targetHeight);
    const Vector2f scrolled = GUIMatrixMultiplyPoint(m_Matrix, Vector2f(-clip.scrollOffset.x, -clip.scrollOffset.y));
    const Vector2f o(scrolled.x * s.x, scrolled.y * s.y);
    Matrix4x4f ortho;
    // Bottom and top are swapped so that y grows downwards. Traced in x with the identity matrix,
    // no scroll, a target 800 wide and a clip 200 wide at pixel 100: s.x is 0.25, local 50 becomes
    // 50 * 0.25 + 100 * 0.25 = 37.5, and 37.5 of 200 is the same fraction as pixel 150 of 800,
    // which is 100 + 50.
    ortho.SetOrtho(o.x, o.x + Nearest(r.width), o.y + Nearest(r.height), o.y, -1.0f, 100.0f);
    Matrix4x4f orthoTimesT, projection;
    MultiplyMatrices4x4(ortho, translateScale, orthoTimesT);
    // A vertex goes through the GUI matrix first, then translateScale, then ortho. The whole
    // mapping sits in the projection, which is why the view matrix is identity.
    MultiplyMatrices4x4(orthoTimesT, m_Matrix, projection);
    ApplyHalfTexelOffset(projection, false);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    SetGUIClipRect(m_VisibleRect);
}

void GUIClipStack::BeginOnGUI(InputEvent& event)
{
    // Read before Apply replaces the event's position with a local one. The previous position is
    // rebuilt from the delta so that Apply can send both ends through the same transform.
    m_AbsoluteMousePosition = event.mousePosition;
    m_LastAbsoluteMousePosition = event.mousePosition - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Clips.clear();
    GUIClip top;
    // Corner and scroll offset cancel, so local coordinates in the outer clip equal absolute ones:
    // a child pushed at x 20 lands at 20 - 10000 + 10000 = 20.
    top.physicalRect = top.screenRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    top.scrollOffset = Vector2f(10000.0f, 10000.0f);
    top.globalScrollOffset = Vector2f(0.0f, 0.0f);
    top.renderOffset = Vector2f(0.0f, 0.0f);
    m_Clips.push_back(top);
    Apply(event, m_Clips.back());
}

void GUIClipStack::EndOnGUI(InputEvent& event)
{
    // Pop never removes the outer clip, so a balanced pass arrives here with exactly one entry.
    if (m_Clips.size() != 1 && event.type != kIgnore && event.type != kUsed)
    {
        if (m_Clips.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Removes a single entry. Any that an unbalanced pass leaves behind are dropped by the next
    // BeginOnGUI.
    if (!m_Clips.empty())
        m_Clips.pop_back();
    event.mousePosition = m_AbsoluteMousePosition;
    event.delta = m_AbsoluteMousePosition - m_LastAbsoluteMousePosition;
}

void GUIClipStack::Push(InputEvent& event, const Rectf& r, Vector2f scroll, const Vector2f& renderOffset,
                        bool resetOffset)
{
    if (m_Clips.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClip& parent = m_Clips.back();
    const Rectf& pr = parent.physicalRect;
    // The rectangle arrives in the parent's local coordinates; adding the parent's corner and
    // scroll offset makes it absolute.
    float x1 = r.x + pr.x + parent.scrollOffset.x;
    float y1 = r.y + pr.y + parent.scrollOffset.y;
    // Right and bottom are taken before the left and top cuts, so a cut shortens the clip instead
    // of moving it.
    float x2 = x1 + r.width;
    float y2 = y1 + r.height;
    // Cut at the parent's left or top edge: the scroll offset keeps local coordinates on their pixels.
    if (x1 < pr.x)
    {
        // With the parent at x 100 and x1 at 70, the scroll drops by 30 and the clip starts at
        // 100. Absolute x 100 then reads as local 30, as it would without the cut.
        scroll.x += x1 - pr.x;
        x1 = pr.x;
    }
    if (y1 < pr.y)
    {
        scroll.y += y1 - pr.y;
        y1 = pr.y;
    }
    // The outer max stops the size from going negative: a rectangle wholly outside the parent ends
    // up with no area.
    x2 = std::max(std::min(x2, pr.x + pr.width), x1);
    y2 = std::max(std::min(y2, pr.y + pr.height), y1);

    // The entry is finished before push_back, because parent and pr point into the vector and
    // dangle once it reallocates.
    GUIClip clip;
    clip.physicalRect = Rectf(x1, y1, x2 - x1, y2 - y1);
    clip.screenRect = r;
    clip.scrollOffset = scroll;
    clip.globalScrollOffset = parent.globalScrollOffset + scroll;
    // x1 + scroll.x is the absolute position of local 0. A reset offset thus puts local 0 at
    // target pixel -renderOffset, wherever the clip lies on the screen.
    clip.renderOffset = resetOffset ? Vector2f(x1 + scroll.x + renderOffset.x, y1 + scroll.y + renderOffset.y)
                                    : parent.renderOffset + renderOffset;
    m_Clips.push_back(clip);
    Apply(event, m_Clips.back());
}

void GUIClipStack::Pop(InputEvent& event)
{
    // The outer clip belongs to BeginOnGUI and EndOnGUI, so the last entry stays.
    if (m_Clips.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Clips.pop_back();
    Apply(event, m_Clips.back());
}

void GUIClipStack::Reapply(InputEvent& event)
{
    if (!m_Clips.empty())
        Apply(event, m_Clips.back());
}

void GUIClipStack::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverted into a local first, so a failure leaves the two members a matching pair.
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertFull(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                    "by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Clips.empty())
        Apply(event, m_Clips.back());
}

Vector2f GUIClipStack::Unclip(const Vector2f& point) const
{
    if (m_Clips.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& clip = m_Clips.back();
    // The matrix comes first and the clip's offset second. With the identity matrix this undoes
    // Clip exactly, apart from float rounding.
    const Vector2f p = GUIMatrixMultiplyPoint(m_Matrix, point);
    return Vector2f(p.x + clip.physicalRect.x + clip.scrollOffset.x, p.y + clip.physicalRect.y + clip.scrollOffset.y);
}

Vector2f GUIClipStack::Clip(const Vector2f& point) const
{
    if (m_Clips.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& clip = m_Clips.back();
    const Vector2f p = GUIMatrixMultiplyPoint(m_InverseMatrix, point);
    return Vector2f(p.x - clip.physicalRect.x - clip.scrollOffset.x, p.y - clip.physicalRect.y - clip.scrollOffset.y);
}

Rectf GUIClipStack::Unclip(const Rectf& rect) const
{
    if (m_Clips.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClip& clip = m_Clips.back();
    // Unlike the point overload this only shifts: the GUI matrix is not applied and the size
    // stays.
    return Rectf(rect.x + clip.scrollOffset.x + clip.physicalRect.x, rect.y + clip.scrollOffset.y + clip.physicalRect.y,
                 rect.width, rect.height);
}

Rectf GUIClipStack::Clip(const Rectf& rect) const
{
    if (m_Clips.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClip& clip = m_Clips.back();
    return Rectf(rect.x - clip.globalScrollOffset.x - clip.physicalRect.x,
                 rect.y - clip.globalScrollOffset.y - clip.physicalRect.y, rect.width, rect.height);
}

Rectf GUIClipStack::GetTopRect() const
{
    return m_Clips.empty() ? Rectf(0, 0, 0, 0) : m_Clips.back().screenRect;
}

Rectf GUIClipStack::GetTopmostRect() const
{
    return m_Clips.empty() ? Rectf(0, 0, 0, 0) : m_Clips.back().physicalRect;
}

Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f m;
    m.SetIdentity();
    // A rectangle without area clips everything: an infinite scale would make inf - inf (NaN) of the
    // offset, so every point is sent to coordinate 0 instead, on the clip texture's transparent border.
    const bool empty = !(rect.width > 0.0f) || !(rect.height > 0.0f);
    // 0.875 is 14/16, the opaque interior, and 0.0625 is 1/16, the border texel before it. For x
    // 100 and width 200 the scale is 0.004375 and the offset -0.375, so 100 maps to 0.0625 and 300
    // to 0.9375. Because the tests above are negated, a NaN size counts as empty too.
    const float sx = empty ? 0.0f : 0.875f / rect.width;
    const float sy = empty ? 0.0f : 0.875f / rect.height;
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(0, 3) = empty ? 0.0f : 0.0625f - sx * rect.x;
    m.Get(1, 3) = empty ? 0.0f : 0.0625f - sy * rect.y;
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    // Apply passes the rectangle in local coordinates. Without a valid slot nothing is written.
    const int slot = GUIClipTextureMatrixSlot();
    if (slot >= 0 && slot < kBuiltinMatrixCount)
        GetGfxDevice().GetBuiltinParamValues().matrices[slot] = CalculateGUIClipTextureMatrix(rect);
}

void InitializeGUIClipTexture()
{
    // Tests for a live texture rather than a flag, so calling this after the texture was destroyed
    // builds and registers a new one.
    if (GetGUIClipTexture() != nullptr)
        return;
    Texture2D* texture = CreateGeneratedTexture2D(16, 16, kTexFormatAlpha8, &FillClipTexel, false);
    if (texture == nullptr)
        return;
    s_ClipTexture = texture->GetInstanceID();
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    const int32_t textureName = RegisterShaderPropertyName("_GUIClipTexture");
    if (ShaderLang::TexEnv* slot = ShaderLang::GetGlobalPropertySheet().SetTexture(textureName, texture))
    {
        slot->SetTexGen(3);
        // Ties the texture to the matrix that SetGUIClipRect writes.
        slot->SetMatrixName(RegisterShaderPropertyName("_GUIClipTextureMatrix"));
    }
}

Texture2D* GetGUIClipTexture()
{
    return PPtr<Texture2D>(s_ClipTexture).Get();
}
