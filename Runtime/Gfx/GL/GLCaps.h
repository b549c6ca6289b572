#pragma once
// Filling GraphicsCaps from the OpenGL driver of the current context, and the driver workarounds.
#include <string>

struct GraphicsCaps;

// Fills caps from the driver; the context must be current and the entry points loaded.
void ProbeGLCaps(GraphicsCaps& caps);
// Whether the driver's extension string (read once per probe) names the extension.
bool HasGLExtension(const char* name);
// The extension test: a name with a blank, an empty name or a missing list never matches; a
// match starts the list or follows a blank and ends the list or is followed by a blank.
bool FindGLExtension(const char* extensions, const char* name);

// "2.1 ATI-1.6.36" -> 2, 1; digits up to the first '.', then the first digit after it.
void ParseGLVersion(const char* text, int& major, int& minor);
// The reported-version fix of a broken driver; glVersionNumber, major and minor may change.
void FixReportedGLVersion(GraphicsCaps& caps, int& major, int& minor, bool workaroundsDisabled);
// Vendor and renderer workarounds; the extension list decides the few that need it.
void ApplyGLDriverWorkarounds(GraphicsCaps& caps, const char* extensions);
// KAVRA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS is "yes" in any letter case.
bool AreGraphicsDriverWorkaroundsDisabled();

// The video memory the probe assumes in MB (the driver does not tell); 64 unless set.
void SetGraphicsMemorySizeSetting(float megabytes);
float GetGraphicsMemorySizeSetting();
