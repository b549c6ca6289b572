/*
 * Gives native code one table of managed handles, so that a class test or a virtual method lookup
 * needs no search by name. Coroutine.cpp takes the table from GetCommonScriptingClassesPtr,
 * compares the class of a yielded object with some slots and resolves the enumerator's methods
 * from others. Readers must allow for two kinds of null, the whole table and the single slot. The
 * slots are refilled after an assembly load, so a handle copied elsewhere must not be kept across
 * one.
 */
#pragma once
// The managed classes and methods engine code uses by handle. Filled by name after every assembly
// load (FillCommonScriptingClasses); a slot is null when its lookup failed.
#include <mono/metadata/class.h>

// Used by pointer alone here, so no definition is needed; Coroutine.cpp gets the MonoMethod for a
// thunk from its method member.
struct ScriptMethod;

// A plain aggregate without initialisers: a slot has a defined value only once the struct was
// value-initialised or filled.
struct CommonScriptingClasses
{
    // "KavraEngine", required.
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* rectOffset;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* bounds;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    // "KavraEngine", optional.
    MonoClass* raycastHit;
    MonoClass* raycastHit2D;
    MonoClass* animationState;
    MonoClass* collider;
    // "KavraEngine", required.
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;
    // The runtime's enum base class.
    MonoClass* enumClass;
    // "System.Collections" / "System", optional.
    MonoClass* iEnumerator;
    MonoClass* systemObject;
    MonoClass* intPtr;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* multicastDelegate;
    MonoClass* byteClass;
    MonoClass* int32;
    MonoClass* string;
    MonoClass* floatSingle;
    MonoClass* floatDouble;
    // "KavraEngine", required.
    MonoClass* waitForSeconds;
    // Matched together with its subclasses: a coroutine that yields one takes its next step in the
    // fixed-step pass. With a null slot the test fails and the yield waits for the next frame,
    // like an unknown object.
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* characterInfo;
    ScriptMethod* fontInvokeFontTextureRebuildCallback;
    MonoClass* assetBundleCreateRequest;
    // Optional.
    MonoClass* www;
    MonoClass* mesh;
    // Required.
    MonoClass* coroutine;
    // Optional.
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* collision2D;
    MonoClass* contactPoint2D;
    // Required.
    MonoClass* event;
    MonoClass* engineObject;
    // Engine assembly only.
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    // Optional.
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    // Required.
    MonoClass* guiStyle;
    MonoClass* animationCurve;
    MonoClass* keyframe;
    MonoClass* boneWeight;
    ScriptMethod* setupCoroutineInvokeMember;
    ScriptMethod* setupCoroutineInvokeStatic;
    ScriptMethod* checkIsEditorScript;
    ScriptMethod* extractStackTrace;
    ScriptMethod* extractStringFromExceptionInternal;
    ScriptMethod* postprocessStacktrace;
    // Not called itself: CreateCoroutine looks up the enumerator's own implementation of it.
    // Starting a coroutine needs both this slot and iEnumeratorCurrent; if either is null, the
    // start fails with a message.
    ScriptMethod* iEnumeratorMoveNext;
    ScriptMethod* callLogCallback;
    // Optional.
    ScriptMethod* iEnumeratorCurrent;
    ScriptMethod* iDisposableDispose;
    // Required.
    ScriptMethod* getRequiredComponents;
    ScriptMethod* beginGUI;
    ScriptMethod* endGUI;
    ScriptMethod* callGUIWindowDelegate;
    // Optional.
    MonoClass* terrain;
    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    // Required.
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    // Instances carry the native operation pointer in the first field after the object header,
    // where ProcessYieldInstruction reads it, so the managed class must keep that field first.
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    // Optional.
    MonoClass* cachedFile;
    // Required (a second entry for the same class).
    MonoClass* guiEvent;
    // Optional.
    MonoClass* imageEffectOpaque;
    MonoClass* imageEffectTransformsToLDR;
    // Required.
    ScriptMethod* makeMasterEventCurrent;
    ScriptMethod* doSendMouseEvents;
    ScriptMethod* stackTraceUtilitySetProjectFolder;
    MonoClass* gradient;
    MonoClass* gradientColorKey;
    MonoClass* gradientAlphaKey;
    // Optional.
    MonoClass* proceduralPropertyDescription;
    // Required.
    MonoClass* animatorStateInfo;
    MonoClass* animatorTransitionInfo;
    MonoClass* animationInfo;
    // One-dimensional arrays of Single.
    MonoClass* floatArray;
    MonoClass* skeletonBone;
    MonoClass* humanBone;
    // "KavraEngine.SocialPlatforms.GameCenter", no message.
    MonoClass* gameCenterPlatform;
    MonoClass* gcScoreData;
    MonoClass* gcAchievementData;
    MonoClass* gcAchievementDescriptionData;
    MonoClass* gcUserProfileData;
    // Required.
    MonoClass* display;
    ScriptMethod* displayRecreateDisplayList;
    ScriptMethod* displayFireDisplaysUpdated;
};
