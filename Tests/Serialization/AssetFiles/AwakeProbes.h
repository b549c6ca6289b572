/*
 * Defines small object classes by macro, each bound to a class ID, whose post-load step only adds
 * instance ID and mode to the awake log, so that tests can read back the order of waking.
 */
#pragma once
#include "AssetFileTestSupport.h"

namespace AssetFileTest
{
#define KAVRA_AWAKE_PROBE(TYPE, BASE, ID) \
    class TYPE : public BASE \
    { \
        KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TYPE, BASE, ID, false) \
    public: \
        TYPE(MemoryLabel label, ObjectCreationMode mode) : BASE(label, mode) {} \
        void PostLoad(int32_t mode) override { GetAwakeLog().Add(GetInstanceID(), mode); } \
    };

// Bases must come before the classes built on them, as GameManagerProbe does for
// AudioManagerProbe.
KAVRA_AWAKE_PROBE(GameManagerProbe, Object, 9)
KAVRA_AWAKE_PROBE(AudioManagerProbe, GameManagerProbe, 11)
KAVRA_AWAKE_PROBE(TextureProbe, EditorExtension, 28)
KAVRA_AWAKE_PROBE(ComponentProbe, EditorExtension, 2)
KAVRA_AWAKE_PROBE(RigidbodyProbe, ComponentProbe, 54)
KAVRA_AWAKE_PROBE(Rigidbody2DProbe, ComponentProbe, 50)
KAVRA_AWAKE_PROBE(GameObjectProbe, EditorExtension, 1)
KAVRA_AWAKE_PROBE(ColliderProbe, ComponentProbe, 65)
KAVRA_AWAKE_PROBE(AnimatorProbe, ComponentProbe, 95)
KAVRA_AWAKE_PROBE(TerrainDataProbe, EditorExtension, 156)
KAVRA_AWAKE_PROBE(ScriptProbe, ComponentProbe, 114)
} // namespace AssetFileTest
