/*
 * Defines the engine's built-in messages as global descriptors, whose constructors run during
 * static initialisation, before main. Each descriptor gives the message name, an optional script
 * parameter type text, the native parameter kind (a Param constant, or a class ID when an object
 * of that class is passed) and flags. The flags say whether scripts get the message too, whether
 * disabled behaviours are left out, and whether it stays out of the registry. Other code refers to
 * a message through its descriptor object, so these globals must keep their identity and must not
 * be copied around.
 */
#include "Runtime/Objects/BuiltinMessages.h"

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/MessageData.h"

namespace
{
// Joins the two flags for messages that go to scripts as well but must not reach a disabled
// behaviour. Being constexpr, it is ready before any descriptor below is constructed.
constexpr uint32_t kScriptsEnabledOnly = kMessageAlsoToScripts | kMessageOnlyEnabledBehaviours;
// Script parameter types are shared texts: conflicting declarations are found by pointer.
const char* const kNetworkPlayer = "NetworkPlayer";
// Pass these constants, not a fresh literal with the same letters: equal literals in different
// source files may have different addresses and would then look like conflicting types.
const char* const kNetworkDisconnection = "NetworkDisconnection";
const char* const kNetworkConnectionError = "NetworkConnectionError";
const char* const kMasterServerEvent = "MasterServerEvent";
const char* const kTerrainChangedFlags = "TerrainChangedFlags";
}

// Defined in this order in one file, so they register in this order.
MessageDescriptor kOnTriggerEnter("OnTriggerEnter", nullptr, ClassID_Collider, kMessageAlsoToScripts);
MessageDescriptor kOnTriggerExit("OnTriggerExit", nullptr, ClassID_Collider, kMessageAlsoToScripts);
MessageDescriptor kOnTriggerStay("OnTriggerStay", nullptr, ClassID_Collider, kMessageAlsoToScripts);
// Collision messages carry a Param kind of their own where the trigger messages pass the other
// collider's class ID, so the two families cannot share a handler signature.
MessageDescriptor kOnCollisionEnter("OnCollisionEnter", nullptr, ParamCollision, kMessageAlsoToScripts);
MessageDescriptor kOnCollisionExit("OnCollisionExit", nullptr, ParamCollision, kMessageAlsoToScripts);
MessageDescriptor kOnCollisionStay("OnCollisionStay", nullptr, ParamCollision, kMessageAlsoToScripts);
// The 2D messages have their own names and parameter kinds, so a 3D handler is never given 2D
// data.
MessageDescriptor kOnCollisionEnter2D("OnCollisionEnter2D", nullptr, ParamCollision2D, kMessageAlsoToScripts);
MessageDescriptor kOnCollisionExit2D("OnCollisionExit2D", nullptr, ParamCollision2D, kMessageAlsoToScripts);
MessageDescriptor kOnCollisionStay2D("OnCollisionStay2D", nullptr, ParamCollision2D, kMessageAlsoToScripts);
MessageDescriptor kOnTriggerEnter2D("OnTriggerEnter2D", nullptr, ClassID_Collider2D, kMessageAlsoToScripts);
MessageDescriptor kOnTriggerExit2D("OnTriggerExit2D", nullptr, ClassID_Collider2D, kMessageAlsoToScripts);
MessageDescriptor kOnTriggerStay2D("OnTriggerStay2D", nullptr, ClassID_Collider2D, kMessageAlsoToScripts);
MessageDescriptor kOnJointBreak("OnJointBreak", nullptr, ParamFloat, kMessageAlsoToScripts);
// Flags of 0 keep the message native: without kMessageAlsoToScripts it is not marked for scripts.
MessageDescriptor kOnTransformChanged("OnTransformChanged", nullptr, ParamInt, 0);
MessageDescriptor kOnParticleCollision("OnParticleCollision", nullptr, ClassID_GameObject, kMessageAlsoToScripts);
MessageDescriptor kOnDidModifyMeshValidity("OnDidModifyMeshValidity", nullptr, ParamNone, 0);
MessageDescriptor kOnDidModifyMeshDelete("OnDidModifyMeshDelete", nullptr, ClassID_Mesh, 0);
MessageDescriptor kOnDidModifyMeshBounds("OnDidModifyMeshBounds", nullptr, ParamNone, 0);
MessageDescriptor kOnDidModifyMesh("OnDidModifyMesh", nullptr, ParamNone, 0);
MessageDescriptor kOnLayersChanged("OnLayersChanged", nullptr, ParamNone, 0);
// The one descriptor here with kMessageExcludeFromRegistry, so code that goes through the registry
// must not expect to find it.
MessageDescriptor kOnDestroyedComponent("OnDestroyedComponent", nullptr, ParamNone, kMessageExcludeFromRegistry);
MessageDescriptor kOnDidAddComponent("OnDidAddComponent", nullptr, ClassID_Component, 0);
MessageDescriptor kOnBecameVisible("OnBecameVisible", nullptr, ParamNone, kMessageAlsoToScripts);
MessageDescriptor kOnBecameInvisible("OnBecameInvisible", nullptr, ParamNone, kMessageAlsoToScripts);
// This and the camera messages below use the combined flags, so a disabled behaviour is left out
// of them.
MessageDescriptor kOnWillRenderObject("OnWillRenderObject", nullptr, ParamNone, kScriptsEnabledOnly);
MessageDescriptor kOnPreCull("OnPreCull", nullptr, ParamNone, kScriptsEnabledOnly);
MessageDescriptor kOnPostRender("OnPostRender", nullptr, ParamNone, kScriptsEnabledOnly);
MessageDescriptor kOnPreRender("OnPreRender", nullptr, ParamNone, kScriptsEnabledOnly);
MessageDescriptor kOnControllerColliderHit("OnControllerColliderHit", nullptr, ParamScriptObject, kMessageAlsoToScripts);
MessageDescriptor kOnAnimatorMove("OnAnimatorMove", nullptr, ParamNone, kScriptsEnabledOnly);
// A separate native message beside OnAnimatorMove: this one carries the root motion data, while
// the script one has no parameter.
MessageDescriptor kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", nullptr, ParamRootMotion, 0);
MessageDescriptor kOnAnimatorIK("OnAnimatorIK", nullptr, ParamInt, kScriptsEnabledOnly);
MessageDescriptor kForceRecreateCollider("ForceRecreateCollider", nullptr, ParamNone, 0);
MessageDescriptor kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", nullptr, ClassID_Rigidbody2D, 0);
// Where a script parameter type is named, the native side still sends a plain integer (ParamInt);
// the text only tells how scripts declare it.
MessageDescriptor kOnServerInitialized("OnServerInitialized", kNetworkPlayer, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnPlayerConnected("OnPlayerConnected", kNetworkPlayer, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnConnectedToServer("OnConnectedToServer", nullptr, ParamNone, kMessageAlsoToScripts);
MessageDescriptor kOnPlayerDisconnected("OnPlayerDisconnected", kNetworkPlayer, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnDisconnectedFromServer("OnDisconnectedFromServer", kNetworkDisconnection, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnFailedToConnect("OnFailedToConnect", kNetworkConnectionError, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kNetworkConnectionError, ParamInt, kMessageAlsoToScripts);
// Shares its type text with OnDisconnectedFromServer, so both compare equal by pointer.
MessageDescriptor kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kNetworkDisconnection, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnMasterServerEvent("OnMasterServerEvent", kMasterServerEvent, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnLevelWasLoaded("OnLevelWasLoaded", nullptr, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnApplicationPause("OnApplicationPause", nullptr, ParamBool, kMessageAlsoToScripts);
MessageDescriptor kOnApplicationFocus("OnApplicationFocus", nullptr, ParamBool, kMessageAlsoToScripts);
MessageDescriptor kOnApplicationQuit("OnApplicationQuit", nullptr, ParamNone, kMessageAlsoToScripts);
MessageDescriptor kOnTerrainChanged("OnTerrainChanged", kTerrainChangedFlags, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kSetLightmapIndex("SetLightmapIndex", nullptr, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kShiftLightmapIndex("ShiftLightmapIndex", nullptr, ParamInt, kMessageAlsoToScripts);
MessageDescriptor kOnDidModifyAnimatorController("OnDidModifyAnimatorController", nullptr, ParamNone, 0);
MessageDescriptor kOnDidModifyMotion("OnDidModifyMotion", nullptr, ParamNone, 0);
// Restricted to enabled behaviours but not marked for scripts, so the combined constant would be
// wrong here.
MessageDescriptor kOnDidVelocityChange("OnDidVelocityChange", nullptr, ParamVector3Pointer, kMessageOnlyEnabledBehaviours);
MessageDescriptor kOnDidModifyAvatar("OnDidModifyAvatar", nullptr, ParamNone, 0);
