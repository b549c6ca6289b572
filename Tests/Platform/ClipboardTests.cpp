#include <gtest/gtest.h>

#include <string>

#include "Platform/Linux/Clipboard.h"

namespace
{
class RecordingClipboard : public ClipboardBackend
{
public:
    std::string GetText() override { return "from the system"; }
    void SetText(const std::string& text) override { received = text; }
    std::string received = "nothing";
};
} // namespace

TEST(Clipboard, InProcessByDefaultAndReplaceable)
{
    SetClipboardText("");
    EXPECT_EQ(GetClipboardText(), "");
    SetClipboardText("hello, \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(GetClipboardText(), "hello, \xC3\xA9t\xC3\xA9");
    // Only the text before a NUL is put on the clipboard.
    SetClipboardText(std::string("before\0after", 12));
    EXPECT_EQ(GetClipboardText(), "before");

    RecordingClipboard system;
    ClipboardBackend* previous = SetClipboardBackend(&system);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(GetClipboardText(), "from the system");
    SetClipboardText(std::string("copied\0rest", 11));
    EXPECT_EQ(system.received, "copied");

    // Taking the system backend out again gives the in-process text back, unchanged meanwhile.
    EXPECT_EQ(SetClipboardBackend(nullptr), &system);
    EXPECT_EQ(GetClipboardText(), "before");
    EXPECT_EQ(SetClipboardBackend(previous), previous);
    SetClipboardText("");
}
