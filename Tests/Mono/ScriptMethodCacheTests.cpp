/*
 * Checks how script methods are looked up, remembered, listed and freed, using real classes of the
 * test assembly. A counting finder sits between the cache and the Mono runtime: it logs each
 * search that gets past the cache and tracks each record from creation to release. Tests call the
 * cache, then read and empty the search log to tell a remembered answer from a fresh search. The
 * fixture's destructor clears the cache and expects no record to be left, so each fixture test
 * also checks for leaks. A separate table test covers the flag matching alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Mono/ScriptTestEnvironment.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// The runtime's finder, counted: which searches reached it and which records it made and freed.
class CountingMethodFinder : public MonoScriptMethodFinder
{
public:
    // One entry per class asked, written as "Class.Method". The cache walks the base classes
    // itself, so a lookup that climbs leaves several entries, in the order of the walk.
    ScriptMethod* FindMethod(MonoClass* klass, const char* name, int32_t flags) override
    {
        searches.push_back(std::string(mono_class_get_name(klass)) + "." + name);
        return MonoScriptMethodFinder::FindMethod(klass, name, flags);
    }
    // Records are tracked by address from the moment they are made until the matching free.
    ScriptMethod* MakeMethodRecord(MonoMethod* method) override
    {
        ScriptMethod* record = MonoScriptMethodFinder::MakeMethodRecord(method);
        live.insert(record);
        ++made;
        return record;
    }
    void FreeMethodRecord(ScriptMethod* record) override
    {
        // erase returns 0 for an address that is not in the set, so a second free and a free of a
        // foreign record both fail here.
        EXPECT_EQ(1u, live.erase(record)) << "freed twice or never made";
        MonoScriptMethodFinder::FreeMethodRecord(record);
    }

    std::vector<std::string> searches;
    std::set<ScriptMethod*> live;
    int made = 0;
};

class ScriptMethodCacheTest : public testing::Test
{
protected:
    // The cache under test is private to the fixture, but lookups by class name go through the
    // environment's shared class cache.
    ScriptMethodCacheTest() : m_Cache(&m_Finder, &GetScriptTestClassCache())
    {
        m_Base = GetScriptTestClass("KavraTests", "CacheBase");
        m_Derived = GetScriptTestClass("KavraTests", "CacheDerived");
    }
    ~ScriptMethodCacheTest() override
    {
        // Clearing by hand, while the finder is still alive, makes the cache hand back its records
        // before the set is checked.
        m_Cache.Clear();
        EXPECT_TRUE(m_Finder.live.empty());
    }

    // The swap empties the log, so each call reports just the searches since the previous one.
    // Tests also call it to throw earlier entries away.
    std::vector<std::string> Searches()
    {
        std::vector<std::string> searches;
        searches.swap(m_Finder.searches);
        return searches;
    }

    // Declared before m_Cache, which holds its address: members are destroyed in reverse order, so
    // the finder outlives the cache.
    CountingMethodFinder m_Finder;
    ScriptMethodCache m_Cache;
    MonoClass* m_Base;
    MonoClass* m_Derived;
};
} // namespace

TEST(ScriptMethodFlags, MatchTable)
{
    struct Case
    {
        int32_t flags;
        bool isInstance;
        int32_t parameters;
        bool matches;
    };
    // Bit 1 turns away static methods, bit 2 instance methods and bit 4 methods with parameters;
    // bit 8 limits the class walk and has no say in the match. With 3, both 1 and 2 are set and
    // nothing can match; 12 is 8 + 4, so a static method without parameters passes.
    const Case cases[] = {
        {0, true, 3, true},   {0, false, 0, true},  {1, true, 0, true},   {1, false, 0, false},
        {2, false, 2, true},  {2, true, 0, false},  {4, true, 0, true},   {4, false, 1, false},
        {3, true, 0, false},  {3, false, 0, false}, {5, true, 0, true},   {5, true, 2, false},
        {6, false, 0, true},  {8, true, 9, true},   {9, false, 0, false}, {12, false, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, MethodMatchesFlags(c.flags, c.isInstance, c.parameters))
            << c.flags << " " << c.isInstance << " " << c.parameters;
}

TEST_F(ScriptMethodCacheTest, MissingMethodIsRememberedForEveryFlag)
{
    EXPECT_EQ(nullptr, m_Cache.FindMethod(m_Derived, "Missing", 0));
    // The derived class, its base and System.Object were searched.
    EXPECT_EQ((std::vector<std::string>{"CacheDerived.Missing", "CacheBase.Missing", "Object.Missing"}), Searches());
    // A method missing under flags 0 cannot exist under narrower flags, so the one remembered miss
    // answers them all without a search.
    for (int32_t flags : {0, 1, 2, 4, 8})
        EXPECT_EQ(nullptr, m_Cache.FindMethod(m_Derived, "Missing", flags));
    EXPECT_TRUE(Searches().empty());
    // The base's own answer was remembered on the way.
    EXPECT_EQ(nullptr, m_Cache.FindMethod(m_Base, "Missing", 0));
    EXPECT_TRUE(Searches().empty());
}

TEST_F(ScriptMethodCacheTest, FirstAnswerWinsAndOtherFlagsSearchAgain)
{
    // CacheDerived has an instance and a static method of this name. The first one found is kept
    // for the class and name.
    ScriptMethod* instance = m_Cache.FindMethod(m_Derived, "Dual", kScriptMethodInstanceOnly);
    ASSERT_NE(nullptr, instance);
    EXPECT_TRUE(instance->isInstance);
    EXPECT_EQ(nullptr, instance->thunk);
    EXPECT_EQ(1u, Searches().size());

    // Static: not passed by the kept record, so the finder is asked again...
    ScriptMethod* statik = m_Cache.FindMethod(m_Derived, "Dual", kScriptMethodStaticOnly);
    ASSERT_NE(nullptr, statik);
    EXPECT_FALSE(statik->isInstance);
    EXPECT_EQ(1, GetScriptingMethodParameterCount(statik));
    EXPECT_EQ(1u, Searches().size());
    // ...every time: the static answer was not remembered.
    EXPECT_EQ(statik, m_Cache.FindMethod(m_Derived, "Dual", kScriptMethodStaticOnly));
    EXPECT_EQ(1u, Searches().size());

    // The kept instance record answers flags it passes without a search.
    EXPECT_EQ(instance, m_Cache.FindMethod(m_Derived, "Dual", 0));
    // The instance method takes no parameters, so the kept record passes the combined flags too.
    EXPECT_EQ(instance, m_Cache.FindMethod(m_Derived, "Dual", kScriptMethodInstanceOnly | kScriptMethodParameterless));
    EXPECT_TRUE(Searches().empty());
}

TEST_F(ScriptMethodCacheTest, BaseClassesAreWalkedUnlessThisClassOnly)
{
    ScriptMethod* inherited = m_Cache.FindMethod(m_Derived, "BaseOnly", 0);
    ASSERT_NE(nullptr, inherited);
    EXPECT_EQ(m_Base, mono_method_get_class(inherited->method));
    EXPECT_EQ((std::vector<std::string>{"CacheDerived.BaseOnly", "CacheBase.BaseOnly"}), Searches());
    // The walk from the derived class also stored the answer for the base, so asking the base
    // directly costs no search.
    EXPECT_EQ(inherited, m_Cache.FindMethod(m_Base, "BaseOnly", 0));
    EXPECT_TRUE(Searches().empty());

    // A single search is logged: with this flag the walk ends at the class that was asked.
    EXPECT_EQ(nullptr, m_Cache.FindMethod(m_Derived, "StaticBase", kScriptMethodThisClassOnly));
    EXPECT_EQ((std::vector<std::string>{"CacheDerived.StaticBase"}), Searches());

    // By class name through the class cache; an unknown class finds nothing.
    ScriptMethod* byName = m_Cache.FindMethod("KavraTests", "CacheDerived", "Shared", 0);
    ASSERT_NE(nullptr, byName);
    EXPECT_EQ(m_Derived, mono_method_get_class(byName->method));
    EXPECT_EQ(nullptr, m_Cache.FindMethod("KavraTests", "NoSuchClass", "Shared", 0));
}

TEST_F(ScriptMethodCacheTest, ListMethodsPutsTheDerivedClassFirst)
{
    std::vector<ScriptMethod*> methods;
    m_Cache.ListMethods(m_Derived, methods, kScriptMethodInstanceOnly);
    std::vector<std::string> names;
    // The list runs up to System.Object. Its methods belong to corlib, so they are left out of the
    // comparison.
    for (ScriptMethod* m : methods)
        if (mono_method_get_class(m->method) != mono_get_object_class())
            names.push_back(std::string(mono_class_get_name(mono_method_get_class(m->method))) + "." +
                            GetScriptingMethodName(m));
    // Shared and Virt appear once for each class: listing does not drop a base method because the
    // derived class has one of the same name. Within a class the order is that of the runtime.
    EXPECT_EQ((std::vector<std::string>{"CacheDerived..ctor", "CacheDerived.Shared", "CacheDerived.Dual",
                                        "CacheDerived.Virt", "CacheDerived.Marked", "CacheBase..ctor",
                                        "CacheBase.Shared", "CacheBase.BaseOnly", "CacheBase.Virt"}),
              names);

    std::vector<ScriptMethod*> own;
    // No filter for System.Object is needed here, since just the derived class is listed.
    m_Cache.ListMethods(m_Derived, own, kScriptMethodStaticOnly | kScriptMethodThisClassOnly);
    names.clear();
    for (ScriptMethod* m : own)
        names.push_back(GetScriptingMethodName(m));
    EXPECT_EQ((std::vector<std::string>{"Dual", "Describe"}), names);
}

TEST_F(ScriptMethodCacheTest, ClearFreesEachRecordOnce)
{
    // One record reached by name on two classes and by its runtime method.
    ScriptMethod* viaDerived = m_Cache.FindMethod(m_Derived, "BaseOnly", 0);
    ScriptMethod* viaBase = m_Cache.FindMethod(m_Base, "BaseOnly", 0);
    ScriptMethod* viaMethod = m_Cache.GetMethodRecord(viaDerived->method);
    EXPECT_EQ(viaDerived, viaBase);
    EXPECT_EQ(viaDerived, viaMethod);
    // A record listed first and found by name later is the same record.
    std::vector<ScriptMethod*> listed;
    // Listing with flags 0 makes records for the methods of the whole class chain, including ones
    // no lookup has asked for yet.
    m_Cache.ListMethods(m_Derived, listed, 0);
    // The 2 is the parameter count by which Mono picks the method.
    EXPECT_EQ(m_Cache.FindMethod(m_Derived, "Marked", 0), m_Cache.GetMethodRecord(
                                                              mono_class_get_method_from_name(m_Derived, "Marked", 2)));
    // A search answered but not remembered (other flags) is not lost either.
    m_Cache.FindMethod(m_Derived, "Dual", kScriptMethodInstanceOnly);
    m_Cache.FindMethod(m_Derived, "Dual", kScriptMethodStaticOnly);

    EXPECT_FALSE(m_Finder.live.empty());
    m_Cache.Clear();
    EXPECT_TRUE(m_Finder.live.empty());

    // Lookups start over after a clear.
    Searches();
    // With the log emptied just before, two entries mean that the derived class and its base were
    // both searched again, so no remembered answer survived the clear.
    EXPECT_NE(nullptr, m_Cache.FindMethod(m_Derived, "BaseOnly", 0));
    EXPECT_EQ(2u, Searches().size());
}
