#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Platform/Linux/PlatformEGL.h"

namespace
{
typedef const unsigned char* GetStringFunction(unsigned int name);
constexpr unsigned int kGLVersion = 0x1F02;     // GL_VERSION
constexpr unsigned int kGLRenderer = 0x1F01;    // GL_RENDERER

std::string CurrentGLText(unsigned int name)
{
    auto getString = reinterpret_cast<GetStringFunction*>(PlatformEGL::GetProcAddress("glGetString"));
    if (getString == nullptr)
        return std::string();
    const unsigned char* text = getString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}
} // namespace

TEST(PlatformEGL, SurfacelessContextsShareAndMoveBetweenThreads)
{
    std::string error;
    ASSERT_TRUE(PlatformEGL::OpenSurfacelessDisplay(error)) << error;
    EXPECT_TRUE(PlatformEGL::IsDisplayOpen());
    EXPECT_FALSE(PlatformEGL::GetDisplayVersion().empty());
    ASSERT_TRUE(PlatformEGL::OpenSurfacelessDisplay(error)); // once per process

    void* master = PlatformEGL::CreateContext(nullptr, error);
    ASSERT_NE(master, nullptr) << error;
    void* shared = PlatformEGL::CreateContext(master, error);
    ASSERT_NE(shared, nullptr) << error;

    EXPECT_EQ(PlatformEGL::GetCurrentContext(), nullptr);
    ASSERT_TRUE(PlatformEGL::MakeCurrent(master, error)) << error;
    EXPECT_EQ(PlatformEGL::GetCurrentContext(), master);
    // A compatibility context: the version text names it (and so the fixed-function pipeline).
    const std::string version = CurrentGLText(kGLVersion);
    EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;
    EXPECT_FALSE(CurrentGLText(kGLRenderer).empty());
    EXPECT_EQ(PlatformEGL::GetProcAddress(nullptr), nullptr);

    // Current on this thread: another thread cannot take it until it is released here.
    bool taken = true;
    std::thread([&] {
        std::string e;
        taken = PlatformEGL::MakeCurrent(master, e);
        PlatformEGL::ReleaseThread();
    }).join();
    EXPECT_FALSE(taken);
    ASSERT_TRUE(PlatformEGL::MakeCurrent(nullptr, error)) << error;
    EXPECT_EQ(PlatformEGL::GetCurrentContext(), nullptr);
    std::thread([&] {
        std::string e;
        taken = PlatformEGL::MakeCurrent(master, e) && PlatformEGL::GetCurrentContext() == master &&
                !CurrentGLText(kGLVersion).empty();
        PlatformEGL::MakeCurrent(nullptr, e);
        PlatformEGL::ReleaseThread();
    }).join();
    EXPECT_TRUE(taken);

    ASSERT_TRUE(PlatformEGL::MakeCurrent(shared, error)) << error;
    EXPECT_EQ(PlatformEGL::GetCurrentContext(), shared);
    ASSERT_TRUE(PlatformEGL::MakeCurrent(nullptr, error));
    EXPECT_TRUE(PlatformEGL::DestroyContext(shared, error)) << error;
    EXPECT_TRUE(PlatformEGL::DestroyContext(master, error)) << error;
    EXPECT_FALSE(PlatformEGL::DestroyContext(nullptr, error));

    PlatformEGL::CloseDisplay();
    EXPECT_FALSE(PlatformEGL::IsDisplayOpen());
    EXPECT_EQ(PlatformEGL::CreateContext(nullptr, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PlatformEGL::MakeCurrent(nullptr, error));
    // It opens again.
    ASSERT_TRUE(PlatformEGL::OpenSurfacelessDisplay(error)) << error;
    PlatformEGL::CloseDisplay();
}
