/*
 * Checks the process-wide slots for module interfaces and the loader for shared libraries. The
 * slot test works through one table of getters and setters and puts the old pointers back. The
 * loader tests open a small module by path, find its symbols and read failures from a captured
 * log. The loader's table outlives a test, so whatever a test opens has to be closed again, by the
 * fixture or by the test itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
const std::string kTinyModule = KAVRA_TEST_TINY_MODULE;

typedef int AnswerFunction();

// Tests keep the loader's table empty between them.
class DynamicLoaderTest : public testing::Test
{
protected:
    // Covers only the module at its own path; a test that loads a copy from elsewhere unloads that
    // itself. Unloading a path that isn't loaded does nothing.
    void TearDown() override { UnloadDynamicLibrary(kTinyModule); }
};
}

TEST(ModuleInterfaceSlots, EachSlotHoldsWhatItsModuleSets)
{
    // Only the addresses are used, as distinct values that are never dereferenced, so plain ints
    // can stand in for modules of unrelated types.
    int objects[7];
    const struct
    {
        void* (*get)();
        void (*set)(void*);
    } slots[] = {
        {[] { return (void*)GetAnimationModuleInterface(); },
         [](void* p) { SetAnimationModuleInterface((AnimationModuleInterface*)p); }},
        {[] { return (void*)GetPhysicsModuleInterface(); },
         [](void* p) { SetPhysicsModuleInterface((PhysicsModuleInterface*)p); }},
        {[] { return (void*)GetRaycastInterface(); }, [](void* p) { SetRaycastInterface((PhysicsQueryService*)p); }},
        {[] { return (void*)GetTerrainManagerInterface(); },
         [](void* p) { SetTerrainManagerInterface((TerrainManagerInterface*)p); }},
        {[] { return (void*)GetAudioInterface(); }, [](void* p) { SetAudioInterface((AudioModuleInterface*)p); }},
        {[] { return (void*)GetPhysics2DInterface(); },
         [](void* p) { SetPhysics2DInterface((Physics2DInterface*)p); }},
        {[] { return (void*)GetAnimationInterface(); },
         [](void* p) { SetAnimationInterface((AnimationInterface*)p); }},
    };
    void* saved[7];
    for (int i = 0; i < 7; ++i)
        saved[i] = slots[i].get();
    // All slots are filled before the first one is read: if two pairs shared a slot, the earlier
    // would read back the later's address.
    for (int i = 0; i < 7; ++i)
        slots[i].set(&objects[i]);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(slots[i].get(), &objects[i]) << i;
    // The slots are global, so the pointers found at the start go back for the tests that follow.
    for (int i = 0; i < 7; ++i)
        slots[i].set(saved[i]);
}

TEST_F(DynamicLoaderTest, LibrariesAreLoadedOnceAndTheirSymbolsFound)
{
    void* handle = LoadDynamicLibrary(kTinyModule);
    ASSERT_NE(handle, nullptr);
    // A second load of the same path gives the handle already in the table.
    EXPECT_EQ(LoadDynamicLibrary(kTinyModule), handle);
    void* answer = LoadSymbol(handle, "KavraTinyModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(reinterpret_cast<AnswerFunction*>(answer)(), 42);
    EXPECT_EQ(LookupSymbol(kTinyModule, "KavraTinyModuleAnswer"), answer);

    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(LoadSymbol(handle, "NoSuchSymbol"), nullptr);
    EXPECT_TRUE(log.Contains("Could not load symbol NoSuchSymbol : "));
    EXPECT_EQ(log.Entries().back().Type(), LogType::Error);

    UnloadDynamicLibraryByHandle(handle);
    // Gone from the table: loading again opens it anew.
    EXPECT_NE(LoadDynamicLibrary(kTinyModule), nullptr);
}

TEST_F(DynamicLoaderTest, AFailedLoadIsReportedAndTriedAgainNextTime)
{
    TempFolder folder;
    const std::string path = folder.Path("Later.so");
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(LoadDynamicLibrary(path), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    // With a start position of 0, rfind matches only at the beginning of the text.
    EXPECT_EQ(log.Entries()[0].text.rfind("ERROR: LoadDynamicLibrary(): ", 0), 0u) << log.Entries()[0].text;
    EXPECT_EQ(log.Entries()[0].Type(), LogType::Error);

    // The file appears only now; a loader that remembered the failure for this path would still
    // return null.
    std::filesystem::copy_file(kTinyModule, path);
    void* handle = LoadDynamicLibrary(path);
    EXPECT_NE(handle, nullptr);
    UnloadDynamicLibrary(path);
    UnloadDynamicLibrary(path); // not loaded: nothing happens
}

TEST_F(DynamicLoaderTest, LoadSymbolsStopsAtTheFirstMissingSymbol)
{
    void* answer = nullptr;
    void* registered = nullptr;
    EXPECT_TRUE(LoadSymbols(kTinyModule, "KavraTinyModuleAnswer", &answer, "kavraTinyModuleRegistered", &registered,
                            (const char*)nullptr));
    EXPECT_NE(answer, nullptr);
    EXPECT_NE(registered, nullptr);

    void* first = nullptr;
    // A marker that is neither null nor the address of a symbol. The missing name and the one
    // after it both point to this variable, so a write for either of them would show.
    void* untouched = &first;
    void* later = untouched;
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(LoadSymbols(kTinyModule, "KavraTinyModuleAnswer", &first, "Missing", &later,
                             "kavraTinyModuleRegistered", &later, (const char*)nullptr));
    EXPECT_EQ(first, answer);
    EXPECT_EQ(later, untouched);
    EXPECT_TRUE(log.Contains("Could not load symbol Missing : "));
}

TEST_F(DynamicLoaderTest, DynamicModulesRegisterFromTheBundlesFrameworks)
{
    TempFolder bundle;
    const std::string savedBundle = GetBundlePath();
    SetBundlePath(bundle.Path());
    const std::string path = GetDynamicModulePath("tiny");
    EXPECT_EQ(path, bundle.Path("Contents/Frameworks/RarUdarivorarIdivev_tiny.so"));
    std::filesystem::create_directories(bundle.Path("Contents/Frameworks"));
    std::filesystem::copy_file(kTinyModule, path);

    LoadDynamicModule("tiny", "Tiny");
    // Looked up by path, so this is the counter inside the bundle's copy; one registration makes
    // it 1.
    int* registered = static_cast<int*>(LookupSymbol(path, "kavraTinyModuleRegistered"));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(*registered, 1);

    // A module without the entry: reported, nothing runs.
    LogCapture log(LogCapture::kQuietConsole);
    LoadDynamicModule("tiny", "Other");
    EXPECT_TRUE(log.Contains("Could not load symbol RegisterModule_Other"));
    EXPECT_EQ(*registered, 1);
    UnloadDynamicLibrary(path);
    SetBundlePath(savedBundle);
}
