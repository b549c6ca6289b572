// Override controllers over a real base controller: name lookups, the stored and effective lists
// (destroyed, null and duplicate-named clips, entries that match nothing), bindings built on first
// request from the effective clips and dropped by every change, the notifications of edits, and the
// stored form through the data writer, a file and the asset file manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Animation/AnimatorTestSupport.h"
#include "Animation/Fuzz/AnimatorConstantsFuzzBody.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Serialization/TypeTreeUtility.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using animtest::TestClipCurves;

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A clip whose one dense curve animates a float at path: the bindings show which clips were bound.
AnimationClip* CurveClip(const char* name, const char* path)
{
    TestClipCurves curves;
    curves.bindings = {animtest::FloatBindingOf(path, ClassID_Transform, "m_Value")};
    curves.denseCurveCount = 1;
    curves.denseSamples = {0.0f, 1.0f};
    curves.stopTime = 1.0f / 30.0f;
    return animtest::MakeGenericClip(name, curves);
}

// One layer whose state k plays clip k, in the controller's own allocator (writers fill the
// constant's empty records from it).
ControllerConstant* StatePerClipConstant(uint32_t clipCount, AnimationAllocator& allocator)
{
    std::vector<StateConstant*> states;
    for (uint32_t k = 0; k < clipCount; ++k)
    {
        BlendTreeConstant* tree = CreateSingleClipBlendTree(k, allocator);
        states.push_back(CreateStateConstant(nullptr, 0, 1.0f, false, false, 0.0f, &tree, 1, k + 1, 0, 0, true, allocator));
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states.data(), clipCount, 0, nullptr, 0, 1, allocator);
    LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
    layer->m_DefaultWeight = 1.0f;
    ValueArrayConstant* parameters = CreateValueArrayConstant(nullptr, 0, allocator);
    ValueArray* defaults = CreateValueArray(*parameters, allocator);
    return CreateControllerConstant(1, &layer, 1, &machine, parameters, defaults, allocator);
}

std::vector<int32_t> IDs(const RuntimeAnimatorController::AnimationClipVector& clips)
{
    std::vector<int32_t> ids;
    for (const PPtr<AnimationClip>& clip : clips)
        ids.push_back(clip.GetInstanceID());
    return ids;
}

// The paths of the float curves the bindings hold.
std::vector<uint32_t> BoundPaths(AnimationSetBindings* bindings)
{
    std::vector<uint32_t> paths;
    for (uint32_t i = 0; bindings != nullptr && i < bindings->floatBindingCount; ++i)
        paths.push_back(bindings->floatBindings[i].path);
    return paths;
}


// The lambdas of the case tables reach the fixture's members.
class OverrideControllerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Base clips: idle, walk, walk (a second clip of that name), run; one state per clip.
        idle = CurveClip("idle", "idle");
        walk = CurveClip("walk", "walk");
        walk2 = CurveClip("walk", "walk2");
        run = CurveClip("run", "run");
        jog = CurveClip("jog", "jog");
        stroll = CurveClip("stroll", "stroll");
        I = idle->GetInstanceID();
        W = walk->GetInstanceID();
        W2 = walk2->GetInstanceID();
        R = run->GetInstanceID();
        J = jog->GetInstanceID();
        S = stroll->GetInstanceID();
        base = Produce<AnimatorController>();
        base->SetName("base");
        base->AdoptConstant(StatePerClipConstant(4, base->GetAllocator()), 1);
        base->GetAnimationClipList() = {PPtr<AnimationClip>(idle), PPtr<AnimationClip>(walk), PPtr<AnimationClip>(walk2),
                                        PPtr<AnimationClip>(run)};
        base->PostLoad(kPostLoadDefault);
        over = Produce<AnimatorOverrideController>();
        over->PostLoad(kPostLoadCreated);
        over->SetAnimatorController(base);
    }
    void TearDown() override
    {
        if (Object::IDToPointer(overID = over != nullptr ? over->GetInstanceID() : 0))
            DeleteObjectInternal(over);
        over = nullptr;
        if (base != nullptr)
        {
            DeleteObjectInternal(base);
            base = nullptr;
        }
        for (int32_t id : {I, W, W2, R, J, S})
            if (Object* clip = Object::IDToPointer(id))
                DeleteObjectInternal(clip);
    }
    static void Destroy(int32_t id) { DeleteObjectInternal(Object::IDToPointer(id)); }
    AnimationClip* Clip(int32_t id) { return static_cast<AnimationClip*>(Object::IDToPointer(id)); }

    AnimationClip *idle, *walk, *walk2, *run, *jog, *stroll;
    int32_t I, W, W2, R, J, S, overID = 0;
    AnimatorController* base = nullptr;
    AnimatorOverrideController* over = nullptr;
};

typedef std::vector<int32_t> IDList;

TEST_F(OverrideControllerTest, TheEdgeCasesOfLookupsAndLists)
{
    typedef OverrideControllerTest T;
    struct Case
    {
        const char* what;
        void (*edit)(T&);
        const char* name; // looked up by name
        IDList (*get)(T&); // {stored, effective}
        IDList (*overrides)(T&);
        IDList (*effective)(T&);
    };
    const Case cases[] = {
        {"a base clip without an entry gives null, also as the effective clip", [](T&) {}, "idle",
         [](T&) { return IDList{0, 0}; }, [](T& t) { return IDList{t.I, t.W, t.W2, t.R}; },
         [](T& t) { return IDList{t.I, t.W, t.W2, t.R}; }},
        {"an override by name", [](T& t) { t.over->SetClip("idle", t.jog); }, "idle", [](T& t) { return IDList{t.J, t.J}; },
         [](T& t) { return IDList{t.J, t.W, t.W2, t.R}; }, [](T& t) { return IDList{t.J, t.W, t.W2, t.R}; }},
        {"a destroyed override: effective gives the original, stored the dead reference",
         [](T& t) {
             t.over->SetClip("idle", t.jog);
             T::Destroy(t.J);
         },
         "idle", [](T& t) { return IDList{t.J, t.I}; }, [](T& t) { return IDList{t.J, t.W, t.W2, t.R}; },
         [](T& t) { return IDList{t.I, t.W, t.W2, t.R}; }},
        {"two base clips of one name: the first is addressed", [](T& t) { t.over->SetClip("walk", t.jog); }, "walk",
         [](T& t) { return IDList{t.J, t.J}; }, [](T& t) { return IDList{t.I, t.J, t.W2, t.R}; },
         [](T& t) { return IDList{t.I, t.J, t.W2, t.R}; }},
        {"by clip, the clip's name: the second walk addresses the first", [](T& t) { t.over->SetClip(t.walk2, t.stroll); },
         "walk", [](T& t) { return IDList{t.S, t.S}; }, [](T& t) { return IDList{t.I, t.S, t.W2, t.R}; },
         [](T& t) { return IDList{t.I, t.S, t.W2, t.R}; }},
        {"a null override is stored as 0 and plays the original", [](T& t) { t.over->SetClip("run", nullptr); }, "run",
         [](T& t) { return IDList{0, t.R}; }, [](T& t) { return IDList{t.I, t.W, t.W2, 0}; },
         [](T& t) { return IDList{t.I, t.W, t.W2, t.R}; }},
        {"setting again replaces the entry's override", [](T& t) {
             t.over->SetClip("run", t.jog);
             t.over->SetClip("run", t.stroll);
         },
         "run", [](T& t) { return IDList{t.S, t.S}; }, [](T& t) { return IDList{t.I, t.W, t.W2, t.S}; },
         [](T& t) { return IDList{t.I, t.W, t.W2, t.S}; }},
        {"a name no base clip has changes nothing", [](T& t) { t.over->SetClip("fly", t.jog); }, "fly",
         [](T&) { return IDList{0, 0}; }, [](T& t) { return IDList{t.I, t.W, t.W2, t.R}; },
         [](T& t) { return IDList{t.I, t.W, t.W2, t.R}; }},
        {"a destroyed base clip is never found by name; its entry still replaces its position",
         [](T& t) {
             t.over->SetClip("run", t.jog);
             T::Destroy(t.R);
         },
         "run", [](T&) { return IDList{0, 0}; }, [](T& t) { return IDList{t.I, t.W, t.W2, t.J}; },
         [](T& t) { return IDList{t.I, t.W, t.W2, t.J}; }},
        {"without a base everything is empty", [](T& t) {
             t.over->SetClip("idle", t.jog);
             t.over->SetAnimatorController(nullptr);
         },
         "idle", [](T&) { return IDList{0, 0}; }, [](T&) { return IDList{}; }, [](T&) { return IDList{}; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.edit(*this);
        EXPECT_EQ(c.get(*this), (IDList{over->GetClip(c.name, false).GetInstanceID(), over->GetClip(c.name, true).GetInstanceID()}));
        EXPECT_EQ(c.overrides(*this), IDs(over->GetOverrideClips()));
        EXPECT_EQ(c.effective(*this), IDs(over->GetAnimationClips()));
        EXPECT_EQ(c.overrides(*this), IDs(over->GetAnimationClipsToRegister()));
    }
    // The clip forms with a null clip do nothing and find nothing.
    over->SetClip(static_cast<AnimationClip*>(nullptr), jog);
    EXPECT_EQ(0, over->GetClip(static_cast<AnimationClip*>(nullptr), true).GetInstanceID());
}

TEST_F(OverrideControllerTest, TheBaseIsForwardedAndBindingsComeFromTheEffectiveClips)
{
    base->GetTOS()[42] = "Base Layer.Idle";
    EXPECT_EQ("Base Layer.Idle", over->StringFromID(42));
    EXPECT_EQ("", over->StringFromID(43));
    EXPECT_EQ(base->GetAsset(), over->GetAsset());

    over->SetClip("walk", jog);
    AnimationSetBindings* bindings = over->GetClipBindings();
    ASSERT_NE(nullptr, bindings);
    // Built once, then handed out until something changes.
    EXPECT_EQ(bindings, over->GetClipBindings());
    const std::vector<uint32_t> paths = BoundPaths(bindings);
    auto has = [&](const char* path) { return std::find(paths.begin(), paths.end(), BindingHash(path)) != paths.end(); };
    EXPECT_TRUE(has("jog"));
    EXPECT_FALSE(has("walk"));
    EXPECT_TRUE(has("walk2"));
    EXPECT_TRUE(has("idle"));
    // The override list's clips hear of changes through the dependency links.
    EXPECT_EQ(4, over->GetDependencyList().GetSize());
    EXPECT_TRUE(over->HasClipBindings());
    jog->ClipWasModified(false);
    EXPECT_FALSE(over->HasClipBindings());
    ASSERT_NE(nullptr, over->GetClipBindings());
    // So does a change the base controller passes on to its users.
    base->ForwardMotionModified();
    EXPECT_FALSE(over->HasClipBindings());
    ASSERT_NE(nullptr, over->GetClipBindings());
    // Setting the same base again keeps the bindings.
    over->SetAnimatorController(base);
    EXPECT_TRUE(over->HasClipBindings());
    over->SetClip("run", stroll);
    EXPECT_FALSE(over->HasClipBindings());
}

TEST_F(OverrideControllerTest, EditsTellTheUsersAndTheSameBaseTellsNobody)
{
    // A second override controller over this one is one of its users and hears what it is told.
    AnimatorOverrideController* user = Produce<AnimatorOverrideController>();
    user->SetAnimatorController(over);
    EXPECT_EQ(1, over->GetObjectUsers().GetSize());
    struct Case
    {
        const char* what;
        void (*edit)(OverrideControllerTest&);
        bool told;
    };
    const Case cases[] = {
        {"a clip set by name", [](OverrideControllerTest& t) { t.over->SetClip("idle", t.jog); }, true},
        {"a null clip set", [](OverrideControllerTest& t) { t.over->SetClip("idle", nullptr); }, true},
        {"a name that matches nothing", [](OverrideControllerTest& t) { t.over->SetClip("fly", t.jog); }, false},
        {"the same base", [](OverrideControllerTest& t) { t.over->SetAnimatorController(t.base); }, false},
        {"post-load", [](OverrideControllerTest& t) { t.over->PostLoad(kPostLoadDefault); }, true},
        {"another base", [](OverrideControllerTest& t) { t.over->SetAnimatorController(nullptr); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        over->SetAnimatorController(base);
        // The user's bindings: built from this one's constant, dropped when it is told of a change.
        ASSERT_NE(nullptr, user->GetClipBindings());
        c.edit(*this);
        EXPECT_EQ(!c.told, user->HasClipBindings());
    }
    // The base's users: the override controller's node while the base is set.
    over->SetAnimatorController(base);
    EXPECT_EQ(1, base->GetObjectUsers().GetSize());
    over->SetAnimatorController(nullptr);
    EXPECT_EQ(0, base->GetObjectUsers().GetSize());
    DeleteObjectInternal(user);
    EXPECT_EQ(0, over->GetObjectUsers().GetSize());
}

TEST_F(OverrideControllerTest, BindingsWithoutABaseDropTheEntriesForGood)
{
    over->SetClip("idle", jog);
    over->SetClip("run", stroll);
    ASSERT_EQ(2u, over->GetOverrides().size());
    over->SetAnimatorController(nullptr);
    EXPECT_EQ(2u, over->GetOverrides().size());
    EXPECT_EQ(nullptr, over->GetClipBindings());
    EXPECT_EQ(0u, over->GetOverrides().size());
    over->SetAnimatorController(base);
    EXPECT_EQ((IDList{I, W, W2, R}), IDs(over->GetAnimationClips()));
    EXPECT_EQ(0, over->GetClip("idle", false).GetInstanceID());
    // A destroyed base: the same as none.
    over->SetClip("idle", jog);
    DeleteObjectInternal(base);
    base = nullptr;
    EXPECT_EQ(nullptr, over->GetAsset());
    EXPECT_EQ("", over->StringFromID(42));
    EXPECT_EQ(IDList{}, IDs(over->GetAnimationClips()));
    EXPECT_EQ(nullptr, over->GetClipBindings());
    EXPECT_EQ(0u, over->GetOverrides().size());
}

std::string Outline(const TypeTree& node, int depth)
{
    std::string text = std::to_string(depth) + " " + std::string(node.m_Name.c_str()) + " " + node.m_Type.c_str() + "\n";
    for (const TypeTree& child : node.m_Children)
        text += Outline(child, depth + 1);
    return text;
}

TEST_F(OverrideControllerTest, AMotionTellsItsUsersWhenItChangesOrGoes)
{
    over->SetClip("walk", jog);
    ASSERT_NE(nullptr, over->GetClipBindings());
    // The override list's clips: idle, jog, walk2, run.
    EXPECT_EQ(4, over->GetDependencyList().GetSize());
    EXPECT_EQ(1, jog->GetUserList().GetSize());
    // Linked through the motion's own operation, heard through its notification.
    UserList extra(over);
    jog->AddObjectUser(extra);
    EXPECT_EQ(2, jog->GetUserList().GetSize());
    jog->NotifyObjectUsers(kOnDidModifyMotion);
    EXPECT_FALSE(over->HasClipBindings());
    ASSERT_NE(nullptr, over->GetClipBindings());
    // A destroyed override: its links go with it, and the bindings are dropped once more.
    Destroy(J);
    jog = nullptr;
    EXPECT_EQ(0, extra.GetSize());
    EXPECT_FALSE(over->HasClipBindings());
    EXPECT_EQ(3, over->GetDependencyList().GetSize());
}

TEST_F(OverrideControllerTest, BasesThatLeadBackCountAsNone)
{
    // Override controllers over each other, and one over itself: nothing is forwarded, nothing recurses.
    AnimatorOverrideController* other = Produce<AnimatorOverrideController>();
    other->SetAnimatorController(over);
    over->SetAnimatorController(other);
    for (AnimatorOverrideController* c : {over, other})
    {
        EXPECT_EQ(nullptr, c->GetAsset());
        EXPECT_EQ("", c->StringFromID(1));
        EXPECT_EQ(IDList{}, IDs(c->GetAnimationClips()));
        EXPECT_EQ(nullptr, c->GetClipBindings());
    }
    over->SetAnimatorController(over);
    EXPECT_EQ(nullptr, over->GetAsset());
    // A chain that ends in a real controller forwards it.
    over->SetAnimatorController(base);
    EXPECT_EQ(base->GetAsset(), other->GetAsset());
    EXPECT_EQ((IDList{I, W, W2, R}), IDs(other->GetAnimationClips()));
    DeleteObjectInternal(other);
}

// The stored form: the base, its clips and the override controller in one file, read back through
// the asset file manager by every reader.
class OverrideControllerFileTest : public OverrideControllerTest
{
protected:
    void TearDown() override
    {
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        OverrideControllerTest::TearDown();
    }
    std::string Write(bool typeTrees, bool bigEndian)
    {
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        const int32_t ids[] = {base->GetInstanceID(), I, W, W2, R, J, S, over->GetInstanceID()};
        for (int i = 0; i < 8; ++i)
            writer.MapReference(ids[i], 0, i + 1);
        bool written = writer.AddObject(1, ClassID_AnimatorController, *base);
        AnimationClip* clips[] = {idle, walk, walk2, run, jog, stroll};
        for (int i = 0; i < 6; ++i)
            written = writer.AddObject(i + 2, ClassID_AnimationClip, *clips[i]) && written;
        written = writer.AddObject(8, ClassID_AnimatorOverrideController, *over) && written;
        EXPECT_TRUE(written);
        m_Paths.push_back(m_Data.Path("override" + std::to_string(m_Paths.size()) + ".assets"));
        EXPECT_TRUE(writer.WriteToFile(m_Paths.back()));
        return m_Paths.back();
    }
    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
};

TEST_F(OverrideControllerFileTest, EveryReaderGivesBackTheBaseTheEntriesAndTheEffectiveList)
{
    over->SetName("override");
    over->SetClip("walk", jog);
    over->SetClip("run", nullptr);
    // An entry whose original is not a base clip: kept, contributing nothing.
    over->SetClip("idle", stroll);
    const_cast<AnimatorOverrideController::Overrides&>(over->GetOverrides())[2].m_OriginalClip.SetInstanceID(S);

    // The stored layout, node by node: depth, name and type.
    TypeTree tree;
    GenerateTypeTree(*over, tree, 0);
    EXPECT_EQ("0 Base AnimatorOverrideController\n"
              "1 m_Name string\n"
              "2 Array Array\n"
              "3 size int\n"
              "3 data char\n"
              "1 m_Controller PPtr<RuntimeAnimatorController>\n"
              "2 m_FileID int\n"
              "2 m_PathID int\n"
              "1 m_Clips vector\n"
              "2 Array Array\n"
              "3 size int\n"
              "3 data AnimationClipOverride\n"
              "4 m_OriginalClip PPtr<AnimationClip>\n"
              "5 m_FileID int\n"
              "5 m_PathID int\n"
              "4 m_OverrideClip PPtr<AnimationClip>\n"
              "5 m_FileID int\n"
              "5 m_PathID int\n",
              Outline(tree, 0));

    for (bool typeTrees : {false, true})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(typeTrees ? "type trees " : "") + (bigEndian ? "big-endian" : "little-endian"));
            const std::string path = Write(typeTrees, bigEndian);
            AnimatorOverrideController* read = ReadBack<AnimatorOverrideController>(m_Data, path, 8);
            ASSERT_NE(nullptr, read);
            EXPECT_STREQ("override", read->GetName());
            AnimatorController* readBase = ReadBack<AnimatorController>(m_Data, path, 1);
            ASSERT_NE(nullptr, readBase);
            EXPECT_EQ(readBase->GetInstanceID(), read->GetAnimatorController().GetInstanceID());
            ASSERT_EQ(3u, read->GetOverrides().size());
            auto nameOf = [](const PPtr<AnimationClip>& clip) -> std::string {
                AnimationClip* live = clip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(clip) : nullptr;
                return live != nullptr ? live->GetName() : "-";
            };
            std::string effective;
            for (const PPtr<AnimationClip>& clip : read->GetAnimationClips())
                effective += nameOf(clip) + " ";
            EXPECT_EQ("idle jog walk run ", effective);
            std::string overrides;
            for (const PPtr<AnimationClip>& clip : read->GetOverrideClips())
                overrides += nameOf(clip) + " ";
            EXPECT_EQ("idle jog walk - ", overrides);
            EXPECT_EQ("stroll", nameOf(read->GetOverrides()[2].m_OriginalClip));
            // Loaded, linked into its base's users and bound from the effective clips.
            EXPECT_EQ(1, readBase->GetObjectUsers().GetSize());
            EXPECT_NE(nullptr, read->GetClipBindings());
            DeleteLoadedObjects(m_Data, path);
        }
}
// The fuzz body over the written file, then over cut and damaged copies of it: the base may be missing
// or another class, counts hostile; nothing may crash.
TEST_F(OverrideControllerFileTest, TheFuzzBodyReadsWrittenCutAndDamagedFiles)
{
    over->SetClip("walk", jog);
    over->SetClip("idle", stroll);
    const std::vector<uint8_t> bytes = animtest::ReadFileBytes(Write(true, false));
    AnimatorConstantsFuzz::Outcome whole;
    AnimatorConstantsFuzz::RunFileInput(bytes.data(), bytes.size(), &whole);
    EXPECT_EQ(1, whole.overrideControllers);
    EXPECT_EQ(1, whole.controllerConstants);

    LogCapture log(LogCapture::kQuietConsole);
    for (size_t length = 0; length < bytes.size(); length += 7)
        AnimatorConstantsFuzz::RunFileInput(bytes.data(), length);
    for (uint32_t hostile : {0x7FFFFFF0u, 0xFFFFFFFFu, 1u})
        for (size_t at = 0; at + 4 <= bytes.size(); at += 8)
        {
            std::vector<uint8_t> damaged = bytes;
            memcpy(damaged.data() + at, &hostile, 4);
            AnimatorConstantsFuzz::RunFileInput(damaged.data(), damaged.size());
        }
}
} // namespace
