/*
 * Checks the engine's static class table and the runtime class registry through their public
 * queries: lookups by ID and by name, base chains, derivation tests, lists of derived classes and
 * the phase callbacks. The registry is shared by the whole process, so whatever a test registers
 * stays visible to the tests after it. Callbacks added by one test therefore run again when a
 * later one calls the initialize phase. The last test fills the registry with the whole engine
 * table and rebuilds it on leaving, so that the small test hierarchy is back in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Support/ToVector.h"

namespace
{
// Neither an engine class nor a test class.
constexpr int32_t kUnregisteredClassID = 35;

TEST(ClassIDTable, HoldsTheEngineClassesWithRegisteredBasesAndFixedIDs)
{
    int32_t count = 0;
    const EngineClassInfo* table = GetEngineClassTable(count);
    ASSERT_EQ(151, count);
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i)
    {
        // A reference into the table, not a copy, because the lookup below is compared by address.
        const EngineClassInfo& info = table[i];
        ASSERT_GE(info.classID, 0);
        ASSERT_LT(info.classID, kClassIDCount);
        if (i > 0)
        {
            // Strictly ascending order also rules out two entries with the same ID.
            EXPECT_LT(table[i - 1].classID, info.classID);
        }
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(&info, GetEngineClassInfo(info.classID));
        // Object is the root and has base -1, for which no entry exists, so it is left out of the
        // base check.
        if (info.classID != 0)
        {
            EXPECT_NE(nullptr, GetEngineClassInfo(info.baseClassID)) << info.name;
        }
        EXPECT_EQ(info.baseClassID, GetEngineBaseClassID(info.classID));
        EXPECT_EQ(info.isAbstract, IsAbstractEngineClass(info.classID));
    }
    struct Case
    {
        int32_t id;
        const char* name;
        int32_t base;
        bool isAbstract;
    };
    // Samples of both kinds of base. Component (2) derives from EditorExtension (18), so a base
    // may have a higher ID than its derived class and may come later in the table.
    const Case cases[] = {
        {0, "Object", -1, true},          {1, "GameObject", 18, false},   {2, "Component", 18, false},
        {8, "Behaviour", 2, true},        {18, "EditorExtension", 0, false}, {114, "MonoBehaviour", 8, false},
        {130, "NamedObject", 18, true},   {207, "Motion", 130, true},     {234, "SliderJoint2D", 230, false},
    };
    for (const Case& c : cases)
    {
        const EngineClassInfo* info = GetEngineClassInfo(c.id);
        ASSERT_NE(nullptr, info) << c.id;
        EXPECT_STREQ(c.name, info->name);
        EXPECT_EQ(c.base, info->baseClassID);
        EXPECT_EQ(c.isAbstract, info->isAbstract);
    }
    // 7 and 158 are gaps between used IDs, while -1 and 235 lie just outside the range. Both kinds
    // give null.
    EXPECT_EQ(nullptr, GetEngineClassInfo(7));
    EXPECT_EQ(nullptr, GetEngineClassInfo(158));
    EXPECT_EQ(nullptr, GetEngineClassInfo(-1));
    EXPECT_EQ(nullptr, GetEngineClassInfo(235));
}

TEST(ClassRegistry, RecordsCarryTheRegisteredConstants)
{
    const Object::ClassRecord* object = Object::ClassIDToClassRecord(0);
    ASSERT_NE(nullptr, object);
    EXPECT_STREQ("Object", object->name);
    EXPECT_EQ(nullptr, object->base);
    EXPECT_EQ(nullptr, object->factory);
    EXPECT_TRUE(object->isAbstract);

    const Object::ClassRecord* leaf = Object::ClassIDToClassRecord(kTestLeafClassID);
    ASSERT_NE(nullptr, leaf);
    EXPECT_STREQ("TestLeaf", leaf->name);
    EXPECT_EQ((int32_t)sizeof(TestLeaf), leaf->size);
    // Compares addresses: the base link points at the registry's own record of the base class.
    EXPECT_EQ(Object::ClassIDToClassRecord(kTestDerivedAClassID), leaf->base);
    EXPECT_NE(nullptr, leaf->factory);
    EXPECT_FALSE(leaf->isAbstract);

    EXPECT_STREQ("EditorExtension", Object::ClassIDToString(ClassID_EditorExtension));
    EXPECT_STREQ("", Object::ClassIDToString(kUnregisteredClassID));
    EXPECT_STREQ("", Object::ClassIDToString(-5));
    EXPECT_STREQ("", Object::ClassIDToString(100000));
    // EXPECT_EQ compares the two pointers here, whereas EXPECT_STREQ above compares the
    // characters.
    EXPECT_EQ(Object::ClassIDToString(-5), Object::ClassIDToString(3)); // one shared empty text
}

TEST(ClassRegistry, SuperClassChainEndsAtObject)
{
    EXPECT_EQ(kTestDerivedAClassID, Object::GetSuperClassID(kTestLeafClassID));
    EXPECT_EQ(kTestBaseClassID, Object::GetSuperClassID(kTestDerivedAClassID));
    EXPECT_EQ(ClassID_EditorExtension, Object::GetSuperClassID(kTestBaseClassID));
    EXPECT_EQ(0, Object::GetSuperClassID(ClassID_EditorExtension));
    // 0 is an ambiguous answer. Object itself, an unregistered ID and a class without a linked
    // base all give it, so it does not prove that a class has Object as its base.
    EXPECT_EQ(0, Object::GetSuperClassID(0));
    EXPECT_EQ(0, Object::GetSuperClassID(kUnregisteredClassID));
    EXPECT_EQ(0, Object::GetSuperClassID(kTestOrphanClassID)); // base came too late
}

TEST(ClassRegistry, IsDerivedFromForEveryPairOfTheTestHierarchy)
{
    const int32_t ids[] = {0, ClassID_EditorExtension, kTestBaseClassID, kTestDerivedAClassID,
                           kTestDerivedBClassID, kTestLeafClassID, kTestAbstractClassID, kTestUnrelatedClassID};
    // Ancestors of each class, itself included.
    const std::map<int32_t, std::set<int32_t>> ancestors = {
        {0, {0}},
        {ClassID_EditorExtension, {0, ClassID_EditorExtension}},
        {kTestBaseClassID, {0, ClassID_EditorExtension, kTestBaseClassID}},
        {kTestDerivedAClassID, {0, ClassID_EditorExtension, kTestBaseClassID, kTestDerivedAClassID}},
        {kTestDerivedBClassID, {0, ClassID_EditorExtension, kTestBaseClassID, kTestDerivedBClassID}},
        {kTestLeafClassID,
         {0, ClassID_EditorExtension, kTestBaseClassID, kTestDerivedAClassID, kTestLeafClassID}},
        {kTestAbstractClassID, {0, ClassID_EditorExtension, kTestAbstractClassID}},
        {kTestUnrelatedClassID, {0, kTestUnrelatedClassID}},
    };
    // Runs all 64 ordered pairs, so siblings and reversed pairs are covered too: TestLeaf derives
    // from TestDerivedA but not from TestDerivedB, and TestBase does not derive from TestLeaf.
    for (int32_t derived : ids)
    {
        for (int32_t base : ids)
        {
            // at() throws for a missing key, so an ID added to the list above needs its own
            // ancestor set as well.
            bool expected = ancestors.at(derived).count(base) != 0;
            EXPECT_EQ(expected, Object::IsDerivedFromClassID(derived, base)) << derived << " from " << base;
        }
    }
}

TEST(ClassRegistry, ClassRegisteredBeforeItsBaseDerivesOnlyFromItself)
{
    const Object::ClassRecord* orphan = Object::ClassIDToClassRecord(kTestOrphanClassID);
    ASSERT_NE(nullptr, orphan);
    // The base link is resolved at registration and is not filled in when the base arrives later.
    // The orphan is thus cut off from Object as well, while its late base is linked normally.
    EXPECT_EQ(nullptr, orphan->base);
    EXPECT_TRUE(Object::IsDerivedFromClassID(kTestOrphanClassID, kTestOrphanClassID));
    EXPECT_FALSE(Object::IsDerivedFromClassID(kTestOrphanClassID, kTestOrphanBaseClassID));
    EXPECT_FALSE(Object::IsDerivedFromClassID(kTestOrphanClassID, 0));
    EXPECT_TRUE(Object::IsDerivedFromClassID(kTestOrphanBaseClassID, 0));
}

TEST(ClassRegistry, OutOfRangeAndUnregisteredIDsDeriveFromNothingElse)
{
    // An ID outside the range is answered with false on either side, without a failure. 100000 and
    // 100001 show the same when both sides are outside.
    EXPECT_FALSE(Object::IsDerivedFromClassID(-1, 0));
    EXPECT_FALSE(Object::IsDerivedFromClassID(kTestLeafClassID, 235));
    EXPECT_FALSE(Object::IsDerivedFromClassID(100000, 100001));
    EXPECT_FALSE(Object::IsDerivedFromClassID(kUnregisteredClassID, 0));
    EXPECT_FALSE(Object::IsClassRegistered(kUnregisteredClassID));
    EXPECT_TRUE(Object::IsClassRegistered(kTestLeafClassID));
}

TEST(ClassRegistry, SecondRegistrationOfAnIDIsIgnored)
{
    const Object::ClassRecord* before = Object::ClassIDToClassRecord(kTestBaseClassID);
    // Differs from the first registration in name, size and abstract flag, so any field taken over
    // from it could be noticed. The name must not become searchable either.
    Object::RegisterClass(kTestBaseClassID, 0, "Impostor", 1, nullptr, true);
    const Object::ClassRecord* after = Object::ClassIDToClassRecord(kTestBaseClassID);
    EXPECT_EQ(before, after);
    EXPECT_STREQ("TestBase", after->name);
    EXPECT_EQ(-1, Object::StringToClassID("Impostor"));
}

TEST(ClassRegistry, IDsOutsideTheRangeAreRefused)
{
    // The refusal is reported on standard output, so the capture has to begin before the calls and
    // is ended by fetching the text.
    testing::internal::CaptureStdout();
    Object::RegisterClass(235, 0, "TooHigh", 8, nullptr, false);
    Object::RegisterClass(-3, 0, "Negative", 8, nullptr, false);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, Object::StringToClassID("TooHigh"));
    EXPECT_EQ(-1, Object::StringToClassID("Negative"));
    EXPECT_NE(std::string::npos, log.find("outside the class ID range"));
}

TEST(ClassRegistry, NamesMapToIDsExactlyOrIgnoringCase)
{
    struct Case
    {
        const char* name;
        int32_t exact;
        int32_t ignoringCase;
    };
    // "TestLea" and "TestLeafs" are one character short and one too long, which shows that a name
    // has to match over its full length and not just as a prefix. The empty name finds nothing in
    // either mode.
    const Case cases[] = {
        {"TestLeaf", kTestLeafClassID, kTestLeafClassID},
        {"testleaf", -1, kTestLeafClassID},
        {"TESTDERIVEDB", -1, kTestDerivedBClassID},
        {"EditorExtension", ClassID_EditorExtension, ClassID_EditorExtension},
        {"Object", 0, 0},
        {"object", -1, 0},
        {"TestLea", -1, -1},
        {"TestLeafs", -1, -1},
        {"", -1, -1},
        {"NoSuchClass", -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.exact, Object::StringToClassID(c.name)) << c.name;
        // The std::string overload has to agree with the one for C strings.
        EXPECT_EQ(c.exact, Object::StringToClassID(std::string(c.name))) << c.name;
        EXPECT_EQ(c.ignoringCase, Object::StringToClassIDCaseInsensitive(c.name)) << c.name;
    }
    EXPECT_EQ(-1, Object::StringToClassID((const char*)nullptr));
}

TEST(ClassRegistry, FindAllDerivedClassesInAscendingOrder)
{
    dynamic_array<int32_t> all;
    Object::FindAllDerivedClasses(kTestBaseClassID, all, false);
    // The class asked for is part of its own result. The order is by ID and not by depth in the
    // hierarchy.
    EXPECT_EQ((std::vector<int32_t>{kTestBaseClassID, kTestDerivedAClassID, kTestDerivedBClassID, kTestLeafClassID}), ToVector(all));

    dynamic_array<int32_t> concrete;
    Object::FindAllDerivedClasses(ClassID_EditorExtension, concrete, true);
    // EditorExtension is the root of this query but has ID 18, above those of the four test
    // classes, so it comes last.
    EXPECT_EQ((std::vector<int32_t>{kTestBaseClassID, kTestDerivedAClassID, kTestDerivedBClassID, kTestLeafClassID,
                                    ClassID_EditorExtension}), ToVector(concrete));

    dynamic_array<int32_t> withAbstract;
    Object::FindAllDerivedClasses(ClassID_EditorExtension, withAbstract, false);
    EXPECT_EQ((std::vector<int32_t>{kTestBaseClassID, kTestDerivedAClassID, kTestDerivedBClassID, kTestLeafClassID,
                                    ClassID_EditorExtension, kTestAbstractClassID}), ToVector(withAbstract));

    // Appends to what is there.
    dynamic_array<int32_t> appended = {99};
    Object::FindAllDerivedClasses(kTestLeafClassID, appended, true);
    EXPECT_EQ((std::vector<int32_t>{99, kTestLeafClassID}), ToVector(appended));
}

// One row per phase, with room for eight values. Record appends without a bounds check, so a phase
// may record at most eight values between two resets of the counts.
int s_CallOrder[4][8];
int s_CallCount[4];
void Record(int phase, int value)
{
    s_CallOrder[phase][s_CallCount[phase]++] = value;
}

TEST(ClassRegistry, SecondCallbackRegistrationIsReportedOnceAndReplacesTheFirst)
{
    // Static, so that the lambdas can set it without a capture. A lambda that captures cannot be
    // converted to a plain function pointer.
    static int s_Which = 0;
    auto first = [] { s_Which = 1; };
    auto second = [] { s_Which = 2; };
    Object::RegisterClassCallbacks(kTestCallbackClassID, nullptr, first, nullptr, nullptr);
    testing::internal::CaptureStdout();
    Object::RegisterClassCallbacks(kTestCallbackClassID, nullptr, second, nullptr, nullptr);
    std::string log = testing::internal::GetCapturedStdout();
    const char* message = "ClassID: 34 is already registered. ClassID's have to be unique";
    size_t at = log.find(message);
    ASSERT_NE(std::string::npos, at) << log;
    // Searching on from one character after the first hit finds a second copy of the message if
    // there is one.
    EXPECT_EQ(std::string::npos, log.find(message, at + 1));

    Object::CallInitializeClass();
    EXPECT_EQ(2, s_Which);
}

TEST(ClassRegistry, CallbackPhasesRunInAscendingIDOrder)
{
    // IDs above the test classes so that the earlier table is only extended.
    Object::RegisterClassCallbacks(52, nullptr, [] { Record(1, 52); }, [] { Record(2, 52); }, [] { Record(3, 52); });
    Object::RegisterClassCallbacks(40, nullptr, [] { Record(1, 40); }, [] { Record(2, 40); }, nullptr);
    // Has neither of the two callbacks run below. The counts of 2 show that a null callback is
    // skipped.
    Object::RegisterClassCallbacks(46, nullptr, nullptr, nullptr, [] { Record(3, 46); });
    // Resetting the counts is enough, because only the entries below a count are read.
    memset(s_CallCount, 0, sizeof(s_CallCount));

    // Also runs the callback left by the previous test. That one does not call Record, so it does
    // not change the counts.
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    ASSERT_EQ(2, s_CallCount[1]);
    EXPECT_EQ(40, s_CallOrder[1][0]);
    EXPECT_EQ(52, s_CallOrder[1][1]);
    ASSERT_EQ(2, s_CallCount[2]);
    EXPECT_EQ(40, s_CallOrder[2][0]);
    EXPECT_EQ(52, s_CallOrder[2][1]);
}

TEST(ClassRegistry, WholeEngineTableBuildsTheMatrixFromTheBases)
{
    // The registry is made again from the registered callbacks afterwards (also when an assertion
    // stops the test): later tests see the test classes only.
    struct RestoreRegistry
    {
        ~RestoreRegistry() { RebuildClassRegistry(); }
    } restore;

    // Fill the IDs that no test class took with the engine table (no factories), each after its
    // base as registration functions do, then rebuild.
    int32_t count = 0;
    const EngineClassInfo* table = GetEngineClassTable(count);
    struct Local
    {
        static void Register(const EngineClassInfo* info)
        {
            // Goes up the chain until a registered base or Object's -1 is met. For Component (2)
            // with EditorExtension (18) still absent, 18 is registered first, although the loop
            // below reaches it later.
            if (info->baseClassID >= 0 && Object::ClassIDToClassRecord(info->baseClassID) == nullptr)
                Register(GetEngineClassInfo(info->baseClassID));
            // For an ID that is already registered, by a test class or as the base of an earlier
            // entry, this call is ignored and the first record stays.
            Object::RegisterClass(info->classID, info->baseClassID, info->name, 8, nullptr, info->isAbstract);
        }
    };
    for (int32_t i = 0; i < count; ++i)
        Local::Register(&table[i]);
    // The derivation matrix is computed from the base links, so this has to follow the last
    // registration.
    Object::BuildClassBitSets();

    EXPECT_EQ(1, Object::StringToClassID("GameObject"));
    EXPECT_EQ(-1, Object::StringToClassID("gameobject"));
    EXPECT_EQ(1, Object::StringToClassIDCaseInsensitive("gameobject"));

    for (int32_t i = 0; i < count; ++i)
    {
        const EngineClassInfo& info = table[i];
        EXPECT_TRUE(Object::IsDerivedFromClassID(info.classID, info.classID));
        EXPECT_TRUE(Object::IsDerivedFromClassID(info.classID, 0)) << info.name;
        for (int32_t j = 0; j < count; ++j)
        {
            bool expected = false;
            // Works out the answer without the registry by walking the table's bases until -1. For
            // MonoBehaviour the walk is 114, 8, 2, 18, 0.
            for (int32_t c = table[i].classID; c != -1; c = GetEngineBaseClassID(c))
                expected = expected || c == table[j].classID;
            ASSERT_EQ(expected, Object::IsDerivedFromClassID(table[i].classID, table[j].classID))
                << table[i].name << " from " << table[j].name;
        }
    }

    dynamic_array<int32_t> behaviours;
    Object::FindAllDerivedClasses(ClassID_Behaviour, behaviours, false);
    ASSERT_FALSE(behaviours.empty());
    // Behaviour at the front means that it is part of its own result and that no class derived
    // from it has a lower ID.
    EXPECT_EQ(ClassID_Behaviour, behaviours.front());
    EXPECT_TRUE(std::find(behaviours.begin(), behaviours.end(), ClassID_MonoBehaviour) != behaviours.end());
    // Transform is a component but not a behaviour, so its absence shows that classes beside the
    // subtree are left out.
    EXPECT_TRUE(std::find(behaviours.begin(), behaviours.end(), ClassID_Transform) == behaviours.end());

    dynamic_array<int32_t> concrete;
    Object::FindAllDerivedClasses(0, concrete, true);
    EXPECT_TRUE(std::is_sorted(concrete.begin(), concrete.end()));
    for (int32_t id : concrete)
        EXPECT_FALSE(Object::ClassIDToClassRecord(id)->isAbstract) << id;
    EXPECT_TRUE(std::find(concrete.begin(), concrete.end(), ClassID_GameObject) != concrete.end());
    EXPECT_TRUE(std::find(concrete.begin(), concrete.end(), ClassID_Behaviour) == concrete.end());
}
}
