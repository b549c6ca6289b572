// Capsule controllers: collide and slide over the scene's capsule sweeps. A move runs three passes
// along the up axis (Y): up (the displacement's rise, then the step offset when walking on
// ground), sideways (sliding along what is too steep to walk), and down (the displacement's fall
// plus the step taken back). Each pass stops skin width short of what it meets.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"

namespace
{
// Bounds the sweeps one pass may take. In a corner the leftover motion can bounce between
// surfaces, and whatever is still left after the eighth round is dropped.
const uint32_t kMaxSlideIterations = 8;
// More than one hit is asked for because Blocks may discard the first ones, such as the
// controller's own actor, and the obstacle behind them still has to be found.
const uint32_t kMaxSweepHits = 64;
// A zero skin still keeps the capsule off surfaces by this much, so sweeps never start inside.
const float kMinimumContactOffset = 1e-3f;

bool Finite(float v)
{
    return std::isfinite(v);
}

struct Vec
{
    float x, y, z;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(float s) const { return {x * s, y * s, z * s}; }
    float Dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
    float Length() const { return std::sqrt(Dot(*this)); }
};

Vec ToVec(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}
NxVec3 ToNx(const Vec& v)
{
    return NxVec3(v.x, v.y, v.z);
}

// Tells Slide how to treat a contact: up and step end at the first hit, side goes on along the
// surface, and down ends on walkable ground but slides on over steeper ground.
enum Pass
{
    kPassUp,
    kPassStep,
    kPassSide,
    kPassDown,
};
} // namespace

bool NxCapsuleControllerDesc::isValid() const
{
    // Finiteness is tested before the ranges because every comparison with NaN is false, so a NaN
    // radius would slip through `radius <= 0.0f`.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    if (!Finite(radius) || !Finite(height) || !Finite(skinWidth) || !Finite(stepOffset) || !Finite(slopeLimit))
        return false;
    if (radius <= 0.0f || height <= 0.0f || skinWidth < 0.0f || stepOffset < 0.0f || slopeLimit < 0.0f)
        return false;
    // Only Y is accepted as the up axis, since the passes in move and the slope test in Slide are
    // written for it.
    return upDirection == 1;
}

// One move of one controller: its hits so far and the shapes already reported.
struct NxControllerInternals
{
    NxController& controller;
    uint32_t groups;
    // Once the motion left in a pass is shorter than this, the pass ends and the rest is dropped.
    float minDist;
    // Collision bits gathered over all passes of the move; move reads them at the end for the
    // caller and for the grounded state.
    uint32_t flags = 0;
    // Together with the next list this lives for one move, so a shape touched in several passes or
    // rounds reaches the callback once per move.
    std::vector<const NxShape*> reported;
    std::vector<NxController*> reportedControllers;

    NxControllerInternals(NxController& c, uint32_t g, float m) : controller(c), groups(g), minDist(m) {}

    float ContactOffset() const { return std::max(controller.m_Desc.skinWidth, kMinimumContactOffset); }

    // Whether a sweep hit counts: the own actor and (by the interaction flag) other controllers
    // are left out.
    bool Blocks(const NxSweepQueryHit& hit, NxController*& other) const
    {
        other = nullptr;
        if (hit.hitShape == nullptr)
            return false;
        const NxActor& actor = hit.hitShape->getActor();
        if (&actor == controller.m_Actor)
            return false;
        // From here on `other` tells the two kinds of obstacle apart: null for ordinary scene
        // geometry, otherwise the controller that owns the hit actor. Report picks its callback by
        // it.
        other = controller.m_Manager->FindByActor(actor);
        if (other == nullptr)
            return true;
        switch (controller.m_Desc.interactionFlag)
        {
            case NXIF_INTERACTION_EXCLUDE:
                return false;
            case NXIF_INTERACTION_USE_FILTER:
            {
                // The own actor's first shape stands for the whole controller in the scene's
                // filter. An actor without shapes has nothing to filter by, so the other
                // controller blocks.
                const NxActor* own = controller.m_Actor;
                return own->getNbShapes() == 0 || controller.m_Scene->ShouldCollide(*own->getShapes()[0], *hit.hitShape);
            }
            default:
                return true;
        }
    }

    // The nearest blocking hit of the capsule at `centre` swept along `motion`.
    bool Sweep(const Vec& centre, const Vec& motion, NxSweepQueryHit& nearest, NxController*& other) const
    {
        // `centre` is the middle of the capsule and the height is measured between the centres of
        // its two round ends. With height 1 and radius 0.5 the ends sit at -0.5 and +0.5, and the
        // capsule is 2 tall.
        const float half = 0.5f * controller.m_Desc.height;
        const Vec p0 = centre - Vec{0.0f, half, 0.0f};
        const Vec p1 = centre + Vec{0.0f, half, 0.0f};
        std::vector<NxSweepQueryHit> hits;
        controller.m_Scene->linearCapsuleSweep(ToNx(p0), ToNx(p1), controller.m_Desc.radius, ToNx(motion),
                                               NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, groups, kMaxSweepHits,
                                               hits);
        // Distances are not compared here: the first accepted hit wins, so `nearest` relies on the
        // sweep listing its hits by distance. When nothing blocks, `nearest` is left as it was and
        // `other` may hold an ignored controller, so neither may be used after false.
        for (const NxSweepQueryHit& hit : hits)
            if (Blocks(hit, other))
            {
                nearest = hit;
                return true;
            }
        return false;
    }

    void Report(const NxSweepQueryHit& hit, NxController* other, const Vec& direction, float length)
    {
        // Without a callback the lists stay empty as well, since nothing else reads them.
        NxUserControllerHitReport* callback = controller.m_Desc.callback;
        if (callback == nullptr)
            return;
        if (other != nullptr)
        {
            // Another controller is recognised by its pointer, not by the shape that was hit, and
            // goes to onControllerHit instead of onShapeHit.
            if (std::find(reportedControllers.begin(), reportedControllers.end(), other) != reportedControllers.end())
                return;
            reportedControllers.push_back(other);
            NxControllersHit record;
            record.controller = &controller;
            record.other = other;
            callback->onControllerHit(record);
            return;
        }
        if (std::find(reported.begin(), reported.end(), hit.hitShape) != reported.end())
            return;
        reported.push_back(hit.hitShape);
        NxControllerShapeHit record;
        record.controller = &controller;
        record.shape = hit.hitShape;
        record.worldPos = NxExtendedVec3(hit.point.x, hit.point.y, hit.point.z);
        record.worldNormal = hit.normal;
        // Direction and length describe the motion the pass started with, not the shortened and
        // deflected rest at the time of the hit.
        record.dir = ToNx(direction);
        record.length = length;
        callback->onShapeHit(record);
    }

    // Collide and slide from `position` along `motion`; answers how far up the pass went (the
    // step pass's lift).
    float Slide(Vec& position, const Vec& motion, Pass pass)
    {
        // The limit is compared with the normal's Y, so it acts as the cosine of the steepest
        // walkable angle: 0.707 allows about 45 degrees, and a larger value allows less.
        const float slope = controller.m_Desc.slopeLimit;
        const float offset = ContactOffset();
        const float startY = position.y;
        const float motionLength = motion.Length();
        // A zero motion has no direction; leaving here avoids the division by zero below.
        if (motionLength <= 0.0f)
            return 0.0f;
        const Vec motionDirection = motion * (1.0f / motionLength);
        Vec remaining = motion;
        for (uint32_t i = 0; i < kMaxSlideIterations; ++i)
        {
            const float length = remaining.Length();
            // The tiny fixed bound protects the next division even when minDist is 0.
            if (length <= 1e-7f || length < minDist)
                break;
            const Vec direction = remaining * (1.0f / length);
            NxSweepQueryHit hit;
            NxController* other = nullptr;
            // The sweep reaches a skin width further, so surfaces inside the skin are met too.
            if (!controller.m_Collision || !Sweep(position, direction * (length + offset), hit, other) ||
                hit.t >= length + offset)
            {
                // With a free path, or with collision switched off, the whole rest is travelled at
                // once and the pass is over.
                position = position + remaining;
                break;
            }
            Vec normal = ToVec(hit.normal);
            // The normal is made to face against the motion, so that the walkable test and the
            // projection below don't depend on which side of a surface the sweep reports.
            if (normal.Dot(direction) > 0.0f)
                normal = normal * -1.0f;
            // Stops the contact offset short of the hit. With length 0.5, offset 0.1 and a hit at
            // 0.35 the capsule advances 0.25. A hit at 0.05, already inside the skin, gives 0
            // rather than a step backwards.
            const float advance = std::max(0.0f, std::min(length, hit.t - offset));
            position = position + direction * advance;
            // The second test matters when the limit is 0: without it a vertical wall, whose
            // normal has a Y of 0, would count as ground.
            const bool walkable = normal.y >= slope && normal.y > 0.0f;
            // The step pass is only a trial lift, so what it bumps into overhead is neither
            // reported nor flagged.
            if (pass != kPassStep)
                Report(hit, other, motionDirection, motionLength);
            switch (pass)
            {
                // A ceiling ends the rise; the motion left over is dropped instead of sliding
                // along it.
                case kPassUp:
                    flags |= NXCC_COLLISION_UP;
                    return position.y - startY;
                case kPassStep:
                    return position.y - startY;
                case kPassSide:
                    // Walkable slopes raise no side flag: the capsule simply follows them, uphill
                    // too, because their Y component is kept below.
                    if (!walkable)
                        flags |= NXCC_COLLISION_SIDES;
                    break;
                case kPassDown:
                    // Any surface facing upwards sets the flag, even one too steep to walk.
                    // Walkability decides only whether the fall ends here or slides on.
                    if (normal.y > 0.0f)
                        flags |= NXCC_COLLISION_DOWN;
                    if (walkable)
                        return position.y - startY;
                    break;
            }
            // What is left slides along the surface; walls do not lift the capsule sideways.
            Vec rest = direction * (length - advance);
            // Removes the part of the rest that points into the surface. A rest of (1, 0, 0)
            // against the normal (-0.6, 0, 0.8) has a dot product of -0.6 and becomes (0.64, 0,
            // 0.48), so the capsule goes on more slowly along the wall.
            rest = rest - normal * rest.Dot(normal);
            if (pass == kPassSide && !walkable)
                rest.y = 0.0f;
            // A fall deflected by one steep slope can be turned upwards by a second one facing it;
            // a down pass must not gain height that way.
            if (pass == kPassDown && rest.y > 0.0f)
                rest.y = 0.0f;
            remaining = rest;
        }
        return position.y - startY;
    }
};

// Takes over an actor that createController has already made at the same position. The description
// is kept as a copy, and the setters change that copy later.
NxController::NxController(NxControllerManager& manager, NxScene& scene, const NxCapsuleControllerDesc& desc,
                           NxActor& actor)
    : userData(desc.userData), m_Manager(&manager), m_Scene(&scene), m_Desc(desc), m_Actor(&actor),
      m_Position(desc.position), m_Filtered(desc.position)
{
}

NxController::~NxController()
{
    // The controller owns its actor, so the scene has to outlive every controller made in it.
    m_Scene->releaseActor(*m_Actor);
}

void NxController::PlaceActor()
{
    // The controller's own position is the master and the actor follows it, so each change of
    // m_Position is followed by this call.
    m_Actor->setGlobalPosition(NxVec3((float)m_Position.x, (float)m_Position.y, (float)m_Position.z));
}

// Runs the passes in the fixed order up, step, side, down, all on one local position that is
// stored only at the end. Invalid input leaves the controller where it was, with the flags at 0.
void NxController::move(const NxVec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags,
                        float sharpness, const void*)
{
    collisionFlags = 0;
    if (!disp.IsFinite() || !Finite(minDist) || !Finite(sharpness))
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxController::move: displacement is not finite");
        return;
    }
    // One object serves all passes, so flags and reported shapes add up over the whole move. A
    // negative minDist counts as 0.
    NxControllerInternals move(*this, activeGroups, std::max(0.0f, minDist));
    Vec position{(float)m_Position.x, (float)m_Position.y, (float)m_Position.z};
    const Vec side{disp.x, 0.0f, disp.z};
    const bool walking = side.Length() > 0.0f;
    // The step offset lifts only a capsule standing on something.
    const float step = walking && m_Grounded ? m_Desc.stepOffset : 0.0f;
    if (disp.y > 0.0f)
        move.Slide(position, Vec{0.0f, disp.y, 0.0f}, kPassUp);
    float lift = 0.0f;
    // Keeps the height really gained, not the one asked for: a step of 0.3 under a ceiling that
    // leaves room for 0.1 gives a lift of 0.1, and only that may be taken back.
    if (step > 0.0f)
        lift = std::max(0.0f, move.Slide(position, Vec{0.0f, step, 0.0f}, kPassStep));
    move.Slide(position, side, kPassSide);
    // The lift is undone together with the displacement's own fall: a lift of 0.3 and a
    // displacement of -0.05 make 0.35. Without it the capsule would stay in the air after each
    // step. A rise asked for by the caller is not taken back.
    const float fall = lift + (disp.y < 0.0f ? -disp.y : 0.0f);
    if (fall > 0.0f)
        move.Slide(position, Vec{0.0f, -fall, 0.0f}, kPassDown);
    // The next move decides by this whether it may step. A move without a down pass, such as a
    // pure rise, clears it.
    m_Grounded = (move.flags & NXCC_COLLISION_DOWN) != 0;
    m_Position = NxExtendedVec3(position.x, position.y, position.z);
    // Share of the gap the filtered position closes in this move: 1 follows at once, 0.25 covers a
    // quarter, 0 stands still. The actor is placed by the unfiltered position.
    const double k = std::min(1.0, std::max(0.0, (double)sharpness));
    m_Filtered = NxExtendedVec3(m_Filtered.x + (m_Position.x - m_Filtered.x) * k,
                                m_Filtered.y + (m_Position.y - m_Filtered.y) * k,
                                m_Filtered.z + (m_Position.z - m_Filtered.z) * k);
    PlaceActor();
    collisionFlags = move.flags;
}

bool NxController::setPosition(const NxExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxController::setPosition: position is not finite");
        return false;
    }
    // A teleport: nothing is swept on the way. The filtered position jumps along so that it
    // doesn't trail behind from the old place, and the next move can't step until a down pass
    // finds ground again.
    m_Position = position;
    m_Filtered = position;
    m_Grounded = false;
    PlaceActor();
    return true;
}

void NxController::setStepOffset(float offset)
{
    if (!Finite(offset) || offset < 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxController::setStepOffset: offset must be finite and not negative");
        return;
    }
    m_Desc.stepOffset = offset;
}

void NxController::setCollision(bool enabled)
{
    // Both sides are switched: m_Collision stops the sweeps in Slide, while the actor flag governs
    // how the scene treats the actor. Changing just one would leave them disagreeing.
    m_Collision = enabled;
    if (enabled)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

bool NxController::setRadius(float radius)
{
    if (!Finite(radius) || radius <= 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxController::setRadius: radius must be finite and above 0");
        return false;
    }
    // The sweeps read the description and the rest of the scene sees the actor's shape, so both
    // must get the same radius.
    m_Desc.radius = radius;
    if (m_Actor->getNbShapes() > 0)
        m_Actor->getShapes()[0]->setRadius(radius);
    return true;
}

bool NxController::setHeight(float height)
{
    if (!Finite(height) || height <= 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxController::setHeight: height must be finite and above 0");
        return false;
    }
    // The centre stays put, so both ends move: going from height 2 to 1 raises the lower end by
    // 0.5. Description and shape are kept equal, as in setRadius.
    m_Desc.height = height;
    if (m_Actor->getNbShapes() > 0)
        m_Actor->getShapes()[0]->setHeight(height);
    return true;
}

// ---- Manager ----

NxControllerManager::~NxControllerManager()
{
    // The controllers go first, since releasing them searches the array that is freed next.
    purgeControllers();
    if (m_Controllers != nullptr)
        m_Allocator->free(m_Controllers);
}

// Makes room for more pointers, 8 at first and then double. On failure array, count and capacity
// stay as they were, so the manager remains usable.
bool NxControllerManager::Grow()
{
    const uint32_t capacity = m_Capacity == 0 ? 8 : m_Capacity * 2;
    const size_t bytes = sizeof(NxController*) * capacity;
    void* grown = m_Controllers != nullptr ? m_Allocator->realloc(m_Controllers, bytes) : nullptr;
    if (grown == nullptr)
    {
        // Allocators without realloc: a fresh block and a copy.
        grown = m_Allocator->mallocDebug(bytes, __FILE__, __LINE__);
        if (grown == nullptr)
            return false;
        if (m_Controllers != nullptr)
        {
            std::copy(m_Controllers, m_Controllers + m_Count, static_cast<NxController**>(grown));
            m_Allocator->free(m_Controllers);
        }
    }
    m_Controllers = static_cast<NxController**>(grown);
    m_Capacity = capacity;
    return true;
}

NxController* NxControllerManager::createController(NxScene* scene, const NxCapsuleControllerDesc& desc)
{
    if (scene == nullptr)
        return nullptr;
    if (!desc.isValid())
    {
        scene->ReportError(NXE_INVALID_PARAMETER, "NxControllerManager::createController: controller description is invalid");
        return nullptr;
    }
    // Room in the list is secured before anything is created, so adding the finished controller at
    // the end can't fail.
    if (m_Count == m_Capacity && !Grow())
    {
        scene->ReportError(NXE_OUT_OF_MEMORY, "NxControllerManager::createController: out of memory");
        return nullptr;
    }
    NxShapeDesc shape;
    shape.type = NX_SHAPE_CAPSULE;
    shape.radius = desc.radius;
    shape.height = desc.height;
    NxBodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = NxVec3(1.0f, 1.0f, 1.0f);
    // Kinematic and without gravity, so the actor goes where PlaceActor puts it instead of being
    // driven by forces.
    body.flags |= NX_BF_KINEMATIC | NX_BF_DISABLE_GRAVITY;
    NxActorDesc actorDesc;
    actorDesc.globalPose.t = NxVec3((float)desc.position.x, (float)desc.position.y, (float)desc.position.z);
    actorDesc.body = &body;
    actorDesc.shapes.push_back(&shape);
    NxActor* actor = scene->createActor(actorDesc);
    if (actor == nullptr)
        return nullptr;
    void* memory = m_Allocator->malloc(sizeof(NxController));
    if (memory == nullptr)
    {
        // The actor has no owner yet at this point and must be given back by hand.
        scene->releaseActor(*actor);
        scene->ReportError(NXE_OUT_OF_MEMORY, "NxControllerManager::createController: out of memory");
        return nullptr;
    }
    // Built in memory from the manager's allocator, hence the explicit destructor call and free in
    // releaseController instead of delete.
    NxController* controller = new (memory) NxController(*this, *scene, desc, *actor);
    m_Controllers[m_Count++] = controller;
    return controller;
}

void NxControllerManager::releaseController(NxController& controller)
{
    NxController** end = m_Controllers + m_Count;
    NxController** it = std::find(m_Controllers, end, &controller);
    // A controller that isn't in this manager's list is left alone.
    if (it == end)
        return;
    // Closes the gap and keeps the order of the others. The entry leaves the list before the
    // destructor runs, so FindByActor can't return a half-destroyed controller.
    std::copy(it + 1, end, it);
    --m_Count;
    controller.~NxController();
    m_Allocator->free(&controller);
}

// Tells Blocks whether a hit actor belongs to a controller of this manager; null means it does
// not.
NxController* NxControllerManager::FindByActor(const NxActor& actor) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Controllers[i]->m_Actor == &actor)
            return m_Controllers[i];
    return nullptr;
}

void NxControllerManager::purgeControllers()
{
    // Working from the end means no entries have to be shifted, and each release lowers m_Count,
    // which ends the loop.
    while (m_Count > 0)
        releaseController(*m_Controllers[m_Count - 1]);
}

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    void* memory = allocator->malloc(sizeof(NxControllerManager));
    return memory != nullptr ? new (memory) NxControllerManager(*allocator) : nullptr;
}

void NxReleaseControllerManager(NxControllerManager* manager)
{
    if (manager == nullptr)
        return;
    // The manager lies in memory from this allocator, so the allocator is fetched before the
    // destructor ends the manager's life.
    NxUserAllocator& allocator = *manager->m_Allocator;
    manager->~NxControllerManager();
    allocator.free(manager);
}
