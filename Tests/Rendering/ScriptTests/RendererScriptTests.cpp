// The Renderer script calls on real C#: a behaviour logs one line per case (material slots and
// their arrays, subsets, sorting, lightmap settings, flags, references, bounds and matrices, the
// immediate draw without a pass, a destroyed renderer), and the test checks the component behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_NoStandIns = SkipComponentStandIn(ClassID_MeshRenderer) && SkipComponentStandIn(ClassID_MeshFilter);
void RegisterRendererTestModules()
{
    RegisterModule_Shaders();
    RegisterModule_Textures();
    RegisterModule_Meshes();
    RegisterModule_Rendering();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterRendererTestModules);

Material* NewNamedMaterial(const char* name)
{
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetName(name);
    return material;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

int CountContaining(const std::vector<std::string>& texts, const std::string& part)
{
    int n = 0;
    for (const std::string& text : texts)
        n += text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

class RendererScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // renderer.material on a renderer without slots copies the default diffuse material.
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_Diffuse = NewObject<Shader>();
        m_Diffuse->Reset();
        m_Diffuse->SetScript(R"(Shader "Diffuse" { SubShader { Pass { Color (1,1,1,1) } } })");
        m_Mapper->AddShaderByOwnName(*m_Diffuse);
    }
    void TearDown() override
    {
        SetStaticObject("RendererCases", "a", nullptr);
        SetStaticObject("RendererCases", "b", nullptr);
        SetStaticObject("RendererCases", "gone", nullptr);
        DestroyAllGameObjects();
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_Material, &materials, false);
        for (Object* material : materials)
            DestroyObjectHighLevel(material);
        if (m_Mesh != nullptr)
            DestroyObjectHighLevel(m_Mesh);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        DestroyObjectHighLevel(m_Diffuse);
        DestroyObjectHighLevel(m_Mapper);
        BehaviourTest::TearDown();
    }

    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    Shader* m_Diffuse = nullptr;
    Mesh* m_Mesh = nullptr;
};
} // namespace

TEST_F(RendererScripts, CasesFromABehaviour)
{
    Material* a = NewNamedMaterial("A");
    Material* b = NewNamedMaterial("B");
    Material* gone = NewNamedMaterial("Gone");
    SetStaticObject("RendererCases", "a", GetOrCreateScriptingWrapper(a));
    SetStaticObject("RendererCases", "b", GetOrCreateScriptingWrapper(b));
    SetStaticObject("RendererCases", "gone", GetOrCreateScriptingWrapper(gone));
    DestroyObjectHighLevel(gone);

    // A unit cube's bounds, at (1, 2, 3) with scale 2.
    GameObject* holder = NewGameObject("cases");
    Transform* transform = holder->QueryComponent<Transform>();
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    m_Mesh = NewObject<Mesh>();
    m_Mesh->Reset();
    m_Mesh->SetBounds(AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)));
    std::string error;
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*holder, ClassID_MeshFilter, nullptr, &error));
    ASSERT_NE(nullptr, filter) << error;
    filter->SetSharedMesh(m_Mesh);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*holder, ClassID_MeshRenderer, nullptr, &error));
    ASSERT_NE(nullptr, renderer) << error;

    SetStaticInt("RendererCases", "mesh", m_Mesh->GetInstanceID());
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_NE(nullptr, AddBehaviour(*holder, "RendererCases"));
    RunFrame();
    std::vector<std::string> lines;
    for (const std::string& text : log.Texts(LogType::Log))
        if (text.find(": ") != std::string::npos)
            lines.push_back(text);
    const std::vector<std::string> expected = {
        "space: 1 2 3 1 1 1 | 1 2 3 -0.5 0.5",
        // No slots: sharedMaterial is null, material copies the default into a new slot 0; a null
        // shared material on an empty list leaves one empty slot.
        "slots: True 0 | Diffuse (Instance) 1 True | null",
        // The destroyed material's slot stays, empty; materials hands out copies and stores them.
        "arrays: A,null,B True | B (Instance),A (Instance) B (Instance),A (Instance) True | A,A (Instance)",
        "null arrays: NullReferenceException(material array is null) NullReferenceException(material array is null) 2",
        // Index 5 on two slots grows the list to six; negative and topmost indices change nothing.
        "subsets: 6 True True | 6",
        "sorting: -25536 25536 7 | [] 0",
        "lightmap: -1 3 -1 254 -1 | 2 3 0.5 0.25",
        "flags: False False True | False True False",
        "references: True True | True True",
        // The renderer keeps a copy; a null destination raises, a null block clears.
        "property blocks: 2.5 0 0 | NullReferenceException(dest property block is null) | 0",
        "render: none",
        "destroyed: NullReferenceException NullReferenceException NullReferenceException none",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));

    const std::vector<std::string> errors = log.Texts(LogType::Error);
    EXPECT_EQ(1, CountContaining(errors, "SetSubsetIndex: material index -1 is out of range")) << Joined(errors);
    EXPECT_EQ(1, CountContaining(errors, "SetSubsetIndex: material index 2147483647 is out of range"));
    EXPECT_EQ(2, CountContaining(errors, "Lightmap index must be less than 256"));
    // Once on the live renderer, once on the destroyed one: no pass was set.
    EXPECT_EQ(2, CountContaining(errors, "Render requires material.SetPass before!"));

    // The component behind: slot 5 holds subset 1, the others their own index.
    ASSERT_EQ(6u, renderer->GetSubsetIndices().size());
    EXPECT_EQ(1u, renderer->GetSubsetIndices()[5]);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(i, renderer->GetSubsetIndices()[i]);
    EXPECT_EQ(7, renderer->GetSortingOrderValue());
    EXPECT_EQ(7, renderer->GetSortingOrder());
    EXPECT_EQ(255, renderer->GetLightmapIndex());
    EXPECT_EQ(Vector4f(2.0f, 3.0f, 0.5f, 0.25f), renderer->GetLightmapTilingOffset());
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_TRUE(renderer->GetUseLightProbes());
    EXPECT_EQ(0, renderer->GetLightProbeAnchor().GetInstanceID());
    EXPECT_EQ(nullptr, renderer->GetCustomProperties());
    EXPECT_EQ(0u, renderer->GetCustomPropertiesHash());
}
