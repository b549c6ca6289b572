#pragma once
// The player's settings managers (build, player and quality settings) and the resource manager:
// their class callbacks on the core roster and the QualitySettings script calls. Called once by the
// static module list.
void RegisterModule_Settings();
