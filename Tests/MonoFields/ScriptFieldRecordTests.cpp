// Fields whose managed objects wrap engine records: curves and gradients (the math layer's
// records) and the GUI's RectOffset and GUIStyle (test bindings shaped as the GUI will store them).
#include <gtest/gtest.h>

#include "MonoFields/ScriptFieldTestSupport.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/ScriptRecordBinding.h"

namespace
{
// Reads the source's fields into a new instance of the same class, so a value set on the source
// can reach the result only through the stream. The class is looked up by its bare name, without
// its namespace.
MonoObject* ReadBack(MonoObject* source, ReaderKind kind)
{
    MonoObject* target = NewScriptInstance(mono_class_get_name(mono_object_get_class(source)));
    ReadScriptFieldsWith(kind, source, target);
    return target;
}

// Answers each reference with its ID plus 1000 and leaves null as 0. Because the answer differs
// from the question, a record visited twice shows it: 40 becomes 1040, then 2040. Null references
// are left out of the list, so a test needn't count the empty ones in a style.
class TextureFunctor : public ReferenceRemapFunctor
{
public:
    int32_t Remap(int32_t instanceID, uint32_t metaFlags) override
    {
        if (instanceID != 0)
            seen.push_back(instanceID);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST(ScriptFieldRecords, CurvesAndGradientsReadBack)
{
    MonoObject* source = NewScriptInstance("Styled");
    // A first transfer makes the objects and their records.
    TypeTree unused;
    BuildScriptTree(FieldClass("Styled"), source, unused);
    // These point at the records inside the source's managed objects. The keys set below therefore
    // change what the later transfers of the source write.
    AnimationCurve* curve = RecordOf<AnimationCurve>(GetObjectField(source, "curve"));
    Gradient* gradient = RecordOf<Gradient>(GetObjectField(source, "gradient"));
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(gradient, nullptr);
    curve->AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
    curve->AddKey(AnimationCurve::Keyframe(2.0f, -3.0f));
    curve->SetPostInfinity(2);
    GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    gradient->SetKeys(colors, 2, alphas, 2);

    for (ReaderKind kind : {kDirect, kSwapped, kConverting})
    {
        SCOPED_TRACE(kind);
        MonoObject* target = ReadBack(source, kind);
        AnimationCurve* readCurve = RecordOf<AnimationCurve>(GetObjectField(target, "curve"));
        Gradient* readGradient = RecordOf<Gradient>(GetObjectField(target, "gradient"));
        ASSERT_NE(readCurve, nullptr);
        ASSERT_NE(readGradient, nullptr);
        ASSERT_EQ(readCurve->GetKeyCount(), 2);
        EXPECT_EQ(readCurve->GetKey(1).time, 2.0f);
        EXPECT_EQ(readCurve->GetKey(1).value, -3.0f);
        EXPECT_EQ(readCurve->GetPostInfinity(), 2);
        // Time 1 lies halfway between the keys at 0 and 2, so this compares the interpolation too,
        // not just the stored key values. The source's own curve gives the expected number.
        EXPECT_EQ(readCurve->Evaluate(1.0f), curve->Evaluate(1.0f));
        EXPECT_EQ(readGradient->Evaluate(0.5f), gradient->Evaluate(0.5f));
        // This field is stored behind the curve and the gradient. A reader that took too many or
        // too few bytes for either would find something other than 5 here.
        EXPECT_EQ(GetIntField(target, "after"), 5);
    }
}

TEST(ScriptFieldRecords, StylesAndOffsetsWithNullElements)
{
    MonoObject* source = NewScriptInstance("Styled");
    TypeTree unused;
    // Puts objects with records into the null fields, so that the records can be filled in
    // directly below.
    BuildScriptTree(FieldClass("Styled"), source, unused);
    RecordOf<TestRectOffset>(GetObjectField(source, "offset"))->left = 4;
    TestGUIStyle* style = RecordOf<TestGUIStyle>(GetObjectField(source, "style"));
    style->name = "button";
    style->fontSize = 13;
    style->wordWrap = true;
    style->contentOffset = Vector2f(1.5f, -2);
    // Arrays of three: a null element in the middle is stored as a default record.
    MonoArray* styles = mono_array_new(mono_domain_get(), mono_object_get_class(GetObjectField(source, "style")), 3);
    // Only element 0 is set, and mono_array_new leaves the others null, so the array is style,
    // null, null. The element is the same object as the one in the style field, not a copy, which
    // the remap at the end depends on.
    mono_array_setref(styles, 0, GetObjectField(source, "style"));
    SetObjectField(source, "styles", reinterpret_cast<MonoObject*>(styles));
    MonoArray* offsets = mono_array_new(mono_domain_get(), mono_object_get_class(GetObjectField(source, "offset")), 2);
    // Here the null comes first, so a default record has to be stored before a filled one.
    mono_array_setref(offsets, 1, GetObjectField(source, "offset"));
    SetObjectField(source, "offsets", reinterpret_cast<MonoObject*>(offsets));

    for (ReaderKind kind : {kDirect, kSwapped, kConverting})
    {
        SCOPED_TRACE(kind);
        MonoObject* target = ReadBack(source, kind);
        EXPECT_EQ(RecordOf<TestRectOffset>(GetObjectField(target, "offset"))->left, 4);
        TestGUIStyle* read = RecordOf<TestGUIStyle>(GetObjectField(target, "style"));
        EXPECT_EQ(read->name, "button");
        EXPECT_EQ(read->fontSize, 13);
        EXPECT_TRUE(read->wordWrap);
        EXPECT_EQ(read->contentOffset, Vector2f(1.5f, -2));
        // Every element read is a new object with a record; the null one holds a default style.
        EXPECT_EQ(FieldText(target, "styles"), "[record,record,record]");
        MonoArray* readStyles = reinterpret_cast<MonoArray*>(GetObjectField(target, "styles"));
        EXPECT_EQ(RecordOf<TestGUIStyle>(mono_array_get(readStyles, MonoObject*, 0))->name, "button");
        EXPECT_EQ(RecordOf<TestGUIStyle>(mono_array_get(readStyles, MonoObject*, 1))->name, "");
        // A default style has richText on, so this tells a properly constructed default from a
        // record that is merely zeroed.
        EXPECT_EQ(RecordOf<TestGUIStyle>(mono_array_get(readStyles, MonoObject*, 1))->richText, true);
        MonoArray* readOffsets = reinterpret_cast<MonoArray*>(GetObjectField(target, "offsets"));
        EXPECT_EQ(RecordOf<TestRectOffset>(mono_array_get(readOffsets, MonoObject*, 0))->left, 0);
        EXPECT_EQ(RecordOf<TestRectOffset>(mono_array_get(readOffsets, MonoObject*, 1))->left, 4);
        EXPECT_EQ(GetIntField(target, "after"), 5);
    }

    // The reference walk shows the style's references and stores the answers, in the field and in
    // the array (whose first element is the field's style: remapped twice), where the null element
    // becomes a new style.
    style->states[2].background.SetInstanceID(40);
    style->font.SetInstanceID(60);
    TextureFunctor functor;
    RemapScriptFields(source, functor, true);
    // The field comes first: 40 is answered with 1040 and 60 with 1060. Element 0 of the array
    // then shows the same record again, with 1040 and 1060, which end as 2040 and 2060. The styles
    // made for the null elements have no references and add nothing to the list.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{40, 60, 1040, 1060}));
    EXPECT_EQ(style->states[2].background.GetInstanceID(), 2040);
    EXPECT_EQ(style->font.GetInstanceID(), 2060);
    EXPECT_EQ(FieldText(source, "styles"), "[record,record,record]");
    // Writing back also fills the null first offset with a new object, although an offset has no
    // reference to remap.
    EXPECT_EQ(FieldText(source, "offsets"), "[record,record]");
}

TEST(ScriptFieldRecords, ObjectsWithoutRecordsKeepTheStreamInStep)
{
    // Objects without records (made without their constructor, or cleaned up): their stored part
    // is written as a default record and skipped when read.
    MonoObject* withRecords = NewScriptInstance("Styled");
    // Written while records are still attached, to give the length that the stream without records
    // must match.
    dynamic_array<uint8_t> expected = WriteScriptFields(withRecords);
    // This switch outlives the test's objects and stays off until the last line. The checks in
    // between are EXPECTs, which carry on after a failure; an ASSERT could return early and leave
    // it off for the tests that follow.
    SetTestRecordAttach(false);
    MonoObject* source = NewScriptInstance("Styled");
    for (const char* name : {"curve", "gradient"})
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(source), name);
        MonoClass* klass = mono_class_from_mono_type(mono_field_get_type(field));
        // mono_object_new allocates the object without running its constructor, so nothing there
        // gives it a record. The field is no longer null, so the transfer meets an existing object
        // that lacks one.
        SetObjectField(source, name, mono_object_new(mono_domain_get(), klass));
    }
    // Differs from the 5 of a new instance, so the final check proves that the value came from the
    // stream.
    SetIntField(source, "after", 9);
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    EXPECT_EQ(FieldText(source, "curve"), "no record");
    EXPECT_EQ(FieldText(source, "gradient"), "no record");
    // Only the lengths can be compared, because the value of the last field differs between the
    // two instances.
    EXPECT_EQ(bytes.size(), expected.size());
    // Made while attaching is still off, so the read has to step over the curve and gradient data
    // without records to put it in.
    MonoObject* target = NewScriptInstance("Styled");
    EXPECT_EQ(ReadScriptFields(bytes, target), bytes.size());
    EXPECT_EQ(GetIntField(target, "after"), 9);
    SetTestRecordAttach(true);
}

TEST(ScriptFieldRecords, ClassesWithoutBindingsAreNotStored)
{
    // Setting a binding returns the previous one, which is kept so that it can be put back. The
    // bindings are shared with the other tests, so both must be restored before this one ends.
    const ScriptRecordBinding* style = SetScriptRecordBinding(kScriptRecordGUIStyle, nullptr);
    const ScriptRecordBinding* offset = SetScriptRecordBinding(kScriptRecordRectOffset, nullptr);
    TypeTree tree;
    BuildScriptTree(FieldClass("Styled"), nullptr, tree);
    // The single fields and the arrays of both unbound classes disappear, while curve and gradient
    // have bindings of their own and stay.
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"curve", "gradient", "after"}));
    SetScriptRecordBinding(kScriptRecordGUIStyle, style);
    SetScriptRecordBinding(kScriptRecordRectOffset, offset);
    TypeTree bound;
    BuildScriptTree(FieldClass("Styled"), nullptr, bound);
    // The same class described again has all its fields back, in declaration order: whether a
    // field is stored must follow the bindings of the moment, not an answer remembered from the
    // first tree.
    EXPECT_EQ(ChildNames(bound), (std::vector<std::string>{"offset", "style", "offsets", "styles", "curve", "gradient", "after"}));
    EXPECT_EQ(std::string(FindNode(bound, "styles/Array/data")->m_Type.c_str()), "GUIStyle");
    EXPECT_EQ(std::string(FindNode(bound, "style/m_Normal/m_TextColor")->m_Type.c_str()), "ColorRGBA");
}
