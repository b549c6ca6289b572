#pragma once
// The nested clips of a running GUI pass and the GUI matrix. Every change re-expresses the event's
// mouse position in the innermost clip's local space; on repaint events it also loads the device
// projection that puts local coordinates on the right pixels, while clipping itself is done by a
// 16 x 16 alpha texture the GUI shaders sample through "_GUIClipTextureMatrix".
#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

struct InputEvent;
class Texture2D;

struct GUIClip
{
    Rectf physicalRect;          // absolute (pre-matrix) visible rectangle, cut to the parent
    Rectf screenRect;            // as pushed, in the parent's local coordinates
    Vector2f scrollOffset;       // corrected when the rectangle was cut at the parent's left or top
    Vector2f globalScrollOffset; // parent's plus this clip's
    Vector2f renderOffset;       // absolute coordinates minus render-target pixels
};

class GUIClipStack
{
public:
    GUIClipStack();

    void BeginOnGUI(InputEvent& event);
    void EndOnGUI(InputEvent& event);
    void Push(InputEvent& event, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);
    void Reapply(InputEvent& event);
    // Empties the stack without checks (a script pass that ended by an exception).
    void Clear() { m_Clips.clear(); }

    // Refuses (logs, changes nothing) a matrix without an inverse.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }

    Vector2f Unclip(const Vector2f& point) const;
    Vector2f Clip(const Vector2f& point) const;
    Rectf Unclip(const Rectf& rect) const;
    Rectf Clip(const Rectf& rect) const;
    Rectf GetTopRect() const;
    Rectf GetTopmostRect() const;

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool GetEnabled() const { return m_Enabled != 0; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    const std::vector<GUIClip>& GetClips() const { return m_Clips; }

private:
    void Apply(InputEvent& event, const GUIClip& clip);

    std::vector<GUIClip> m_Clips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_LastAbsoluteMousePosition;
    Rectf m_VisibleRect;
    int32_t m_Enabled;
};

// Loads the clip texture matrix that maps the rectangle onto the clip texture's opaque interior.
void SetGUIClipRect(const Rectf& rect);
// The matrix SetGUIClipRect loads for a rectangle.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);
// Makes the clip texture and registers it as the global "_GUIClipTexture" (once).
void InitializeGUIClipTexture();
// Null until InitializeGUIClipTexture ran.
Texture2D* GetGUIClipTexture();
// A point through a matrix with z = 0 and the perspective divide; a divisor of magnitude 1e-7 or
// less gives 0.
Vector2f GUIMatrixMultiplyPoint(const Matrix4x4f& matrix, const Vector2f& point);
