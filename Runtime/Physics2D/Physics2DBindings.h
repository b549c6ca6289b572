#pragma once
// The 2D physics script calls; registered once with the other internal calls at the script
// runtime's start.
void RegisterPhysics2DBindings();
