// Stored objects with out-of-range fields, written by the writer tool and loaded through the
// asset-file manager on the main thread, on a loading thread integrated in a batch (as a level is)
// and on a loading thread integrated on demand: every class but the player and quality settings
// comes back repaired by its consistency check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/LoadedObjectConsistency.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// Named, since the sources of this program compile in batches.
namespace LoadedConsistencyTest
{
// A NaN makes each ordered comparison false, so a clamp written as "if below the minimum, raise
// it" would let it through. Records that use it check that the repair catches NaN as well as plain
// out-of-range numbers.
const float kConsistencyNaN = std::numeric_limits<float>::quiet_NaN();

// A stored record under a class's type name: only the fields it names, so the class's converting
// reader fills them and leaves the others at their reset values.
#define KAVRA_STORED_RECORD(typeName) \
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); } \
    void TransferEntry(TypeTreeBuilder& transfer) \
    { \
        transfer.BeginTransfer("Base", typeName, this, 0); \
        Fields(transfer); \
        transfer.EndTransfer(); \
    }

// As they stand, the defaults describe a perspective camera with both clip planes at 0 and a
// rendering path above the range. The test expects near 0.01, far 0.02 (near plus 0.01) and path
// 2. WriteInconsistentObjects overwrites the four fields to get the orthographic case.
struct StoredCamera
{
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    bool orthographic = false;
    int32_t renderingPath = 9;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(nearPlane, "near clip plane");
        transfer.Transfer(farPlane, "far clip plane");
        transfer.Transfer(orthographic, "orthographic");
        // The bool leaves the stream off a four-byte boundary, so padding is needed before the
        // int32. The type tree and the data both go through this function, so the padding is
        // described exactly where it is written.
        transfer.Align();
        transfer.Transfer(renderingPath, "m_RenderingPath");
    }
    KAVRA_STORED_RECORD("Camera")
};

// Both values are NaN and are expected to land on the lower end of their ranges: 0 for the range,
// 1 for the spot angle.
struct StoredLight
{
    float range = kConsistencyNaN;
    float spotAngle = kConsistencyNaN;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
    }
    KAVRA_STORED_RECORD("Light")
};

// Density 3 is above its range and comes back as 1; halo strength -1 is below its range and comes
// back as 0. Mode 7 is no known mode but has no repair rule, so it must survive the load
// unchanged.
struct StoredRenderSettings
{
    // Fog has to be on here: with it off, an active fog mode of 0 would say nothing about how the
    // unknown mode is handled.
    bool fog = true;
    int32_t fogMode = 7;
    float fogDensity = 3.0f;
    float haloStrength = -1.0f;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(fog, "m_Fog");
        transfer.Align();
        transfer.Transfer(fogMode, "m_FogMode");
        transfer.Transfer(fogDensity, "m_FogDensity");
        transfer.Transfer(haloStrength, "m_HaloStrength");
    }
    KAVRA_STORED_RECORD("RenderSettings")
};

// One setting lies above its range and one below: filter mode 7 is expected back as 2, wrap mode
// -2 as 0.
struct StoredTexture
{
    GLTextureSettings settings;
    StoredTexture()
    {
        settings.m_FilterMode = 7;
        settings.m_WrapMode = -2;
    }
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(settings, "m_TextureSettings");
    }
    KAVRA_STORED_RECORD("Texture2D")
};

// A zero step is the dangerous value, since the clock also keeps the step's inverse. It is
// expected back as 0.0001.
struct StoredTimeManager
{
    float fixedTimestep = 0.0f;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(fixedTimestep, "Fixed Timestep");
    }
    KAVRA_STORED_RECORD("TimeManager")
};

// Zero and a negative count both have to come back as 1, so a rule that tested only for negatives
// would fail on the first.
struct StoredPhysics2DSettings
{
    int32_t velocityIterations = 0;
    int32_t positionIterations = -4;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(positionIterations, "m_PositionIterations");
    }
    KAVRA_STORED_RECORD("Physics2DSettings")
};

// Friction is below its range and bounciness above it; they are expected back as 0 and 1, one for
// each end of the clamp.
struct StoredPhysicsMaterial2D
{
    float friction = -1.0f;
    float bounciness = 4.0f;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(friction, "friction");
        transfer.Transfer(bounciness, "bounciness");
    }
    KAVRA_STORED_RECORD("PhysicsMaterial2D")
};

// Its consistency check runs only when asked: the stored value stays.
struct StoredPlayerSettings
{
    int32_t renderingPath = 7;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(renderingPath, "m_RenderingPath");
    }
    KAVRA_STORED_RECORD("PlayerSettings")
};

// One entry of the game object's component list: the component's class ID, then the reference to
// it. It is nested inside another record, so it has a plain Transfer and a type string instead of
// the root-level TransferEntry pair.
struct StoredComponentPair
{
    int32_t classID = 0;
    PPtr<Component> component;
    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(classID, "first");
        transfer.Transfer(component, "second");
    }
};

struct StoredGameObject
{
    std::vector<StoredComponentPair> components;
    std::string name = "Stored";
    bool active = true;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(components, "m_Component");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(active, "m_IsActive");
    }
    KAVRA_STORED_RECORD("GameObject")
};

// A component: its game object, then the fields of F.
template<class F>
struct StoredComponent
{
    // The class name is a member because F does not determine it: MassField, for instance, says
    // nothing of the class it is stored under. The struct is filled by brace lists such as
    // {"Camera", {}, {}}, so the order of these three members must not change.
    const char* typeName;
    PPtr<GameObject> gameObject;
    F fields;
    template<class T>
    void Fields(T& transfer)
    {
        // The game object reference comes ahead of the class's own fields, in the type tree as in
        // the data.
        transfer.Transfer(gameObject, "m_GameObject");
        fields.Fields(transfer);
    }
    // The two overloads do the same job as KAVRA_STORED_RECORD. The direct writer emits just the
    // values, while the tree builder also needs the root node opened and closed around them. Both
    // call Fields, which keeps the described layout and the written bytes in step.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", typeName, this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Serves the rigs' transforms, which need nothing stored but their game object.
struct NoFields
{
    template<class T>
    void Fields(T&)
    {
    }
};

// The default mass of 0 is the invalid case, used for the lone body and expected back as 1e-7. The
// joint rigs set it to 1 so that their bodies are valid.
struct MassField
{
    float mass = 0.0f;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(mass, "m_Mass");
    }
};

// A stored NaN gravity scale: the default comes back, not the lower end that flings the body up.
struct Body2DFields
{
    float mass = 0.0f;
    float gravityScale = std::numeric_limits<float>::quiet_NaN();
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(gravityScale, "m_GravityScale");
    }
};

// Used for a hinge whose connected body is the very body it sits on, a reference the load has to
// clear.
struct ConnectedBodyField
{
    PPtr<Rigidbody> connectedBody;
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(connectedBody, "m_ConnectedBody");
    }
};

// The two limits overshoot in opposite directions: -250 is expected back as -180 and 200 as 180.
// The remaining parts of both limits keep what SoftJointLimit's own constructor gives them.
struct CharacterLimitFields
{
    SoftJointLimit lowTwist;
    SoftJointLimit swing1;
    CharacterLimitFields()
    {
        lowTwist.limit = -250.0f;
        swing1.limit = 200.0f;
    }
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(lowTwist, "m_LowTwistLimit");
        transfer.Transfer(swing1, "m_Swing1Limit");
    }
};

// File IDs of the stored objects.
enum : int32_t
{
    // The IDs run from 1 without gaps. AddJointRig uses four in a row, in the order object,
    // transform, body, joint, so the hinge rig takes 1 to 4 and the character rig 5 to 8.
    // Reordering within a group would make the names point at the wrong objects.
    kHingeObject = 1,
    kHingeTransform,
    kHingeBody,
    kHinge,
    kCharacterObject,
    kCharacterTransform,
    kCharacterBody,
    kCharacterJointID,
    kCamera,
    kOrthographicCamera,
    kLight,
    kLoneBody,
    kRenderSettings,
    kTexture,
    kTimeManager,
    kPhysics2DSettings,
    kPhysicsMaterial2D,
    kLoneBody2D,
    // Has to stay last: its value, 19, doubles as the number of stored objects when the batch
    // queue's size is checked. A new object goes before it and must also be written in
    // WriteInconsistentObjects.
    kPlayerSettings,
};

// References are written as instance IDs that the writer maps to file IDs of this file.
PPtr<GameObject> GameObjectAt(SerializedFileWriter& writer, int32_t fileID)
{
    // Each file ID gets its own instance ID, for example 3 becomes 1000006. Asking again for the
    // same file ID repeats the same mapping, so a rig can call this for each of its components.
    writer.MapReference(1000000 + 2 * fileID, 0, fileID);
    return PPtr<GameObject>(1000000 + 2 * fileID);
}

// Uses the same arithmetic as GameObjectAt, so both helpers give one object the same instance ID
// whatever type the reference has.
template<class T>
PPtr<T> ReferenceTo(SerializedFileWriter& writer, int32_t fileID)
{
    writer.MapReference(1000000 + 2 * fileID, 0, fileID);
    return PPtr<T>(1000000 + 2 * fileID);
}

// A game object with a transform, a rigidbody and a joint of jointClass at four file IDs from first.
template<class JointFields>
bool AddJointRig(SerializedFileWriter& writer, int32_t first, int32_t jointClass, const char* jointType,
                 JointFields joint)
{
    StoredGameObject gameObject;
    gameObject.name = jointType;
    // The class IDs and file IDs listed here must agree with the AddObject calls at the end of the
    // function, which store the components at first + 1, first + 2 and first + 3.
    gameObject.components = {{ClassID_Transform, ReferenceTo<Component>(writer, first + 1)},
                             {ClassID_Rigidbody, ReferenceTo<Component>(writer, first + 2)},
                             {jointClass, ReferenceTo<Component>(writer, first + 3)}};
    StoredComponent<NoFields> transform{"Transform", GameObjectAt(writer, first), {}};
    StoredComponent<MassField> body{"Rigidbody", GameObjectAt(writer, first), {}};
    // A valid mass keeps the body out of the test, leaving the joint as the part to be repaired.
    body.fields.mass = 1.0f;
    StoredComponent<JointFields> stored{jointType, GameObjectAt(writer, first), joint};
    return writer.AddObject(first, ClassID_GameObject, gameObject) &&
           writer.AddObject(first + 1, ClassID_Transform, transform) &&
           writer.AddObject(first + 2, ClassID_Rigidbody, body) && writer.AddObject(first + 3, jointClass, stored);
}

// Builds the whole file in one writer, since references are mapped per writer. The && chains stop
// at the first object that cannot be added; the result is then false and no file is written.
bool WriteInconsistentObjects(const std::string& path)
{
    SerializedFileWriter writer;
    ConnectedBodyField hinge;
    hinge.connectedBody = ReferenceTo<Rigidbody>(writer, kHingeBody); // its own body
    bool written = AddJointRig(writer, kHingeObject, ClassID_HingeJoint, "HingeJoint", hinge);
    written = written && AddJointRig(writer, kCharacterObject, ClassID_CharacterJoint, "CharacterJoint",
                                     CharacterLimitFields());

    // The empty braces leave the game object reference unset and let the fields keep their
    // out-of-range defaults.
    StoredComponent<StoredCamera> camera{"Camera", {}, {}};
    StoredComponent<StoredCamera> orthographic{"Camera", {}, {}};
    // A negative near plane is legal for an orthographic camera and must stay at -5. The far plane
    // at -10 lies before it and is expected at near plus 0.01, that is -4.99. Rendering path -5
    // tests the lower end, -1, where the other camera tests the upper.
    orthographic.fields.nearPlane = -5.0f;
    orthographic.fields.farPlane = -10.0f;
    orthographic.fields.orthographic = true;
    orthographic.fields.renderingPath = -5;
    StoredComponent<StoredLight> light{"Light", {}, {}};
    StoredComponent<MassField> loneBody{"Rigidbody", {}, {}};
    StoredComponent<Body2DFields> loneBody2D{"Rigidbody2D", {}, {}};
    StoredRenderSettings renderSettings;
    StoredTexture texture;
    StoredTimeManager time;
    StoredPhysics2DSettings physics2D;
    StoredPhysicsMaterial2D material2D;
    StoredPlayerSettings player;
    written = written && writer.AddObject(kCamera, ClassID_Camera, camera) &&
              writer.AddObject(kOrthographicCamera, ClassID_Camera, orthographic) &&
              writer.AddObject(kLight, ClassID_Light, light) && writer.AddObject(kLoneBody, ClassID_Rigidbody, loneBody) &&
              writer.AddObject(kRenderSettings, ClassID_RenderSettings, renderSettings) &&
              writer.AddObject(kTexture, ClassID_Texture2D, texture) &&
              writer.AddObject(kTimeManager, ClassID_TimeManager, time) &&
              writer.AddObject(kPhysics2DSettings, ClassID_Physics2DSettings, physics2D) &&
              writer.AddObject(kPhysicsMaterial2D, ClassID_PhysicsMaterial2D, material2D) &&
              writer.AddObject(kLoneBody2D, ClassID_Rigidbody2D, loneBody2D) &&
              writer.AddObject(kPlayerSettings, ClassID_PlayerSettings, player);
    return written && writer.WriteToFile(path);
}

enum class LoadPath
{
    kMainThread,
    kThreadedBatch,
    kThreadedOnDemand,
};

const char* LoadPathName(LoadPath path)
{
    switch (path)
    {
    case LoadPath::kMainThread:
        return "main thread";
    case LoadPath::kThreadedBatch:
        return "loading thread, integrated as a batch";
    // The default label takes the on-demand path, so the function returns a string for whatever
    // value it is given.
    default:
        return "loading thread, integrated on demand";
    }
}

template<class T>
T* LoadedAt(ScopedDataFiles& data, const std::string& path, int32_t fileID)
{
    // The cast gives null both for an object that was not loaded and for one of another class, so
    // a single null check in the test covers the two failures.
    return dynamic_cast<T*>(ReadBackObject(data, path, fileID));
}
} // namespace LoadedConsistencyTest

using namespace LoadedConsistencyTest;

// Each pass writes the file afresh, loads it by one path and reads the objects back with the same
// expectations, so a repair that one path skips shows up under that path's trace name.
TEST(LoadedObjectConsistency, EveryClassButThePlayerAndQualitySettingsIsRepairedOnEveryLoadPath)
{
    for (LoadPath loadPath : {LoadPath::kMainThread, LoadPath::kThreadedBatch, LoadPath::kThreadedOnDemand})
    {
        SCOPED_TRACE(LoadPathName(loadPath));
        ScopedDataFiles data;
        const std::string path = data.Path("level1");
        ASSERT_TRUE(WriteInconsistentObjects(path));
        // Capturing starts before the load because the checks below look for messages, wanted and
        // unwanted, that are logged while objects are being integrated.
        LogCapture log(LogCapture::kQuietConsole);

        if (loadPath != LoadPath::kMainThread)
        {
            // The objects are only read here; what differs between the two threaded passes is who
            // integrates them. The batch pass does it at once through a queue, the other leaves
            // them pending for the reads below.
            ASSERT_EQ(0, data.manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr));
            if (loadPath == LoadPath::kThreadedBatch)
            {
                PostLoadAwakeQueue queue(kMemTempAlloc);
                data.manager->ExtractThreadLoadedObjects(queue);
                // All 19 objects must be in the queue; if some were missing, the reads below could
                // still integrate them on demand and hide the gap.
                EXPECT_EQ(queue.Size(), (size_t)kPlayerSettings);
                // Registration of the whole batch comes before the first awake, so an object being
                // awakened can refer to one that stands later in the queue.
                queue.RegisterObjects();
                queue.AwakeAll(kPostLoadThreadedIntegration);
            }
        }

        // Objects still pending are integrated here, on demand, one by one.
        Camera* camera = LoadedAt<Camera>(data, path, kCamera);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetNear(), 0.01f);
        // The far plane is derived from the repaired near plane, 0.01 + 0.01, not from the stored
        // 0.
        EXPECT_EQ(camera->GetFar(), 0.02f);
        EXPECT_EQ(camera->GetRenderingPath(), 2);
        Camera* orthographic = LoadedAt<Camera>(data, path, kOrthographicCamera);
        ASSERT_NE(orthographic, nullptr);
        EXPECT_EQ(orthographic->GetNear(), -5.0f);
        EXPECT_EQ(orthographic->GetFar(), -4.99f);
        EXPECT_EQ(orthographic->GetRenderingPath(), -1);

        Light* light = LoadedAt<Light>(data, path, kLight);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetRange(), 0.0f);
        EXPECT_EQ(light->GetSpotAngle(), 1.0f);

        Rigidbody* loneBody = LoadedAt<Rigidbody>(data, path, kLoneBody);
        ASSERT_NE(loneBody, nullptr);
        // The record has zero mass and no game object, yet the body must still have its physics
        // actor.
        ASSERT_NE(loneBody->GetActor(), nullptr);
        EXPECT_EQ(loneBody->GetMass(), 1e-7f);

        GameObject* hingeObject = LoadedAt<GameObject>(data, path, kHingeObject);
        ASSERT_NE(hingeObject, nullptr);
        HingeJoint* hinge = LoadedAt<HingeJoint>(data, path, kHinge);
        ASSERT_NE(hinge, nullptr);
        EXPECT_TRUE(hinge->GetConnectedBody().IsNull());
        // The cleared reference alone would not show when it was cleared. The missing message
        // shows that no joint was described to the physics engine with the bad value on this load
        // path.
        EXPECT_FALSE(log.Contains("joint description is invalid"));

        CharacterJoint* character = LoadedAt<CharacterJoint>(data, path, kCharacterJointID);
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->GetSwing1Limit().limit, 180.0f);
        EXPECT_EQ(character->GetLowTwistLimit().limit, -180.0f);

        RenderSettings* renderSettings = LoadedAt<RenderSettings>(data, path, kRenderSettings);
        ASSERT_NE(renderSettings, nullptr);
        EXPECT_EQ(renderSettings->GetFogDensity(), 1.0f);
        EXPECT_EQ(renderSettings->GetHaloStrength(), 0.0f);
        // No consistency rule covers the mode: it stays for scripts, and fog is drawn off.
        EXPECT_EQ(renderSettings->GetFogMode(), 7);
        // This is the mode used for drawing, as opposed to the stored one, and it is 0 although
        // the fog flag was stored as true.
        EXPECT_EQ(GetActiveFogMode(), 0);

        Texture2D* texture = LoadedAt<Texture2D>(data, path, kTexture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetFilterMode(), 2);
        EXPECT_EQ(texture->GetWrapMode(), 0);

        TimeManager* time = LoadedAt<TimeManager>(data, path, kTimeManager);
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->GetFixedDeltaTime(), 0.0001f);
        // The inverse must follow the repaired step, about 10000 here. Had it been computed from
        // the stored 0, it would be infinite even with the step itself corrected.
        EXPECT_EQ(time->GetFixedClock().inverseDelta, 1.0f / 0.0001f);
        EXPECT_TRUE(log.Contains("TimeManager: stored values out of range"));

        Physics2DSettings* physics2D = LoadedAt<Physics2DSettings>(data, path, kPhysics2DSettings);
        ASSERT_NE(physics2D, nullptr);
        EXPECT_EQ(physics2D->GetVelocityIterations(), 1);
        EXPECT_EQ(physics2D->GetPositionIterations(), 1);
        PhysicsMaterial2D* material2D = LoadedAt<PhysicsMaterial2D>(data, path, kPhysicsMaterial2D);
        ASSERT_NE(material2D, nullptr);
        EXPECT_EQ(material2D->GetFriction(), 0.0f);
        EXPECT_EQ(material2D->GetBounciness(), 1.0f);
        Rigidbody2D* body2D = LoadedAt<Rigidbody2D>(data, path, kLoneBody2D);
        ASSERT_NE(body2D, nullptr);
        EXPECT_EQ(body2D->GetMass(), 0.0001f);
        // Unlike the light's NaN values, which go to the lower end, this one goes back to the
        // default of 1.
        EXPECT_EQ(body2D->GetGravityScale(), 1.0f);

        PlayerSettings* player = LoadedAt<PlayerSettings>(data, path, kPlayerSettings);
        ASSERT_NE(player, nullptr);
        // The same kind of field is pulled into range for the cameras, 9 to 2, but here the stored
        // 7 has to survive on each load path.
        EXPECT_EQ(player->GetRenderingPath(), 7);

        // The rigs are destroyed through their game objects before the remaining objects are
        // deleted. The joint pointers fetched above must not be used after this.
        DestroyObjectHighLevel(hingeObject);
        // The character rig's game object has not been fetched in this pass so far, so it is
        // looked up just for the clean-up and skipped if it is not there.
        if (GameObject* characterObject = LoadedAt<GameObject>(data, path, kCharacterObject))
            DestroyObjectHighLevel(characterObject);
        DeleteLoadedObjects(data, path);
    }
}

// Asks the rule directly, without loading anything. Quality settings have no stored record above,
// so this is where their exemption is tested.
TEST(LoadedObjectConsistency, OnlyThePlayerAndQualitySettingsKeepTheirCheckOffTheLoadPath)
{
    EXPECT_FALSE(IsConsistencyCheckedOnLoad(ClassID_PlayerSettings));
    EXPECT_FALSE(IsConsistencyCheckedOnLoad(ClassID_QualitySettings));
    // Game objects and transforms are in the list although the load test stores no bad values in
    // them.
    for (int32_t classID : {ClassID_GameObject, ClassID_Transform, ClassID_TimeManager, ClassID_Camera,
                            ClassID_Texture2D, ClassID_Light, ClassID_RenderSettings, ClassID_Rigidbody,
                            ClassID_HingeJoint, ClassID_CharacterJoint, ClassID_Physics2DSettings})
        EXPECT_TRUE(IsConsistencyCheckedOnLoad(classID)) << classID;
}

#undef KAVRA_STORED_RECORD
