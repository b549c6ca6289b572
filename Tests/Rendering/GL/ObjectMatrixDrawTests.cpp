// The object matrix on the OpenGL device (llvmpipe): the fixed-function model-view matrix becomes
// view x world, a non-uniformly scaled object has its normals renormalised (a uniformly scaled one
// rescaled), and a mirrored one flips the front face so that its culled side stays the back.
#include "Gfx/GL/GLTestSupport.h"

#include "Runtime/Rendering/RenderingHelpers.h"

namespace
{

// A quad covering the view, wound counter-clockwise as seen by the camera before any mirroring.
void DrawQuadInFrontOfCamera()
{
    GfxDeviceGL& device = TestGLDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateEnd();
}
} // namespace

TEST(ObjectMatrixDraw, TransformTypeSetsNormalHandlingFrontFaceAndModelView)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -1));
    device.SetViewMatrix(view);

    struct Case
    {
        int32_t transformType;
        float scaleX;
        bool normalize, rescale;
        bool mirrored;
    };
    const Case cases[] = {
        {0, 1, false, false, false}, {1, 2, false, true, false}, {2, 2, true, false, false},
        {5, -2, false, true, true},  {6, -2, true, false, true}, {0, 1, false, false, false},
    };
    // The unmirrored winding depends on whether the target is flipped; mirroring swaps it.
    ApplyObjectMatrix(Matrix4x4f().SetIdentity(), 0);
    GLint plainFace = 0;
    gGL.glGetIntegerv(GL_FRONT_FACE, &plainFace);
    const GLint mirroredFace = plainFace == GL_CCW ? GL_CW : GL_CCW;
    for (const Case& c : cases)
    {
        Matrix4x4f world;
        world.SetScale(Vector3f(c.scaleX, c.transformType == 2 || c.transformType == 6 ? 3.0f : 2.0f, 1));
        world.SetPosition(Vector3f(0.25f, 0, 0));
        ApplyObjectMatrix(world, c.transformType);
        EXPECT_EQ(c.normalize, gGL.glIsEnabled(GL_NORMALIZE) == GL_TRUE) << c.transformType;
        EXPECT_EQ(c.rescale, gGL.glIsEnabled(GL_RESCALE_NORMAL) == GL_TRUE) << c.transformType;
        GLint frontFace = 0;
        gGL.glGetIntegerv(GL_FRONT_FACE, &frontFace);
        EXPECT_EQ(c.mirrored ? mirroredFace : plainFace, frontFace) << c.transformType;
        float modelView[16];
        gGL.glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        Matrix4x4f expected = view;
        expected *= world;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected[i], modelView[i], 1e-5f) << c.transformType << " element " << i;
    }

    // One side culled: a quad mirrored on x with the mirroring bit looks like the plain quad (the
    // front face flipped with it); without the bit it shows its other side.
    device.SetViewMatrix(Matrix4x4f().SetIdentity());
    device.SetProjectionMatrix(Matrix4x4f().SetIdentity());
    gGL.glEnable(GL_CULL_FACE);
    auto centreAfterDrawing = [&](float scaleX, int32_t type) {
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        Matrix4x4f world;
        world.SetScale(Vector3f(scaleX, 1, 1));
        ApplyObjectMatrix(world, type);
        DrawQuadInFrontOfCamera();
        return ReadPixel(device.GetCurrentTargetWidth() / 2, device.GetCurrentTargetHeight() / 2).r;
    };
    for (GLenum culled : {GL_BACK, GL_FRONT})
    {
        gGL.glCullFace(culled);
        const int plain = centreAfterDrawing(1, 0);
        EXPECT_EQ(plain, centreAfterDrawing(-1, 5)) << culled;
        EXPECT_EQ(255 - plain, centreAfterDrawing(-1, 1)) << culled;
    }
    gGL.glDisable(GL_CULL_FACE);
    ApplyObjectMatrix(Matrix4x4f().SetIdentity(), 0);
    device.InvalidateState();
    ResetTestDeviceState();
}
