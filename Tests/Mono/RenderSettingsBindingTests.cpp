// The KavraEngine.RenderSettings script calls, driven from real C# against render settings in the
// level's manager slot: every setter stores unchanged and the fog state reaches the device.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Mono/InternalCallTestSupport.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Puts freshly reset render settings into the manager slot for each test and restores the previous
// occupant afterwards, so script writes can be checked on m_Settings directly.
class RenderSettingsBindingsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
        m_Settings = static_cast<RenderSettings*>(
            Object::AllocateAndAssignInstanceID(RenderSettings::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // Restoring the slot comes first; deleting first would leave it pointing at freed settings
        // for a moment.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Saved);
        DeleteObjectInternal(m_Settings);
    }

    static MonoObject* Call(const char* method, void** args = nullptr)
    {
        return InvokeStatic(GetScriptTestImage(), "KavraTests", "RenderSettingsProbe", method, args);
    }

    Object* m_Saved = nullptr;
    RenderSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(RenderSettingsBindingsFixture, SettersStoreTheirValuesUnchanged)
{
    // The probe writes values outside the usual ranges, such as fog mode 7 and negative numbers,
    // and they must come back as given. The native getters below confirm that they reached the
    // object and not just the script side.
    EXPECT_EQ(ToUTF8(reinterpret_cast<MonoString*>(Call("SetAndRead"))),
              "True 7 0.25,0.5,0.75,1 -0.5 2 40 0.1,0.2,0.3,0.4 2.5 -1 6");
    EXPECT_TRUE(m_Settings->GetUseFog());
    EXPECT_EQ(m_Settings->GetFogMode(), 7);
    EXPECT_EQ(m_Settings->GetLinearFogEnd(), 40.0f);
    EXPECT_EQ(m_Settings->GetAmbientLight(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    // A mode no pass knows draws without fog; the stored value stays for scripts.
    EXPECT_EQ(GetActiveFogMode(), 0);
}

TEST_F(RenderSettingsBindingsFixture, ANullSkyboxStoresNoneAndReadsNull)
{
    // The settings refer to the skybox by instance ID, so the material needs a real one assigned.
    Material* material = static_cast<Material*>(
        Object::AllocateAndAssignInstanceID(Material::Factory(kMemBaseObject, kCreateObjectDefault)));
    ASSERT_NE(material, nullptr);
    m_Settings->SetSkyboxMaterial(material);
    // Checked as non-zero first; otherwise the zero after ClearSkybox would prove nothing.
    EXPECT_NE(m_Settings->GetSkyboxMaterialID(), 0);
    Call("ClearSkybox");
    EXPECT_EQ(m_Settings->GetSkyboxMaterialID(), 0);
    MonoObject* isNull = Call("SkyboxIsNull");
    ASSERT_NE(isNull, nullptr);
    EXPECT_TRUE(*static_cast<mono_bool*>(mono_object_unbox(isNull)));
    // By now the settings no longer refer to the material, so it can be deleted.
    DeleteObjectInternal(material);
}
