// KavraEngine.ParticleSystemRenderer driven by real C#: the plain fields stored as given, the mesh
// reference and the caches its setter rebuilds, and a destroyed renderer, checked in the script's
// lines and in the component.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Support/LogCapture.h"

namespace
{
void RegisterParticleSystemRendererTestModules()
{
    RegisterModule_Rendering();
    RegisterModule_Particles();
}
// The initialiser runs with the program's other statics, before a test body starts, so both
// modules are registered in time; the stored result is what the test asserts first.
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterParticleSystemRendererTestModules);

class ParticleSystemRendererScripts : public BehaviourTest
{
};
} // namespace

TEST_F(ParticleSystemRendererScripts, CasesFromCSharp)
{
    ASSERT_TRUE(s_ModulesAdded);
    GameObject* holder = NewGameObject("particles");
    GameObject* gone = NewGameObject("gone");
    std::string error;
    ParticleSystemRenderer* renderer =
        static_cast<ParticleSystemRenderer*>(AddComponent(*holder, ClassID_ParticleSystemRenderer, nullptr, &error));
    ASSERT_NE(nullptr, renderer) << error;
    ParticleSystemRenderer* dead =
        static_cast<ParticleSystemRenderer*>(AddComponent(*gone, ClassID_ParticleSystemRenderer, nullptr, &error));
    ASSERT_NE(nullptr, dead) << error;
    Mesh* mesh = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
    mesh->Reset();
    const Vector3f triangle[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(triangle, 3));
    // Deliberately not the plain 0, 1, 2 order, so the check of the cached indices at the end
    // cannot pass on a generated sequence.
    const uint32_t indices[3] = {0, 2, 1};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles));
    // The wrappers are made while all three native objects exist. The wrapper of dead then
    // outlives its component, which is the state the five refusals need; the pointer dead itself
    // must not be used after the destroy below.
    void* arguments[3] = {GetOrCreateScriptingWrapper(renderer), GetOrCreateScriptingWrapper(dead),
                          GetOrCreateScriptingWrapper(mesh)};
    DestroyObjectHighLevel(gone);
    // Capturing starts after the destroy, so the error check covers the script run alone.
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("ParticleSystemRendererCases", "Run", arguments);
    const std::string expected =
        "defaults: Billboard 2 0 0 0.5 True "
        "plain: Stretch -3 0.25 2 -1 "
        "any mode: 7 "
        "mesh: True "
        "cleared: True "
        "destroyed: NullReferenceException() NullReferenceException() NullReferenceException() "
        "NullReferenceException() NullReferenceException()";
    EXPECT_EQ(expected, TakeEvents());
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // The component behind the script's last writes: the mesh set again was cached.
    EXPECT_EQ(ParticleSystemRenderer::kRenderMesh, renderer->GetRenderMode());
    // Both negative numbers come back unchanged: neither setter clamps.
    EXPECT_EQ(-1.0f, renderer->GetMaxParticleSize());
    EXPECT_EQ(-3.0f, renderer->GetLengthScale());
    // The reference is compared by instance ID and the cached pointer on its own line, because the
    // setter has to bring both up to date.
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetMesh(0).GetInstanceID());
    EXPECT_EQ(mesh, renderer->GetCachedMesh(0));
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1}),
              std::vector<uint16_t>(renderer->GetCachedMeshIndices(0).begin(), renderer->GetCachedMeshIndices(0).end()));
    // The renderer goes first, while the mesh it refers to still exists.
    DestroyObjectHighLevel(holder);
    DestroyObjectHighLevel(mesh);
}
