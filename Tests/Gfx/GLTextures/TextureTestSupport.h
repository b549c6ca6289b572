#pragma once
// Drawing a texture with the fixed-function pipeline into the bottom-left 64 x 64 pixels of the
// screen and reading it back.
#include "Gfx/GL/GLTestSupport.h"

// A quad over the 64 x 64 square sampling the whole texture (nearest, replace).
void DrawTextureSquare(GLuint name, bool alphaAsColor = false);
// Pixel centres of the four 32 x 32 quadrants: bottom-left, bottom-right, top-left, top-right.
extern const int kQuadrantCentres[4][2];
