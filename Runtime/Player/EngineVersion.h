#pragma once
// The engine's own version text (major.minor.fix, release letter, release number).
#define KAVRA_VERSION_TEXT "4.3.4f1"
// The source revision the version was cut from, 12 hex digits, shown beside the version text.
#define KAVRA_REVISION_TEXT "4e3c1d9a07b2"
