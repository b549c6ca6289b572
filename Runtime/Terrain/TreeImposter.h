#pragma once
// Far trees are quads textured with a picture of their prototype seen from the camera's current
// direction. One render texture holds one such picture per prototype side by side; a hidden
// orthographic camera paints them again only when the viewing camera has turned.
#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Camera;
class RenderTexture;

class TreeImposter
{
public:
    explicit TreeImposter(TreeInstanceDatabase& database);
    ~TreeImposter();
    TreeImposter(const TreeImposter&) = delete;
    TreeImposter& operator=(const TreeImposter&) = delete;

    // Repaints every prototype's picture when the camera's pitch or yaw moved by 0.1 degree or
    // more since the last repaint (or the texture lost its surfaces).
    void UpdateForCamera(Camera& camera);
    // View-angle factors from the last repaint's pitch: squash = 1 - cos(pitch), fade rises from
    // 0.1 below 40 degrees to 1 at 90.
    void GetBillboardFade(float& squash, float& fade) const;

    bool IsAvailable() const { return m_Available; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetRectangles() const { return m_Rectangles; }
    // The imposter camera's camera-to-world matrix at the last repaint.
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    float GetLastPitch() const { return m_LastPitch; }
    float GetLastYaw() const { return m_LastYaw; }
    int32_t GetRepaintCount() const { return m_RepaintCount; }

    static constexpr int32_t kCellHeight = 256;
    static constexpr int32_t kMaxWidth = 2048;
    // The texture width for the records' aspects: the nearer power of two of the summed cell
    // widths (ties up), at most maxWidth.
    static int32_t ComputeTextureWidth(const std::vector<float>& aspects, int32_t maxWidth = kMaxWidth);
    // One rectangle per aspect, inset by a texel on both sides.
    static std::vector<Rectf> ComputeRectangles(const std::vector<float>& aspects, int32_t width);
    static void ComputeBillboardFade(float pitch, float& squash, float& fade);

private:
    void RenderImposter(const Rectf& rectangle, const TreeInstanceDatabase::Prototype& record);

    TreeInstanceDatabase* m_Database;
    std::vector<Rectf> m_Rectangles;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Texture = nullptr;
    bool m_Available = false;
    float m_LastPitch;
    float m_LastYaw;
    int32_t m_CellHeight = kCellHeight;
    int32_t m_MaxWidth = kMaxWidth;
    Matrix4x4f m_CameraMatrix;
    int32_t m_RepaintCount = 0;
};
