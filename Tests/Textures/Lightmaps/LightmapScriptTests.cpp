// LightmapSettings.lightmaps on the real script runtime: the getter gives one new LightmapData per
// lightmap with the textures' wrappers (null for none), the setter stores the textures' instance
// IDs and rebuilds the table, a null array clears, and a null element raises before anything
// changes.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// The initialiser runs before main, so the module is handed over before any test starts; SetUp
// asserts the stored result.
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);

std::string Text(MonoObject* result)
{
    // The cast is unchecked, so pass only results of script methods that return a string.
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

class LightmapScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, and its TearDown goes last, so the settings and textures
        // made here live entirely inside its lifetime.
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_TexturesModuleAdded);
        m_Settings = NewObject<LightmapSettings>();
        // The settings object goes into the manager slot so that what the script reads and writes
        // is the same object the tests inspect through m_Settings.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        for (int i = 0; i < 2; ++i)
        {
            m_Textures[i] = NewObject<Texture2D>();
            m_Textures[i]->SetName(i == 0 ? "A" : "B");
            ASSERT_TRUE(m_Textures[i]->CreateImage(2, 2, kTexFormatRGBA32));
        }
    }
    void TearDown() override
    {
        // The slot is emptied before the object is deleted; otherwise the context would keep a
        // pointer to freed memory.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DeleteObjectInternal(m_Settings);
        for (Texture2D* texture : m_Textures)
            DeleteObjectInternal(texture);
        BehaviourTest::TearDown();
    }

    LightmapSettings* m_Settings = nullptr;
    Texture2D* m_Textures[2] = {};
};
} // namespace

TEST_F(LightmapScripts, TheScriptReadsAndWritesTheLightmaps)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Text(CallStatic("LightmapProbe", "Describe")), "0:");

    LightmapData stored;
    // Only the first reference is set. The indirect one stays without a texture, which the script
    // sees as null: "1:B/null".
    stored.m_Lightmap.SetInstanceID(m_Textures[1]->GetInstanceID());
    m_Settings->SetLightmaps({stored});
    EXPECT_EQ(Text(CallStatic("LightmapProbe", "Describe")), "1:B/null");

    // The arguments go in as A, B. The checks below expect the pairs (A, none) and (B, A), so a
    // swapped order or a reference carried over from one element to the next would show.
    void* arguments[] = {GetOrCreateScriptingWrapper(m_Textures[0]), GetOrCreateScriptingWrapper(m_Textures[1])};
    CallStatic("LightmapProbe", "SetPairs", arguments);
    ASSERT_EQ(m_Settings->GetLightmaps().size(), 2u);
    EXPECT_EQ(m_Settings->GetLightmaps()[0].m_Lightmap.GetInstanceID(), m_Textures[0]->GetInstanceID());
    EXPECT_EQ(m_Settings->GetLightmaps()[0].m_IndirectLightmap.GetInstanceID(), 0);
    EXPECT_EQ(m_Settings->GetLightmaps()[1].m_Lightmap.GetInstanceID(), m_Textures[1]->GetInstanceID());
    EXPECT_EQ(m_Settings->GetLightmaps()[1].m_IndirectLightmap.GetInstanceID(), m_Textures[0]->GetInstanceID());
    EXPECT_EQ(m_Settings->GetLightmaps()[1].m_ThirdLightmap, 0);
    ASSERT_EQ(m_Settings->GetLightmapTextureCount(), 2);
    // The list alone would not prove a rebuild; the texture ID in the table's second row does.
    EXPECT_EQ(m_Settings->GetLightmapTextures()[1].indirect, m_Textures[0]->GetTextureID());
    EXPECT_EQ(Text(CallStatic("LightmapProbe", "Describe")), "2:A/null B/A");

    // A null element: the exception, and the list as it was.
    EXPECT_EQ(Text(CallStatic("LightmapProbe", "SetWithNullElement")), "NullReferenceException (null)");
    EXPECT_EQ(m_Settings->GetLightmaps().size(), 2u);

    // Two entries are stored at this point, so the empty list and the zero count come from this
    // call.
    CallStatic("LightmapProbe", "SetNullArray");
    EXPECT_TRUE(m_Settings->GetLightmaps().empty());
    EXPECT_EQ(m_Settings->GetLightmapTextureCount(), 0);
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
}
