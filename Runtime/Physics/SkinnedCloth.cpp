/*
 * Runs cloth on the output of mesh skinning. UpdateFromSkinning copies the skinned vertices
 * through m_VertexMap into the cloth's arrays, hands them to the kit as constraints and remembers
 * the caller's buffers; once the scene has been stepped, WriteBackToSkinning writes the result
 * into those same buffers, so they must stay valid between the two calls. LateUpdate turns the
 * root bone's motion into an external acceleration and advances the fade, which scales the
 * distance limits. Create builds the kit cloth, and UpdateFromSkinning runs it again when the mesh
 * or its vertex count changes.
 */
#include "Runtime/Physics/SkinnedCloth.h"

#include <cstring>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

KAVRA_IMPLEMENT_SERIALIZE(SkinnedCloth)

static_assert(sizeof(ClothConstrainCoefficients) == 16 && sizeof(NxClothConstrainCoefficients) == 16,
              "coefficient records go to the kit as they are stored");

namespace
{
Vector3f ReadVector(const uint8_t* base, uint32_t i, uint32_t stride)
{
    Vector3f v;
    std::memcpy(&v, base + (size_t)i * stride, sizeof(v));
    return v;
}

void WriteVector(uint8_t* base, uint32_t i, uint32_t stride, const Vector3f& v)
{
    std::memcpy(base + (size_t)i * stride, &v, sizeof(v));
}
} // namespace

SkinnedCloth::SkinnedCloth(MemoryLabel label, ObjectCreationMode mode) : Cloth(label, mode)
{
    m_LateUpdateNode.behaviour = this;
    m_InverseRootRotation.SetIdentity();
}

SkinnedCloth::~SkinnedCloth()
{
    // Cloth's destructor releases the kit cloth; the renderer must not keep a link to us. A game
    // object that is not in memory is not loaded for that: destruction holds the creation lock.
    if (Object::IDToPointerNoLoad(GetGameObjectLink().GetInstanceID()) != nullptr)
        LinkRenderer(false);
    BehaviourUpdateList::RemoveBehaviour(m_LateUpdateNode);
}

void SkinnedCloth::Reset()
{
    Cloth::Reset();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

void SkinnedCloth::AddToManager()
{
    if (BehaviourUpdateList* list = GetLateBehaviourManager())
        list->AddBehaviour(m_LateUpdateNode, -1);
}

void SkinnedCloth::RemoveFromManager()
{
    BehaviourUpdateList::RemoveBehaviour(m_LateUpdateNode);
}

SkinnedMeshRenderer* SkinnedCloth::GetRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

void SkinnedCloth::LinkRenderer(bool link)
{
    if (SkinnedMeshRenderer* renderer = GetRenderer())
    {
        // Linking replaces whatever cloth the renderer had; unlinking clears the link just when it
        // points here, so another cloth's link survives this one's cleanup.
        if (link)
            renderer->SetSkinnedCloth(this);
        else if (renderer->GetSkinnedCloth() == this)
            renderer->SetSkinnedCloth(nullptr);
    }
}

Vector3f SkinnedCloth::RootPosition()
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    Transform* root = renderer != nullptr ? renderer->GetActualRootBone() : nullptr;
    // A renderer lost after creation leaves the cloth where it was.
    return root != nullptr ? root->GetPosition() : m_LastRootPosition;
}

void SkinnedCloth::Cleanup()
{
    Cloth::Cleanup();
    LinkRenderer(false);
}

void SkinnedCloth::Create()
{
    // Cleanup also clears the renderer link, which is why the link is set again below. Without a
    // mesh the method stops with the old kit cloth released and no link.
    Cleanup();
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return;
    m_LastRootPosition = RootPosition();
    m_LastRootVelocity = Vector3f::zero;
    // A disabled cloth keeps the link clear until it is enabled.
    if (GetEnabled())
        renderer->SetSkinnedCloth(this);
    m_Mesh = PPtr<Mesh>(mesh);
    // A failed build goes on with no vertices: the next skinning update finds the vertex map of the
    // wrong size and tries again.
    BuildClothMesh(false, true, 1);
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    NxScene* scene = manager != nullptr ? manager->GetClothScene() : nullptr;
    if (sdk != nullptr && scene != nullptr)
    {
        NxClothDesc desc;
        FillClothDesc(desc, false);
        desc.flags |= NX_CLF_DISABLE_COLLISION;
        m_KitCloth = desc.clothMesh != nullptr ? scene->createCloth(desc) : nullptr;
        // When createCloth fails, no cloth uses the cloth mesh, so it has to be released here.
        if (m_KitCloth == nullptr && desc.clothMesh != nullptr)
            sdk->releaseClothMesh(*desc.clothMesh);
        if (m_KitCloth != nullptr)
            m_KitScene = scene;
    }
    ApplyCoefficients();
    m_SkinnedPositions = m_SkinnedNormals = m_SkinnedTangents = nullptr;
    m_SkinnedStride = 0;
}

void SkinnedCloth::ApplyCoefficients()
{
    // Records already present keep their values and added ones get the defaults: growing from 100
    // to 120 vertices adds 20 records with a maxDistance of 0.05.
    m_Coefficients.resize(m_SyncedVertexCount);
    if (m_KitCloth == nullptr || m_Coefficients.empty())
        return;
    if (m_CurrentFade == 1.0f)
    {
        m_KitCloth->setConstrainCoefficients(
            reinterpret_cast<const NxClothConstrainCoefficients*>(m_Coefficients.data()), 16);
        return;
    }
    // The scaling is done on a copy so that the stored limits survive a fade. With a fade of 0.25,
    // a maxDistance of 0.2 goes to the kit as 0.05.
    std::vector<ClothConstrainCoefficients> faded(m_Coefficients);
    for (ClothConstrainCoefficients& c : faded)
        c.maxDistance *= m_CurrentFade;
    m_KitCloth->setConstrainCoefficients(reinterpret_cast<const NxClothConstrainCoefficients*>(faded.data()), 16);
}

bool SkinnedCloth::SetCoefficients(const ClothConstrainCoefficients* coefficients, size_t count)
{
    if (count != m_Coefficients.size() || (count != 0 && coefficients == nullptr))
    {
        ErrorStringObject("Number of coefficients must match number of vertices!", GetInstanceID());
        return false;
    }
    std::copy(coefficients, coefficients + count, m_Coefficients.begin());
    ApplyCoefficients();
    return true;
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Cloth::SetEnabled(enabled);
    if (enabled)
    {
        // Enabling starts with distance limits of zero and opens them over 0.1 seconds. The
        // positions and the root state are refreshed because they can be stale after a disabled
        // period; the first LateUpdate would otherwise take the whole distance travelled as one
        // frame's motion.
        m_CurrentFade = 0.0f;
        m_TargetFade = 1.0f;
        m_FadeTime = 0.1f;
        m_ResetPositions = true;
        LinkRenderer(true);
        m_LastRootPosition = RootPosition();
        m_LastRootVelocity = Vector3f::zero;
    }
    else
        LinkRenderer(false);
}

void SkinnedCloth::SetEnabledFading(bool enabled, float interpolationTime)
{
    // SetEnabled writes its own m_FadeTime of 0.1, so it has to come before the assignments below.
    // Fading out just sets the target; LateUpdate disables the cloth when the fade reaches 0.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_TargetFade = enabled ? 1.0f : 0.0f;
    m_FadeTime = interpolationTime;
}

void SkinnedCloth::LateUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetActiveClock().delta : 0.0f;
    if (m_KitCloth != nullptr)
    {
        const float tz = ClothRandom::Uniform();
        const float ty = ClothRandom::Uniform();
        const float tx = ClothRandom::Uniform();
        const Vector3f& r = GetRandomAcceleration();
        const Vector3f base = GetExternalAcceleration() + Vector3f(r.x * (1.0f - tx) - r.x * tx,
                                                                   r.y * (1.0f - ty) - r.y * ty,
                                                                   r.z * (1.0f - tz) - r.z * tz);
        const Vector3f p = RootPosition();
        const float k = delta > 1e-5f ? 1.0f / delta : 1.0f;
        // The root's velocity with its sign reversed: the cloth lags behind the motion.
        const Vector3f v = (m_LastRootPosition - p) * k;
        m_LastRootPosition = p;
        const Vector3f speed(v.x * std::fabs(v.x), v.y * std::fabs(v.y), v.z * std::fabs(v.z));
        // As v is already reversed, both terms push against a root that speeds up. If it goes from
        // rest to 2 units per second along x in a delta of 0.02, v.x is -2 and k is 50: at the
        // default scales the velocity term is -4 * 0.5 = -2 and the acceleration term is -(0 + 2)
        // * 50 = -100.
        const Vector3f a = base + speed * m_WorldVelocityScale - (m_LastRootVelocity - v) * k * m_WorldAccelerationScale;
        m_LastRootVelocity = v;
        m_KitCloth->setExternalAcceleration(NxVec3(a.x, a.y, a.z));
    }
    if (m_CurrentFade != m_TargetFade)
    {
        if (m_FadeTime == 0.0f)
            m_CurrentFade = m_TargetFade;
        else
        {
            // With a delta of 0.02 and a fade time of 0.1 the step is 0.2, about five frames for a
            // full fade. The min and max land exactly on the target, which the equality tests on
            // the fade rely on.
            const float step = delta / m_FadeTime;
            if (m_CurrentFade > m_TargetFade)
                m_CurrentFade = std::max(m_CurrentFade - step, m_TargetFade);
            else
                m_CurrentFade = std::min(m_CurrentFade + step, m_TargetFade);
        }
        ApplyCoefficients();
        if (m_CurrentFade == 0.0f && m_TargetFade == 0.0f)
            SetEnabled(false);
    }
}

void SkinnedCloth::UpdateFromSkinning(const Vector3f* positions, const Vector3f* normals, const Vector4f* tangents,
                                      uint32_t stride)
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // The loops below run over m_VertexMap, so it has to fit the mesh before count is read: a
    // different mesh, or the same one with another vertex count, forces a rebuild.
    if ((mesh != nullptr ? mesh->GetInstanceID() : 0) != m_Mesh.GetInstanceID() || (mesh != nullptr && mesh->GetVertexCount() != m_VertexMap.size()))
        Create();
    if (positions == nullptr || stride < sizeof(Vector3f))
        return;
    SkinnedMeshRenderer* current = GetRenderer();
    Transform* root = current != nullptr ? current->GetActualRootBone() : nullptr;
    // Cached here so that WriteBackToSkinning, which runs in a worker job, needs no access to the
    // transform. The conjugate is the inverse for a unit quaternion.
    if (root != nullptr)
        QuaternionToMatrix3x3(Conjugate(root->GetRotation()), m_InverseRootRotation);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(positions);
    const uint8_t* n = reinterpret_cast<const uint8_t*>(normals);
    const uint32_t count = (uint32_t)m_VertexMap.size();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t j = m_VertexMap[i];
        if (j >= m_Vertices.size())
            continue;
        m_Vertices[j] = ReadVector(p, i, stride);
        if (n != nullptr)
            m_Normals[j] = ReadVector(n, i, stride);
    }
    if (m_KitCloth != nullptr)
    {
        // Puts the simulated vertices onto the skin once after enabling; the constraint positions
        // alone would not place them there.
        if (m_ResetPositions)
        {
            m_ResetPositions = false;
            m_KitCloth->setPositions(m_Vertices.data(), 12);
        }
        m_KitCloth->setConstrainPositions(m_Vertices.data(), 12);
        if (normals != nullptr)
            m_KitCloth->setConstrainNormals(m_Normals.data(), 12);
    }
    m_SkinnedPositions = const_cast<uint8_t*>(p);
    m_SkinnedNormals = const_cast<uint8_t*>(n);
    m_SkinnedTangents = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(tangents));
    m_SkinnedStride = stride;
}

void SkinnedCloth::WriteBackToSkinning()
{
    if (m_SkinnedPositions == nullptr)
        return;
    const uint32_t synced = std::min<uint32_t>(m_SyncedVertexCount, (uint32_t)m_Vertices.size());
    for (uint32_t i = 0; i < synced; ++i)
    {
        // Rotated in place per cloth vertex, before the copy loop, so an entry shared by several
        // mesh vertices is turned once and not per copy. A second call without a new simulation
        // result would turn it again.
        m_Vertices[i] = m_InverseRootRotation.MultiplyVector3(m_Vertices[i]);
        if (i < m_Normals.size())
            m_Normals[i] = m_InverseRootRotation.MultiplyVector3(m_Normals[i]);
    }
    const uint32_t count = (uint32_t)m_VertexMap.size();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t j = m_VertexMap[i];
        if (j >= m_Vertices.size())
            continue;
        WriteVector(m_SkinnedPositions, i, m_SkinnedStride, m_Vertices[j]);
        if (m_SkinnedNormals != nullptr)
            WriteVector(m_SkinnedNormals, i, m_SkinnedStride, m_Normals[j]);
    }
    // Tangents are not simulated; the skinned ones are just rotated. Three floats are read and
    // written, so the fourth component of the Vector4f stays as skinning left it.
    if (m_SkinnedTangents != nullptr)
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vector3f t = ReadVector(m_SkinnedTangents, i, m_SkinnedStride);
            WriteVector(m_SkinnedTangents, i, m_SkinnedStride, m_InverseRootRotation.MultiplyVector3(t));
        }
}
