// The procedural script calls from real C#: a checker material recoloured and regenerated from
// script and its texels read back with GetPixels32, the property descriptions, settings and
// presets, and the null-object raise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "ProceduralMaterials/ProceduralGraphs.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsModule.h"
#include "Runtime/ProceduralMaterials/ProceduralScriptBindings.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/TexturesModule.h"

using namespace proceduraltest;

namespace
{
// The calls run while static objects are initialised, before main starts the tests, and the bools
// exist to give them a place to run. Textures stand first because initialisers in one source file
// run in the order they are written.
const bool s_TexturesAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_ProceduralAdded = AddBehaviourTestModule(&RegisterModule_ProceduralMaterials);

// A null result becomes the text "<null>", so a failed call shows as a readable mismatch instead
// of a null dereference.
std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

class ProceduralScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ASSERT_NE(nullptr, GetSubstanceSystem());
        m_Package = Make<SubstanceArchive>();
        // The base 100 ties the parts together: the package, the inputs and the output textures at
        // 110 and 111 all have to use the same one.
        const std::vector<uint8_t> bytes = proceduralkit::WritePackage({CheckerGraph("checker", 100)});
        m_Package->GetPackageBytes().assign(bytes.data(), bytes.data() + bytes.size());
        m_Material = Make<ProceduralMaterial>();
        m_Material->SetName("checker");
        m_Material->SetPrototypeName("checker");
        m_Material->SetPackagePPtr(PPtr<SubstanceArchive>(m_Package->GetInstanceID()));
        m_Material->GetInputs() = CheckerInputs(100);
        // Gives the first input a range, which Describe prints as True/0/1. The two inputs without
        // one print False and the full float range.
        m_Material->GetInputs()[0].flags |= kSubstanceInputClamp;
        m_Material->GetInputs()[0].minimum = 0;
        m_Material->GetInputs()[0].maximum = 1;
        for (uint32_t uid : {110u, 111u})
        {
            ProceduralTexture* texture = Make<ProceduralTexture>();
            texture->SetName(uid == 110 ? "checker_checker" : "checker_gradient");
            // The uid fills both halves of the 64-bit value, so 110 becomes 110 * 2^32 + 110.
            texture->SetSubstanceTextureUID((uint64_t)uid << 32 | uid);
            texture->SetFormat(1);
            texture->SetType(1);
            texture->SetMaterialInstanceID(m_Material->GetInstanceID());
            texture->PostLoad(0);
            m_Material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
            m_Textures.push_back(texture);
        }
        m_Material->SetFlags(kProceduralReadable);
        // Has to follow the package and texture references set above; the assertion after it then
        // checks the finished material.
        m_Material->ResolveReferences(false);
        ASSERT_FALSE(m_Material->IsUnusable());
    }
    void TearDown() override
    {
        // The material goes first because it refers to the textures and the package. The system is
        // updated once they are gone, while the base fixture still stands.
        DeleteObjectInternal(m_Material);
        for (ProceduralTexture* t : m_Textures)
            DeleteObjectInternal(t);
        DeleteObjectInternal(m_Package);
        GetSubstanceSystem()->Update();
        BehaviourTest::TearDown();
    }
    MonoObject* Call(const char* method)
    {
        void* args[] = {GetOrCreateScriptingWrapper(m_Material)};
        return CallStatic("ProceduralProbe", method, args);
    }

    SubstanceArchive* m_Package = nullptr;
    ProceduralMaterial* m_Material = nullptr;
    std::vector<ProceduralTexture*> m_Textures;
};
} // namespace

TEST_F(ProceduralScripts, AColourSetFromScriptIsGeneratedAndReadBack)
{
    // 8 x 8, two cells: (0, 0) the colour, (6, 1) blue; a 0 x 0 block still gives one element.
    EXPECT_EQ("64 0,255,0,255 0,0,255,255 one=1 0,255,0,255 generated=True type=Diffuse", Text(Call("Recolour")));
}

TEST_F(ProceduralScripts, DescriptionsAndPropertiesReachScripts)
{
    // The leading 3 counts the inputs and textures=2 the pair made in SetUp. 3.402823E+38 is the
    // largest float as C# prints it with seven digits.
    EXPECT_EQ("3: colour/Color4/True/0/1/0 $outputsize/Vector2/False/-3.402823E+38/3.402823E+38/0 "
              "$randomseed/Float/False/-3.402823E+38/3.402823E+38/0 size=3,3 colour=1,0 has=True,False "
              "readable=True loadTime=True behaviour=Generate rate=42 supported=True usage=One textures=2 missing=True "
              "processing=False",
              Text(Call("Describe")));
}

TEST_F(ProceduralScripts, SettingsPresetsAndCachesPassThrough)
{
    // Not linked: the cache size reads 4 (None) and a new one has no record to go to.
    EXPECT_EQ("7 DoNothing Half True -1 True True False cache=None,None", Text(Call("Settings")));
}

TEST_F(ProceduralScripts, NullObjectsRaise)
{
    EXPECT_EQ("NullReferenceException NullReferenceException NullReferenceException", Text(CallStatic("ProceduralProbe", "NullCalls")));
    EXPECT_EQ(41, GetProceduralScriptBindingCount());
    int found = 0;
    // 22 is the length of the prefix without its terminator, so names that go on after
    // "Procedural" match as well. The sum checks the table of registered calls against the
    // module's own count: a binding that was counted but not registered would leave it below 41.
    for (int i = 0; i < GetRegisteredInternalCallCount(); ++i)
        found += std::strncmp(GetRegisteredInternalCall(i).name, "KavraEngine.Procedural", 22) == 0;
    EXPECT_EQ(41, found);
}
