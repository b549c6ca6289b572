#pragma once
// The engine's own version text (major.minor.fix, release letter, release number).
#define KAVRA_VERSION_TEXT "4.3.4f1"
