/*
 * Sends matrices, lights, materials, fog, winding and wireframe through the device and checks what
 * arrived, by asking GL for its state or by drawing a quad and reading a pixel. The device also
 * keeps its own record, such as built-in shader parameters and a state cache, and the tests
 * compare that with the values they set. GL keeps an error until it is fetched, so several tests
 * end by checking that none is pending. Error reporting and draw counting come last.
 */
#include "Gfx/GL/GLTestSupport.h"

namespace
{
const float kNone[4] = {0, 0, 0, 0};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Get takes row and column. The offsets go into the last column, as GL expects for column
    // vectors.
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

void ExpectMatrixNear(const float* actual, const Matrix4x4f& expected, const char* what)
{
    // Elements are compared in memory order, which relies on GetPtr giving the same column-major
    // layout that GL returns.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected.GetPtr()[i], 1e-5f) << what << " element " << i;
}

void ExpectNoGLError()
{
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}
} // namespace

TEST(GLDeviceState, MatricesReachGL)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    Matrix4x4f projection, view = Translation(0, 0, -5), world = Translation(1, 2, 3);
    projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 100.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);

    float gl[16];
    gGL.glGetFloatv(GL_PROJECTION_MATRIX, gl);
    ExpectMatrixNear(gl, projection, "projection");
    Matrix4x4f worldView, viewProjection;
    // The translations add up to (1, 2, 3 - 5) = (1, 2, -2) in the expected model-view matrix.
    MultiplyMatrices4x4(view, world, worldView);
    gGL.glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    ExpectMatrixNear(gl, worldView, "model-view");
    Matrix4x4f fromDevice;
    device.GetWorldViewMatrix(fromDevice);
    ExpectMatrixNear(fromDevice.GetPtr(), worldView, "GetWorldViewMatrix");
    MultiplyMatrices4x4(projection, view, viewProjection);
    ExpectMatrixNear(device.GetViewProjectionMatrix().GetPtr(), viewProjection, "view-projection");
    ExpectMatrixNear(device.GetBuiltinParamValues().matrices[kBuiltinMatrixView].GetPtr(), view, "built-in view");
    // GL's matrix calls act on the selected mode, so setting the projection must not leave
    // GL_PROJECTION selected for code that follows.
    GLint mode = 0;
    gGL.glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // A new view resets the world matrix.
    device.SetViewMatrix(Translation(0, 1, 0));
    gGL.glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    ExpectMatrixNear(gl, Translation(0, 1, 0), "view alone");
    ExpectMatrixNear(device.GetWorldMatrix().GetPtr(), Translation(0, 0, 0), "world after a new view");

    // The matrices place geometry: a quad moved right by the world matrix covers only the right half.
    ResetTestDeviceState();
    device.Clear(kGfxClearColor, kRed, 1.0f, 0);
    // Clip space is 2 wide, so a shift by 1 is half the target. The quad spans x from 0 to 2, and
    // the visible part from 0 to 1 falls on columns 320 to 639.
    device.SetWorldMatrix(Translation(1, 0, 0));
    DrawClipSpaceQuad(0.0f, ColorRGBAf(0, 1, 0, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(100, 240), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(500, 240), 0, 255, 0, 255));
    ExpectNoGLError();
}

TEST(GLDeviceState, LightsReachGLWithValidSpotAngles)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    struct Case
    {
        float angle;
        float cutoff;
        float exponent; // checked only for spots
    };
    // 0 and negative angles are no spots; angles above 180 clamp to it (GL rejects cutoffs above 90).
    const Case cases[] = {{60.0f, 30.0f, 12.0f}, {-1.0f, 180.0f, 0}, {0.0f, 180.0f, 0}, {250.0f, 90.0f, 0.0f},
                          {180.0f, 90.0f, 0.0f}, {NAN, 180.0f, 0}};
    // GL wants half the cone angle: 60 gives 30, and 250 is clamped to 180 and gives 90. A cutoff
    // of 180 is GL's value for a light without a cone. NaN is false in every ordered comparison,
    // and must still end up there.
    int index = 0;
    for (const Case& c : cases)
    {
        VertexLightDesc light;
        light.position[0] = 1.0f;
        light.position[1] = 2.0f;
        light.position[2] = 3.0f;
        light.position[3] = 1.0f;
        light.color[0] = 0.5f;
        light.color[3] = 1.0f;
        light.attenuationFactor = 0.125f;
        light.spotAngle = c.angle;
        device.SetLight(index, light);
        ExpectNoGLError();
        const GLenum id = GL_LIGHT0 + index;
        EXPECT_TRUE(gGL.glIsEnabled(id)) << c.angle;
        float value[4] = {};
        gGL.glGetLightfv(id, GL_SPOT_CUTOFF, value);
        EXPECT_FLOAT_EQ(value[0], c.cutoff) << c.angle;
        if (c.cutoff != 180.0f)
        {
            gGL.glGetLightfv(id, GL_SPOT_EXPONENT, value);
            EXPECT_FLOAT_EQ(value[0], c.exponent) << c.angle;
        }
        gGL.glGetLightfv(id, GL_QUADRATIC_ATTENUATION, value);
        EXPECT_FLOAT_EQ(value[0], 0.125f);
        gGL.glGetLightfv(id, GL_DIFFUSE, value);
        EXPECT_FLOAT_EQ(value[0], 0.5f);
        // GL transforms a light position by the model-view matrix current when it is set. The
        // reset left that as identity, so z comes back as 3.
        gGL.glGetLightfv(id, GL_POSITION, value);
        EXPECT_FLOAT_EQ(value[2], 3.0f);
        // Wraps within the eight lights that GL guarantees; the six cases use lights 0 to 5.
        index = (index + 1) % 8;
    }

    // A directional light goes out negated; its built-in position has w = 0.
    VertexLightDesc directional;
    directional.type = 1;
    directional.position[0] = 0.0f;
    directional.position[2] = -1.0f;
    directional.position[3] = 0.0f;
    // With w = 0, GL reads the position as the direction towards the light, while the description
    // holds the direction it shines in. So -1 in z has to arrive as 1.
    device.SetLight(7, directional);
    float position[4];
    gGL.glGetLightfv(GL_LIGHT7, GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[2], 1.0f);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorLightPosition0 + 7].w, 0.0f);

    // The argument is the first light to switch off: light 0 stays on, and 1 to 7 go off with
    // their built-in colours set to zero, so a shader that reads those gets no light from them.
    device.DisableLights(1);
    EXPECT_TRUE(gGL.glIsEnabled(GL_LIGHT0));
    for (int i = 1; i < 8; ++i)
    {
        EXPECT_FALSE(gGL.glIsEnabled(GL_LIGHT0 + i)) << i;
        EXPECT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorLightColor0 + i], Vector4f(0, 0, 0, 0)) << i;
    }
    device.DisableLights(0);
    ExpectNoGLError();
}

TEST(GLDeviceState, LitQuadTakesTheMaterialAndLightColours)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
    device.SetFFLighting(true, false, 0);
    EXPECT_TRUE(gGL.glIsEnabled(GL_LIGHTING));
    // Ambient and the other material colours are zero, so the pixel shows only the light colour
    // times the diffuse colour.
    device.SetAmbient(kNone);
    const float diffuse[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    device.SetMaterial(kNone, diffuse, kNone, kNone, 0.0f);
    VertexLightDesc light;
    light.type = 1;
    light.position[2] = -1.0f; // shines along -z, at the viewer's quad
    light.position[3] = 0.0f;
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
    device.SetLight(0, light);
    device.ImmediateBegin(kPrimitiveQuads);
    // The normal points straight against the light's direction, so the diffuse factor is 1 and the
    // full green of 255 arrives.
    device.ImmediateNormal(0, 0, 1);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateEnd();
    EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 0, 255, 0, 255));

    // Half the light colour gives half the green.
    light.color[1] = 0.5f;
    // Changing the local description does nothing by itself; the light has to be handed over
    // again.
    device.SetLight(0, light);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateNormal(0, 0, 1);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateEnd();
    // 0.5 of light times 1.0 of diffuse is 127.5 out of 255, which rounds to 128.
    EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 0, 128, 0, 255));
    device.SetFFLighting(false, false, 0);
    device.DisableLights(0);
    ExpectNoGLError();
}

TEST(GLDeviceState, MaterialIsFilteredUntilTheStateIsInvalidated)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetMaterial(kNone, kRed, kNone, kNone, 2.0f);
    float shininess = 0.0f;
    gGL.glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    // GL accepts shininess from 0 to 128, and 2.0 arrives as that upper limit. The cache keeps the
    // 2.0 that was asked for.
    EXPECT_FLOAT_EQ(shininess, 128.0f);
    EXPECT_FLOAT_EQ(device.GetStateCache().shininess, 2.0f);
    // Changed behind the device's back: the same request is filtered out...
    gGL.glMaterialf(GL_FRONT, GL_SHININESS, 5.0f);
    // The 5 survives because this repeats the last request and no GL call is made. Code that
    // changes such state directly must call InvalidateState before it relies on the device again.
    device.SetMaterial(kNone, kRed, kNone, kNone, 2.0f);
    gGL.glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 5.0f);
    // ...until the mirror is forgotten.
    device.InvalidateState();
    // The arguments are the same as before, but with nothing remembered they are sent again and
    // the 5 is overwritten.
    device.SetMaterial(kNone, kRed, kNone, kNone, 2.0f);
    gGL.glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 128.0f);
    float diffuse[4];
    gGL.glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
    ExpectNoGLError();
}

TEST(GLDeviceState, FogReachesGLAndTintsDrawing)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color[1] = 1.0f;
    fog.color[3] = 1.0f;
    fog.start = 0.0f;
    fog.end = 1.0f;
    // Linear fog ignores the density; it matters only once the mode becomes kFogExp2 further down.
    fog.density = 0.5f;
    device.EnableFog(fog);
    EXPECT_TRUE(gGL.glIsEnabled(GL_FOG));
    GLint mode = 0;
    gGL.glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_LINEAR);
    float value[4];
    gGL.glGetFloatv(GL_FOG_END, value);
    EXPECT_FLOAT_EQ(value[0], 1.0f);
    gGL.glGetFloatv(GL_FOG_COLOR, value);
    EXPECT_FLOAT_EQ(value[1], 1.0f);
    EXPECT_EQ(device.GetFogParams().mode, kFogLinear);

    // Half way between fog start and end in eye space: half the quad's red, half the fog's green.
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    // With identity matrices, clip z -0.5 is also eye z -0.5, a distance of 0.5. The fog factor is
    // (1 - 0.5) / (1 - 0) = 0.5, giving 127.5 of red and 127.5 of green. The last argument widens
    // the tolerance to 4.
    DrawClipSpaceQuad(-0.5f, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 128, 128, 0, 255, 4));

    fog.mode = kFogExp2;
    device.EnableFog(fog);
    gGL.glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP2);
    gGL.glGetFloatv(GL_FOG_DENSITY, value);
    EXPECT_FLOAT_EQ(value[0], 0.5f);
    device.DisableFog();
    EXPECT_FALSE(gGL.glIsEnabled(GL_FOG));
    // Shaders can read GL's fog parameters even while GL_FOG is disabled, so the density has to be
    // zero as well for them to see no fog.
    gGL.glGetFloatv(GL_FOG_DENSITY, value);
    EXPECT_FLOAT_EQ(value[0], 0.0f);
    EXPECT_EQ(device.GetFogParams().mode, kFogDisabled);
    ExpectNoGLError();
}

TEST(GLDeviceState, WindingNormalsAndWireframe)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    struct Case
    {
        bool mirrored, flipped;
        GLint frontFace;
    };
    // Mirroring and flipping each swap the default GL_CW, so the two together cancel out. The face
    // is GL_CCW exactly when one of them is set.
    const Case cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW}};
    for (const Case& c : cases)
    {
        device.SetNormalizationBackface(0, c.mirrored);
        device.SetFlipFrontFace(c.flipped);
        GLint face = 0;
        gGL.glGetIntegerv(GL_FRONT_FACE, &face);
        EXPECT_EQ(face, c.frontFace) << c.mirrored << c.flipped;
    }
    // ResetTestDeviceState does not restore the flip, so it is undone here.
    device.SetFlipFrontFace(false);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Type 1 selects rescaling, which is enough for uniform scale; type 2 selects full
    // normalisation, which copes with any scale; type 0 needs neither. A change of type must also
    // switch the other one off.
    device.SetWorldMatrixAndType(identity, 1);
    EXPECT_TRUE(gGL.glIsEnabled(GL_RESCALE_NORMAL));
    EXPECT_FALSE(gGL.glIsEnabled(GL_NORMALIZE));
    device.SetWorldMatrixAndType(identity, 2);
    EXPECT_TRUE(gGL.glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(gGL.glIsEnabled(GL_RESCALE_NORMAL));
    device.SetWorldMatrixAndType(identity, 0);
    EXPECT_FALSE(gGL.glIsEnabled(GL_NORMALIZE));

    device.SetWireframe(true);
    // GL_POLYGON_MODE returns two values, front and back, so the array needs both elements.
    GLint polygonMode[2] = {};
    gGL.glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_LINE);
    EXPECT_TRUE(device.GetWireframe());
    // Filled polygons have to be restored here, as ResetTestDeviceState leaves the polygon mode
    // alone.
    device.SetWireframe(false);
    gGL.glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    ExpectNoGLError();
}

TEST(GLDeviceState, PendingErrorsAreReportedWithTheirDescription)
{
    ResetTestDeviceState();
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(CheckGLErrors("clean", __FILE__, __LINE__), 0);
    // GL records an invalid enumerant and otherwise ignores the call, so no state needs restoring
    // afterwards.
    gGL.glEnable(0x7FFF); // not a capability
    EXPECT_EQ(CheckGLErrors("after enable", __FILE__, __LINE__), 1);
    EXPECT_TRUE(log.Contains("after enable: invalid enumerant"));
    // A code without a known description is printed in hexadecimal, so the number is not lost.
    EXPECT_EQ(GLErrorString(0x1234), "unknown error 0x1234");
    // Without a prefix the description stands alone; afterwards nothing is pending.
    gGL.glViewport(0, 0, -1, -1);
    // Negative viewport sizes raise GL_INVALID_VALUE, a different error from the one above, so the
    // earlier message cannot satisfy the next check.
    EXPECT_EQ(CheckGLErrors(nullptr, __FILE__, __LINE__), 1);
    EXPECT_TRUE(log.Contains("invalid value"));
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(GLDeviceState, ImmediateDrawsAreCountedWhileCollecting)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    // Starts the counters from zero, so the uncounted draw that follows must leave them there.
    device.ResetFrameStats();
    DrawClipSpaceQuad(0.0f, ColorRGBAf(1, 1, 1, 1)); // not collecting
    EXPECT_EQ(device.GetFrameStats().counters.drawCalls, 0);
    device.BeginFrameStats();
    DrawClipSpaceQuad(0.0f, ColorRGBAf(1, 1, 1, 1));
    device.EndFrameStats();
    // One quad is one draw of four vertices, counted as two triangles.
    EXPECT_EQ(device.GetFrameStats().counters.drawCalls, 1);
    EXPECT_EQ(device.GetFrameStats().counters.triangles, 2);
    EXPECT_EQ(device.GetFrameStats().counters.vertices, 4);
    device.ResetFrameStats();
}
