// Particle system components updated as jobs on worker threads while the main thread does what the
// frame does between the start and the completion of the updates: a mesh that the systems emit
// from is changed, a script reads particles, the render manager prepares the frame. Run under
// ThreadSanitizer too; every such access must wait for the jobs first.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
// The comma expression runs the registration during static initialisation and then yields true, so
// the module is registered before a test body creates a system.
const bool s_ParticlesThreadModule = (RegisterModule_Particles(), true);

// One simulation step a frame.
constexpr float kFrameDelta = 0.025f;

// All three vertices share one z, so a point emitted from the triangle has that z too. The tests
// use this to tell which version of the mesh a particle was born on. The caller deletes the mesh.
Mesh* TriangleMesh(float z)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f vertices[3] = {Vector3f(0, 0, z), Vector3f(2, 0, z), Vector3f(0, 2, z)};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_TRUE(mesh->SetVertices(vertices, 3));
    EXPECT_TRUE(mesh->SetNormals(normals, 3));
    EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles));
    return mesh;
}

class ParticleSystemThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ParticlesThreadModule);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        m_Time->SetFixedDeltaTime(0.0125f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body at once, possibly between BeginUpdateAll and
        // EndUpdateAll. The sync has to come before the systems are deleted.
        ParticleSystemScheduling::SyncJobs();
        for (GameObject* go : m_Objects)
            DeleteGameObjectTree(go);
        // The active list is shared by all systems, so one left in it would carry over into the
        // next test.
        EXPECT_TRUE(ParticleSystemCore::GetActiveSystems().empty());
        // The saved manager goes back into the context before the temporary one is deleted, so the
        // context never points to a deleted object.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
        SetIsWorldPlaying(m_WasPlaying);
    }

    // A playing system on a new active game object (the attach is its activation).
    ParticleSystem& AddSystem(const char* name, Mesh* mesh, float rate)
    {
        GameObject* go = NewGameObject(name);
        m_Objects.push_back(go);
        ParticleSystem* system = NewObject<ParticleSystem>();
        system->Reset();
        ParticleSystemCore& core = system->GetCore();
        // The object was pushed above, so seeds start at 1: the first system gets 1, the 64th gets
        // 64. No two systems of a test share a seed.
        core.GetReadOnlyState().randomSeed = (uint32_t)m_Objects.size();
        InitialModule& initial = core.GetInitialModule();
        // A lifetime of 1 s outlasts the longest run here, 12 frames of 0.025 s or 0.3 s, so no
        // particle dies and the arrays only grow. Zero speed keeps each particle where it was
        // born.
        initial.startLifetime.scalar = 1.0f;
        initial.startSpeed.scalar = 0.0f;
        initial.maxNumParticles = 5000;
        // Must follow the writes to the scalars, which are set directly.
        initial.startLifetime.BuildOptimizedForms();
        initial.startSpeed.BuildOptimizedForms();
        core.GetEmissionModule().rate.scalar = rate;
        core.GetEmissionModule().rate.BuildOptimizedForms();
        if (mesh != nullptr)
        {
            system->GetShapeModule().type = kShapeMesh;
            system->GetShapeModule().m_Mesh = mesh;
        }
        // Attaching comes last because it activates the system, which then starts with its seed,
        // rates and shape already set.
        go->AttachComponent(*system);
        EXPECT_TRUE(core.IsPlaying());
        return *system;
    }

    // The inputs keep a pointer to the scheduler, so it must live until the update that uses them
    // has ended.
    ParticleFrameInputs Inputs(JobScheduler& scheduler) const
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = kFrameDelta;
        inputs.particleRaycastBudget = 256;
        inputs.scheduler = &scheduler;
        return inputs;
    }

    TimeManager* m_Time = nullptr;
    // TearDown deletes these objects. A test that deletes them itself must also clear the list.
    std::vector<GameObject*> m_Objects;

private:
    bool m_WasPlaying = false;
    Object* m_SavedTime = nullptr;
};
} // namespace

// Even frames change the mesh while an update is open, odd frames read particles. Each odd frame
// then checks that the particles born since the change lie on the moved mesh.
TEST_F(ParticleSystemThreads, SixtyFourSystemsOnFourWorkersMeetAMeshChangeAndScriptReadsBetweenTheirUpdates)
{
    JobScheduler scheduler(4, JobScheduler::kGroupCount, -1);
    Mesh* mesh = TriangleMesh(0.0f);
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 64; ++i)
        systems.push_back(&AddSystem("Emitter", mesh, 600.0f));
    ASSERT_EQ(64u, ParticleSystemCore::GetActiveSystems().size());
    for (ParticleSystem* system : systems)
    {
        ASSERT_TRUE(system->GetShapeModule().IsLinkedToMesh());
        // Three entries match the triangle's three vertices, so the table was already filled when
        // the system was activated.
        ASSERT_EQ(3u, system->GetShapeModule().GetVertexTable().size());
    }
    ASSERT_NE(nullptr, GetMessageHandler().GetDispatchFunction(ClassID_ParticleSystem, kOnDidModifyMesh.messageID));

    float z = 0.0f;
    std::vector<size_t> bornAfterChange(systems.size(), 0);
    for (int frame = 0; frame < 12; ++frame)
    {
        ParticleSystemScheduling::BeginUpdateAll(Inputs(scheduler));
        // Must hold until something syncs, even if the workers have already finished; otherwise
        // the checks for false further down would prove nothing.
        ASSERT_TRUE(ParticleSystemScheduling::JobsInFlight());
        if (frame % 2 == 0)
        {
            // The mesh tables change while the jobs may read them: the change waits for the jobs.
            z = (float)(frame + 1);
            // Frames 0, 2, 4 to 10 give z = 1, 3, 5 to 11. The value only rises, so a particle
            // from an earlier mesh has a smaller z.
            const Vector3f moved[3] = {Vector3f(0, 0, z), Vector3f(2, 0, z), Vector3f(0, 2, z)};
            // No explicit sync comes before this call: SetVertices itself has to cause the wait,
            // which the next check confirms.
            ASSERT_TRUE(mesh->SetVertices(moved, 3));
            EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
            for (size_t i = 0; i < systems.size(); ++i)
                bornAfterChange[i] = systems[i]->GetCore().GetParticles().array_size();
        }
        else
        {
            // A script's read: the binding syncs first, then reads what the jobs wrote.
            ParticleSystemScheduling::SyncJobs();
            EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
            // Frames 1, 3, 5 to 11 pick the systems with those indices, so each read looks at a
            // different one.
            ParticleSystemCore& read = systems[(size_t)frame % systems.size()]->GetCore();
            std::vector<ScriptParticle> particles(read.GetParticles().array_size());
            ASSERT_EQ(particles.size(), read.GetParticles(particles.data(), particles.size()));
            ASSERT_FALSE(particles.empty());
            // Everything still alive was born on the current mesh or an earlier one.
            for (const ScriptParticle& p : particles)
                EXPECT_LE(p.position.z, z);
        }
        // Closes the frame on both paths, although the jobs were already synced above.
        ParticleSystemScheduling::EndUpdateAll();

        if (frame % 2 == 1)
        {
            // The particles born after the change lie on the moved mesh.
            for (size_t i = 0; i < systems.size(); ++i)
            {
                const ParticleSystemParticles& ps = systems[i]->GetCore().GetParticles();
                // At 600 particles a second a 0.025 s frame adds about 15, so the last ten are all
                // newer than the stored count. The check also keeps the unsigned subtraction below
                // from wrapping.
                ASSERT_GT(ps.array_size(), bornAfterChange[i] + 10) << i;
                for (size_t p = ps.array_size() - 10; p < ps.array_size(); ++p)
                    ASSERT_EQ(z, ps.position[p].z) << "system " << i << " particle " << p;
            }
        }
    }
    // One step a frame for every system: each was updated by exactly one job a frame.
    for (ParticleSystem* system : systems)
        EXPECT_EQ(12, system->GetCore().steppedCount);
    // The systems go first because their shape modules still point to the mesh. Clearing the list
    // stops TearDown from deleting the objects twice.
    for (GameObject* go : m_Objects)
        DeleteGameObjectTree(go);
    m_Objects.clear();
    DeleteObjectInternal(mesh);
}

TEST_F(ParticleSystemThreads, TheRenderManagerWaitsForTheJobsBeforeItUpdatesRenderersAndRendersCameras)
{
    JobScheduler scheduler(4, JobScheduler::kGroupCount, -1);
    for (int i = 0; i < 8; ++i)
        AddSystem("Emitter", nullptr, 300.0f);
    RenderManager manager;
    typedef void (RenderManager::*Pass)();
    const struct
    {
        const char* name;
        Pass pass;
    } passes[] = {{"UpdateAllRenderers", &RenderManager::UpdateAllRenderers},
                  {"RenderOffscreenCameras", &RenderManager::RenderOffscreenCameras},
                  {"RenderCameras", &RenderManager::RenderCameras}};
    for (const auto& pass : passes)
    {
        SCOPED_TRACE(pass.name);
        // Each pass gets a new batch of jobs. With a single batch the first pass would sync it,
        // and the other two would have nothing to wait for.
        ParticleSystemScheduling::BeginUpdateAll(Inputs(scheduler));
        ASSERT_TRUE(ParticleSystemScheduling::JobsInFlight());
        (manager.*pass.pass)();
        EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
        ParticleSystemScheduling::EndUpdateAll();
    }
}

TEST_F(ParticleSystemThreads, EachFrameTheSystemsTakeTheirTransformTheClockAndTheirCollisionSettings)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    ParticleSystem& system = AddSystem("Moved", nullptr, 10.0f);
    // These settings are made after activation, so the checks below show that the update itself
    // picks them up.
    system.collisionModule.SetEnabled(true);
    system.collisionModule.type = 1;
    system.collisionModule.quality = 2;
    system.collisionModule.collisionMessages = true;
    Transform& transform = *system.GetGameObject().QueryComponent<Transform>();
    // The quaternion (0, h, 0, h) is a 90 degree turn about y, as h = sin 45° = cos 45°, about
    // 0.7071.
    const float h = std::sqrt(0.5f);
    transform.SetPosition(Vector3f(1, 2, 3));
    transform.SetRotation(Quaternionf(0, h, 0, h));
    transform.SetLocalScale(Vector3f(2, 3, 4));

    ParticleSystemScheduling::BeginUpdateAll(Inputs(scheduler));
    ParticleSystemScheduling::EndUpdateAll();
    ParticleSystemCore& core = system.GetCore();
    const ParticleSystemJobState& js = core.jobState;
    EXPECT_TRUE(js.collisionEnabled);
    EXPECT_EQ(1, js.collisionType);
    EXPECT_EQ(2, js.collisionQuality);
    EXPECT_TRUE(js.collisionMessages);
    EXPECT_TRUE(js.environment.gameObjectActive);
    EXPECT_TRUE(js.environment.worldPlaying);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), js.environment.fixedDeltaTime);
    EXPECT_EQ(m_Time->GetCurrentTime(), js.environment.time);
    // The emitter's matrix has no scale; the scale goes separately.
    const Matrix4x4f expected = transform.GetLocalToWorldMatrixNoScale();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m_Data[i], core.GetState().localToWorld.m_Data[i], 1e-6f) << i;
    EXPECT_NEAR(1.0f, core.GetState().localToWorld.GetPosition().x, 1e-6f);
    // Element 8 is the x part of the z axis in column-major order: 2 * h * h = 1.
    EXPECT_NEAR(1.0f, std::fabs(core.GetState().localToWorld.m_Data[8]), 1e-6f); // z axis turned onto x
    const Vector3f scale = core.GetState().emitterScale;
    EXPECT_NEAR(2.0f, scale.x, 1e-5f);
    EXPECT_NEAR(3.0f, scale.y, 1e-5f);
    EXPECT_NEAR(4.0f, scale.z, 1e-5f);
    // The emitter's own world position must map back to the local origin.
    const Vector3f back = core.GetState().worldToLocal.MultiplyPoint3(Vector3f(1, 2, 3));
    EXPECT_NEAR(0.0f, back.x, 1e-5f);
    EXPECT_NEAR(0.0f, back.y, 1e-5f);
    EXPECT_NEAR(0.0f, back.z, 1e-5f);

    // A world that does not play starts nothing on activation.
    SetIsWorldPlaying(false);
    GameObject& go = system.GetGameObject();
    go.SetActive(false);
    // Stopping and clearing while inactive removes what the first activation started, so a system
    // found playing afterwards could only have been started by the second.
    system.GetCore().Stop();
    system.GetCore().Clear(true);
    go.SetActive(true);
    EXPECT_FALSE(system.GetCore().IsPlaying());
    EXPECT_FALSE(system.GetCore().IsInList());
    SetIsWorldPlaying(true);
}
