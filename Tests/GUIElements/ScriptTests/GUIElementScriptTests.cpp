// The GUIText, GUITexture, GUIElement and GUILayer script calls on real C#: every GUIText setting set
// and read back (anchors cut to 16 bits, colours clamped and rounded to bytes), the font and the
// material (an instance owned by the text, made once), the texture, tint, inset and borders of a
// GUITexture (a null border refused), screen rectangles returned by value for a camera and for the
// window, hit tests of an element and of a camera's GUI layer, and null-reference exceptions for
// elements whose engine object is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUIElementsModule.h"
#include "Runtime/GUIElements/GUIText.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
const bool s_NoStandIns = SkipComponentStandIn(ClassID_Font) && SkipComponentStandIn(ClassID_TextMesh) &&
                          SkipComponentStandIn(ClassID_MeshRenderer) && SkipComponentStandIn(ClassID_Camera) &&
                          SkipComponentStandIn(ClassID_GUILayer);
void RegisterGUIElementTestModules()
{
    // The material instance GUIText.material makes is produced through the class registry.
    RegisterModule_Shaders();
    RegisterModule_Textures();
    RegisterModule_Rendering();
    RegisterModule_Text();
    RegisterModule_GUIElements();
    // RectOffset's constructor and finalizer call the GUI's record bindings.
    RegisterModule_IMGUI();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterGUIElementTestModules);

// The GUI's RectOffset record (left, right, top, bottom); its binding belongs to the GUI styles,
// stood in for here.
struct OffsetRecord
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};
ScriptRecordBinding MakeOffsetBinding()
{
    ScriptRecordBinding binding = MakeScriptRecordBinding<OffsetRecord>("RectOffset");
    // The record is four plain integers with no references to other objects, so the binding goes
    // without a remap function.
    binding.remap = nullptr;
    return binding;
}
// Kept in static storage because SetUp registers its address: a local binding would leave the
// registered pointer dangling once SetUp returned.
const ScriptRecordBinding s_OffsetBinding = MakeOffsetBinding();

std::string Text(MonoObject* result)
{
    // A null string turns into visible text, so a call that returns nothing fails its comparison
    // with a readable message instead of dereferencing null.
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

template<class T>
T* NewAsset()
{
    // The object gets an instance ID before use, because the PPtr references built in SetUp find
    // their target by that ID. The caller owns the result; the fixture deletes each one in
    // TearDown.
    T* object = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    object->Reset();
    return object;
}

class GUIElementScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        setenv("KAVRA_FONT_FOLDERS", "", 1);
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        // The expected pixels in the tests all follow from this 640 x 480 window: its centre is
        // (320, 240), and the camera's right half is 320 x 480.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        // The binding slot is shared beyond this fixture, so the previous one is remembered and
        // put back in TearDown.
        m_PreviousOffset = SetScriptRecordBinding(kScriptRecordRectOffset, &s_OffsetBinding);

        m_Font = NewAsset<Font>();
        m_FontTexture = NewAsset<Texture2D>();
        m_Font->SetTexture(PPtr<Texture>(m_FontTexture->GetInstanceID()));
        m_Font->SetConvertCase(Font::kDynamicFont);
        m_Font->SetFontSize(16);
        m_Font->SetAscent(13.0f);
        // This is the height the rectangle test expects for a single line of text.
        m_Font->SetLineSpacing(18.0f);
        m_Font->SetFontNames({"DejaVu Sans"});
        std::FILE* file = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
        std::vector<char> bytes;
        if (file != nullptr)
        {
            char buffer[65536];
            size_t n = 0;
            // Reads the file in blocks of up to 64 KiB and appends just the n bytes each read
            // delivered. A missing file leaves the vector empty, which the assertion below turns
            // into a failed setup.
            while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                bytes.insert(bytes.end(), buffer, buffer + n);
            std::fclose(file);
        }
        ASSERT_FALSE(bytes.empty());
        m_Font->SetFontData(bytes.data(), bytes.size());
        // Called only after the texture, metrics, names and file bytes are all in place, so the
        // font is set up from complete data.
        m_Font->PostLoad(1);
        m_Material = NewAsset<Material>();
        m_Material->SetName("Text Material");
        m_Font->SetMaterial(PPtr<Material>(m_Material));
        m_Image = NewAsset<Texture2D>();
        m_Image->SetName("Image");
        ASSERT_TRUE(m_Image->CreateImage(16, 8, kTexFormatRGBA32, 0));

        m_Camera = NewGameObject("Camera");
        Camera* camera = AddComponent<Camera>(*m_Camera);
        ASSERT_NE(nullptr, camera);
        // The right half of the window.
        camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
        m_Layer = static_cast<GUILayer*>(AddComponent(*m_Camera, ClassID_GUILayer));
        ASSERT_NE(nullptr, m_Layer);

        m_TextObject = NewGameObject("Text");
        // Positions of GUI elements are fractions of the viewport, so (0.5, 0.5) is the window's
        // centre.
        GetTransform(*m_TextObject)->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
        m_Text = AddComponent<GUIText>(*m_TextObject);
        ASSERT_NE(nullptr, m_Text);
        m_Text->SetFont(PPtr<Font>(m_Font));
        m_ImageObject = NewGameObject("Image");
        GetTransform(*m_ImageObject)->SetLocalPosition(Vector3f(0.75f, 0.5f, 1.0f));
        // Scale is the element's size as a fraction of the viewport, centred on its position: it
        // spans 0.625 to 0.875 across and 0.25 to 0.75 up.
        GetTransform(*m_ImageObject)->SetLocalScale(Vector3f(0.25f, 0.5f, 1.0f));
        m_Texture = AddComponent<GUITexture>(*m_ImageObject);
        ASSERT_NE(nullptr, m_Texture);
        m_TextSelf = GetOrCreateScriptingWrapper(m_Text);
        m_TextureSelf = GetOrCreateScriptingWrapper(m_Texture);
    }
    void TearDown() override
    {
        // Users go before what they use: the elements first, then the cached text meshes, then
        // materials, the font and its texture. Deleting the font or material earlier would leave
        // elements and cached meshes referring to objects already gone.
        DestroyGameObject(m_TextObject);
        DestroyGameObject(m_ImageObject);
        DestroyGameObject(m_Camera);
        GeneratedTextMeshCache::Flush();
        for (Object* object : m_Owned)
            DeleteObjectInternal(object);
        DeleteObjectInternal(m_Material);
        DeleteObjectInternal(m_Font);
        DeleteObjectInternal(m_FontTexture);
        DeleteObjectInternal(m_Image);
        SetScriptRecordBinding(kScriptRecordRectOffset, m_PreviousOffset);
        BehaviourTest::TearDown();
    }

    // Copies the value out of the boxed object, so the result does not depend on the box staying
    // alive. Nothing checks the type: the argument must be a non-null box of a struct laid out
    // like Rectf.
    static Rectf UnboxRect(MonoObject* boxed) { return *static_cast<Rectf*>(mono_object_unbox(boxed)); }
    static bool UnboxBool(MonoObject* boxed) { return *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0; }

    const ScriptRecordBinding* m_PreviousOffset = nullptr;
    // GoogleTest runs TearDown even when an ASSERT ends SetUp early, so these start null to keep
    // teardown from reading indeterminate pointers.
    Font* m_Font = nullptr;
    Texture2D* m_FontTexture = nullptr;
    Texture2D* m_Image = nullptr;
    Material* m_Material = nullptr;
    GameObject* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    GameObject* m_TextObject = nullptr;
    GameObject* m_ImageObject = nullptr;
    GUIText* m_Text = nullptr;
    GUITexture* m_Texture = nullptr;
    MonoObject* m_TextSelf = nullptr;
    MonoObject* m_TextureSelf = nullptr;
    // Objects created by the calls under test, such as the text's material instance; a test adds
    // them here and TearDown deletes them.
    std::vector<Object*> m_Owned;
};
} // namespace

TEST_F(GUIElementScripts, EveryTextSettingPassesBothWays)
{
    // References go into the argument array directly, while numbers further down go in by address.
    // The last letter takes two bytes in UTF-8, so the text also proves the conversion to a
    // managed string and back.
    void* set[] = {m_TextSelf, CreateScriptingString("Hell\xC3\xB6")};
    // This one call assigns every setting checked below, not just the text. The native fields are
    // compared first and the getters after, so a setter and getter that are wrong in the same way
    // cannot hide each other.
    CallStatic("GUIElementScripts", "SetText", set);
    EXPECT_EQ("Hell\xC3\xB6", m_Text->m_Text);
    EXPECT_EQ(kMiddleCenter, m_Text->m_Anchor);
    EXPECT_EQ(kRight, m_Text->m_Alignment);
    EXPECT_EQ(1.5f, m_Text->m_LineSpacing);
    EXPECT_EQ(8.0f, m_Text->m_TabSize);
    EXPECT_EQ(20, m_Text->m_FontSize);
    EXPECT_EQ(kFontStyleBold, m_Text->m_FontStyle);
    EXPECT_FALSE(m_Text->m_RichText);
    EXPECT_EQ(2.5f, m_Text->m_PixelOffset.x);
    EXPECT_EQ(-3.0f, m_Text->m_PixelOffset.y);
    void* self[] = {m_TextSelf};
    EXPECT_EQ("Hell\xC3\xB6|MiddleCenter Right 1.5 8 20 Bold False 2.5 -3",
              Text(CallStatic("GUIElementScripts", "ReadText", self)));

    // Anchors are cut to 16 bits.
    int32_t anchor = 0x10007;
    void* anchors[] = {m_TextSelf, &anchor};
    CallStatic("GUIElementScripts", "SetAnchor", anchors);
    EXPECT_EQ(7, m_Text->m_Anchor);
    EXPECT_EQ(7, *(int32_t*)mono_object_unbox(CallStatic("GUIElementScripts", "GetAnchor", self)));

    // Colours: below 0 gives 0, above 1 gives 255, else rounded; read back as bytes / 255.
    float r = 1.2f, g = 0.5f, b = -0.1f, a = 0.2f;
    void* color[] = {m_TextSelf, &r, &g, &b, &a};
    CallStatic("GUIElementScripts", "SetTextColor", color);
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 51), m_Text->m_Color);
    EXPECT_EQ("1 0.5019608 0 0.2", Text(CallStatic("GUIElementScripts", "ReadTextColor", self)));
}

TEST_F(GUIElementScripts, TheFontAndTheTextsOwnMaterialInstance)
{
    void* self[] = {m_TextSelf};
    // Wrappers can be compared by address because GetOrCreateScriptingWrapper hands back the
    // wrapper an object already has.
    EXPECT_EQ(GetOrCreateScriptingWrapper(m_Font), CallStatic("GUIElementScripts", "GetFont", self));
    // Null stores none; without built-in resources there is no default font to hand out.
    void* none[] = {m_TextSelf, nullptr};
    {
        // The capture ends with this block, so only the calls made without a font have their log
        // output held back.
        LogCapture quiet(LogCapture::kQuietConsole);
        CallStatic("GUIElementScripts", "SetFont", none);
        EXPECT_EQ(nullptr, CallStatic("GUIElementScripts", "GetFont", self));
    }
    EXPECT_TRUE(m_Text->GetFontReference().IsNull());
    void* font[] = {m_TextSelf, GetOrCreateScriptingWrapper(m_Font)};
    CallStatic("GUIElementScripts", "SetFont", font);
    EXPECT_EQ(m_Font->GetInstanceID(), m_Text->GetFontReference().GetInstanceID());

    // The font's material is copied into an instance the text owns, once.
    MonoObject* first = CallStatic("GUIElementScripts", "GetMaterial", self);
    ASSERT_NE(nullptr, first);
    // Goes from the managed wrapper through its instance ID to the engine object; the dynamic_cast
    // gives null if that object is not a Material.
    Material* instance = dynamic_cast<Material*>(Object::IDToPointer(GetInstanceIDFromManagedWrapper(first)));
    ASSERT_NE(nullptr, instance);
    // Recorded at once, so TearDown still deletes the instance after the setter below makes the
    // text refer to another material.
    m_Owned.push_back(instance);
    EXPECT_NE(m_Material, instance);
    EXPECT_EQ(std::string("Text Material (Instance)"), instance->GetName());
    EXPECT_EQ(instance->GetInstanceID(), m_Text->GetMaterialReference().GetInstanceID());
    // The same wrapper again shows that the second read reuses the stored instance and does not
    // copy the material anew.
    EXPECT_EQ(first, CallStatic("GUIElementScripts", "GetMaterial", self));

    // The setter stores the reference; null clears it.
    void* material[] = {m_TextSelf, GetOrCreateScriptingWrapper(m_Material)};
    CallStatic("GUIElementScripts", "SetMaterial", material);
    EXPECT_EQ(m_Material->GetInstanceID(), m_Text->GetMaterialReference().GetInstanceID());
    CallStatic("GUIElementScripts", "SetMaterial", none);
    EXPECT_TRUE(m_Text->GetMaterialReference().IsNull());
}

TEST_F(GUIElementScripts, TextureTintInsetAndBorders)
{
    void* set[] = {m_TextureSelf, GetOrCreateScriptingWrapper(m_Image)};
    // SetTexture on the C# side also assigns the tint and the pixel inset, which is why both are
    // checked after this call.
    CallStatic("GUIElementScripts", "SetTexture", set);
    EXPECT_EQ(m_Image, m_Texture->GetTexture());
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), m_Texture->GetColor());
    EXPECT_EQ(-16.0f, m_Texture->GetPixelInset().x);
    EXPECT_EQ(16.0f, m_Texture->GetPixelInset().height);
    void* self[] = {m_TextureSelf};
    EXPECT_EQ("Image|0.25 0.5 0.75 1|-16 -8 32 16", Text(CallStatic("GUIElementScripts", "ReadTexture", self)));
    void* clear[] = {m_TextureSelf, nullptr};
    CallStatic("GUIElementScripts", "SetTexture", clear);
    EXPECT_EQ(nullptr, m_Texture->GetTexture());
    EXPECT_EQ("<none>", Text(CallStatic("GUIElementScripts", "ReadTexture", self)).substr(0, 6));

    // The border getter hands out a copy of the four borders in a RectOffset of its own.
    m_Texture->SetBorders(1, 2, 3, 4);
    MonoObject* border = CallStatic("GUIElementScripts", "GetBorder", self);
    ASSERT_NE(nullptr, border);
    const OffsetRecord* record = static_cast<const OffsetRecord*>(GetScriptRecordPointer(border));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, record->left);
    EXPECT_EQ(2, record->right);
    EXPECT_EQ(3, record->top);
    EXPECT_EQ(4, record->bottom);
    // Changing the texture afterwards must leave the record at 1; a getter exposing the live
    // borders would show 9.
    m_Texture->SetBorders(9, 9, 9, 9);
    EXPECT_EQ(1, record->left);
    // Added to the text's object, so it is destroyed along with that object in TearDown.
    GUITexture* other = AddComponent<GUITexture>(*m_TextObject);
    ASSERT_NE(nullptr, other);
    void* copy[] = {m_TextureSelf, GetOrCreateScriptingWrapper(other)};
    EXPECT_TRUE(UnboxBool(CallStatic("GUIElementScripts", "CopyBorder", copy)));
    int32_t l, r, t, b;
    other->GetBorders(l, r, t, b);
    EXPECT_EQ(9, l);
    EXPECT_EQ(9, r);
    EXPECT_EQ(9, t);
    EXPECT_EQ(9, b);
    // A null border is refused with an empty message; the borders stay.
    EXPECT_EQ("NullReferenceException:", Text(CallStatic("GUIElementScripts", "SetNullBorder", self)).substr(0, 23));
    m_Texture->GetBorders(l, r, t, b);
    EXPECT_EQ(9, l);
    // The stand-in RectOffset class has no finalizer: the copy is released here.
    SetScriptRecordPointer(border, nullptr);
    s_OffsetBinding.destroy(const_cast<OffsetRecord*>(record));
}

TEST_F(GUIElementScripts, ScreenRectanglesComeBackByValueForACameraOrTheWindow)
{
    MonoObject* camera = GetOrCreateScriptingWrapper(m_Camera->QueryComponent<Camera>());
    // The texture: scale (0.25, 0.5) at (0.75, 0.5) in the camera's 320 x 480 pixels, or the window's.
    void* withCamera[] = {m_TextureSelf, camera};
    const Rectf inCamera = UnboxRect(CallStatic("GUIElementScripts", "ScreenRect", withCamera));
    // The left edge is 0.75 - 0.25 / 2 = 0.625 and the bottom 0.5 - 0.5 / 2 = 0.25, giving (200,
    // 120). The origin is the camera's own corner, so the 320 pixels to its left in the window are
    // not added.
    EXPECT_FLOAT_EQ(0.625f * 320.0f, inCamera.x);
    EXPECT_FLOAT_EQ(0.25f * 480.0f, inCamera.y);
    EXPECT_FLOAT_EQ(80.0f, inCamera.width);
    EXPECT_FLOAT_EQ(240.0f, inCamera.height);
    void* withWindow[] = {m_TextureSelf, nullptr};
    const Rectf inWindow = UnboxRect(CallStatic("GUIElementScripts", "ScreenRect", withWindow));
    EXPECT_FLOAT_EQ(0.625f * 640.0f, inWindow.x);
    EXPECT_FLOAT_EQ(160.0f, inWindow.width);

    // The text (pixel-correct, middle centre) uses the window whatever the camera: centred on (320, 240).
    m_Text->m_Text = "Centre";
    m_Text->m_Anchor = kMiddleCenter;
    void* text[] = {m_TextSelf, camera};
    const Rectf t = UnboxRect(CallStatic("GUIElementScripts", "ScreenRect", text));
    // The script call must match the native result exactly; the looser checks after it then
    // confirm that the shared result is itself sensible.
    const Rectf native = m_Text->GetScreenRect(Rectf(0, 0, 640, 480));
    EXPECT_EQ(native.x, t.x);
    EXPECT_EQ(native.y, t.y);
    EXPECT_EQ(native.width, t.width);
    EXPECT_EQ(native.height, t.height);
    EXPECT_GT(t.width, 20.0f);
    EXPECT_EQ(18.0f, t.height);
    EXPECT_NEAR(320.0f, t.x + t.width / 2.0f, 1.0f);
    EXPECT_NEAR(240.0f, t.y + t.height / 2.0f, 1.0f);

    // Hit tests: the camera's rectangle, half-open.
    struct Case
    {
        float x, y;
        MonoObject* camera;
        bool hit;
    };
    // With the camera the texture covers x from 200 up to 280 and y from 120 up to 360; the lower
    // edges hit and the upper ones miss. With a null camera the window is used and x runs from 400
    // up to 560, so 200 misses and 400 hits.
    const Case cases[] = {{200, 120, camera, true},  {279.9f, 359.9f, camera, true}, {280, 200, camera, false},
                          {200, 360, camera, false}, {200, 120, nullptr, false},      {400, 120, nullptr, true}};
    for (const Case& c : cases)
    {
        // The argument array takes pointers to non-const data, so the constant case values are
        // copied into locals first.
        float x = c.x, y = c.y;
        void* hit[] = {m_TextureSelf, &x, &y, c.camera};
        EXPECT_EQ(c.hit, UnboxBool(CallStatic("GUIElementScripts", "HitTest", hit))) << c.x << "," << c.y;
    }
}

TEST_F(GUIElementScripts, TheLayerHitsTheFrontElementAfterADraw)
{
    // A camera over the whole window: its pixels are the window's.
    Camera* camera = m_Camera->QueryComponent<Camera>();
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Texture->SetPixelInset(Rectf(0, 0, 0, 0));
    // In window pixels this texture now covers 160 to 480 by 120 to 360. The front one covers 288
    // to 352 by 216 to 264, and the ignored one 304 to 336 by 228 to 252, so all three contain
    // (320, 240).
    GetTransform(*m_ImageObject)->SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
    GetTransform(*m_ImageObject)->SetLocalPosition(Vector3f(0.5f, 0.5f, 1.0f));
    GameObject* frontObject = NewGameObject("Front");
    GetTransform(*frontObject)->SetLocalPosition(Vector3f(0.5f, 0.5f, 2.0f));
    GetTransform(*frontObject)->SetLocalScale(Vector3f(0.1f, 0.1f, 1.0f));
    GUITexture* front = AddComponent<GUITexture>(*frontObject);
    ASSERT_NE(nullptr, front);
    GameObject* ignoredObject = NewGameObject("Ignored");
    ignoredObject->SetLayer(2);
    // Its z of 5 is the largest of the three, so it would win at the centre if its layer were not
    // respected.
    GetTransform(*ignoredObject)->SetLocalPosition(Vector3f(0.5f, 0.5f, 5.0f));
    GetTransform(*ignoredObject)->SetLocalScale(Vector3f(0.05f, 0.05f, 1.0f));
    ASSERT_NE(nullptr, AddComponent<GUITexture>(*ignoredObject));
    MonoObject* layer = GetOrCreateScriptingWrapper(m_Layer);
    float x = 320, y = 240;
    // Holds the addresses of x and y, so assigning x below moves the point for the next call
    // without rebuilding the array.
    void* point[] = {layer, &x, &y};
    // Registered only when a layer draws.
    EXPECT_EQ(nullptr, CallStatic("GUIElementScripts", "LayerHit", point));
    ASSERT_NE(nullptr, GetGUIElementRegistry());
    // Takes the place of a draw: elements wait as pending changes until this puts them in the
    // registry.
    GetGUIElementRegistry()->ApplyPendingChanges();
    // Both overlap at the centre: the front one (larger z) wins; the one on the layer that ignores
    // raycasts is never hit.
    EXPECT_EQ(GetOrCreateScriptingWrapper(front), CallStatic("GUIElementScripts", "LayerHit", point));
    // At x = 200 only the large texture is left under the point, and at 20 none is.
    x = 200;
    EXPECT_EQ(m_TextureSelf, CallStatic("GUIElementScripts", "LayerHit", point));
    x = 20;
    EXPECT_EQ(nullptr, CallStatic("GUIElementScripts", "LayerHit", point));
    // Outside the camera's viewport (its right half now) nothing is hit.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    x = 200;
    EXPECT_EQ(nullptr, CallStatic("GUIElementScripts", "LayerHit", point));
    DestroyGameObject(ignoredObject);
    DestroyGameObject(frontObject);
}

TEST_F(GUIElementScripts, CallsOnGoneElementsRaiseNullReference)
{
    GameObject* doomed = NewGameObject("Doomed");
    GUIText* text = AddComponent<GUIText>(*doomed);
    GUITexture* texture = AddComponent<GUITexture>(*doomed);
    Camera* camera = AddComponent<Camera>(*doomed);
    ASSERT_TRUE(text && texture && camera);
    GUILayer* layer = static_cast<GUILayer*>(AddComponent(*doomed, ClassID_GUILayer));
    ASSERT_NE(nullptr, layer);
    // The wrappers must be made while the components still exist. They outlive the destroy below
    // as managed objects with no engine object behind them, which is the state this test needs.
    void* args[] = {GetOrCreateScriptingWrapper(text), GetOrCreateScriptingWrapper(texture),
                    GetOrCreateScriptingWrapper(layer)};
    DestroyGameObject(doomed);
    EXPECT_EQ("null null null null null null null null null null null null null null",
              Text(CallStatic("GUIElementScripts", "Gone", args)));
}
