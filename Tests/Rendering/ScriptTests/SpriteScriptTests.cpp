// The Sprite script calls from real C# on the script runtime: a sprite created over a texture (its
// rectangle, bounds, texture, unpacked state, the refusals of an unpacked sprite, a destroyed self),
// creation without a texture, a tight mesh's texture rectangle, and the packing state of sprites
// written by the data writer and read through the asset-file manager.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <mono/metadata/object.h>

#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const bool s_SpriteShadersAdded = AddBehaviourTestModule(&RegisterModule_Shaders);
const bool s_SpriteTexturesAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_SpriteRenderingAdded = AddBehaviourTestModule(&RegisterModule_Rendering);

std::string SpriteText(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : "(no result)";
}

std::string CallSpriteProbe(const char* method, MonoObject* argument = nullptr)
{
    void* args[] = {argument};
    return SpriteText(CallStatic("SpriteProbe", method, argument != nullptr ? args : nullptr));
}

class SpriteScripts : public BehaviourTest
{
};
} // namespace

TEST_F(SpriteScripts, ASpriteCreatedOverATextureReportsItsRectangleBoundsAndTexture)
{
    ResetTestDeviceState();
    LogCapture log(LogCapture::kQuietConsole);
    // The pivot 16 pixels left of the centre: the bounds' centre 0.16 units right of it.
    EXPECT_EQ(CallSpriteProbe("CreateQuad"),
              "0,0,64,32 0.16,0,0 0.32,0.16,0.1 True False 0,0,64,32 0,0 "
              "KavraException(Sprite is not packed.) KavraException(Sprite is not packed.) "
              "NullReferenceException()");
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
}

TEST_F(SpriteScripts, WithoutALiveTextureNoSpriteIsMade)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(CallSpriteProbe("CreateWithoutTexture"), "True True");
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
}

TEST_F(SpriteScripts, ATightSpritesTextureRectangleHoldsItsOpaquePixels)
{
    ResetTestDeviceState();
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(CallSpriteProbe("CreateTight"), "True True True 0,0,64,64");
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
}

// "settingsRaw": 0 unpacked; 0x15 packed tightly with rotation 5 (bits 2-5 of 0b10101); 0x3 packed in
// a rectangle.
TEST_F(SpriteScripts, LoadedSpritesReportTheirPacking)
{
    TempFolder folder;
    const std::string path = folder.Path("sprites");
    {
        SerializedFileWriter writer;
        const uint32_t settings[] = {0u, 0x15u, 0x3u};
        for (int i = 0; i < 3; ++i)
        {
            Sprite* sprite = NewObject<Sprite>();
            sprite->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(8, 4, 32, 16), Vector2f(0.5f, 0.5f), 100.0f);
            SpriteStoredRenderData& data = const_cast<SpriteStoredRenderData&>(sprite->GetRenderData());
            data.settingsRaw = settings[i];
            data.textureRect = Rectf(10, 6, 20, 12);
            data.textureRectOffset = Vector2f(2, 2);
            ASSERT_TRUE(writer.AddObject(i + 1, ClassID_Sprite, *sprite));
            DeleteObjectInternal(sprite);
        }
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    AssetFileManager& files = GetAssetFileManager();
    const char* expected[] = {
        "False KavraException(Sprite is not packed.) KavraException(Sprite is not packed.) 10,6,20,12 2,2",
        ("True 0 5 KavraException(Sprite is not rectangle-packed. TextureRect is invalid.) "
         "KavraException(Sprite is not rectangle-packed. TextureRectOffset is invalid.)"),
        "True 1 0 10,6,20,12 2,2",
    };
    for (int i = 0; i < 3; ++i)
    {
        Object* sprite = Object::IDToPointer(files.GetInstanceIDFromPathAndFileID(path, i + 1));
        ASSERT_NE(dynamic_cast<Sprite*>(sprite), nullptr) << i;
        EXPECT_EQ(CallSpriteProbe("Packing", GetOrCreateScriptingWrapper(sprite)), expected[i]) << i;
    }
    std::set<int32_t> loaded;
    files.GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        DeleteObjectInternal(Object::IDToPointerNoLoad(id));
    files.UnloadStream(path);
}
