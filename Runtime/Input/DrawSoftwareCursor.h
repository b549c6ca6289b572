#pragma once
// Draws the software cursor texture at the mouse position on top of the frame. The player loop
// calls it once per rendered frame, after the cameras and the GUI and before presenting.
void DrawSoftwareCursor();
