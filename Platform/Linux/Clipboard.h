#pragma once
// The system clipboard as text. Until a window system is up there is no system clipboard, so the
// text lives in this process (the default backend); the window shell installs a backend over the
// real clipboard when it opens its window and takes it out again when it closes.
#include <string>

class ClipboardBackend
{
public:
    virtual ~ClipboardBackend() {}
    // UTF-8 text; empty when the clipboard holds no text.
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

// The display's clipboard through SDL2 (valid for the whole run). It needs SDL's video subsystem
// and a window, so the window shell installs it while its window exists.
ClipboardBackend& GetSDLClipboardBackend();

// Installs a backend (not owned) and returns the one it replaces; null puts the in-process
// backend back. Thread-safe.
ClipboardBackend* SetClipboardBackend(ClipboardBackend* backend);

// The clipboard's text; empty when it holds none.
std::string GetClipboardText();
// Replaces the clipboard's contents with the text up to its first NUL.
void SetClipboardText(const std::string& text);
