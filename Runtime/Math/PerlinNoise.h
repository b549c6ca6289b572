#pragma once
// Two-dimensional improved Perlin noise (z = 0), mirrored at both axes and not rescaled: roughly
// -0.69 ... 0.79, 0 at integer coordinates. Non-finite coordinates count as 0.
float PerlinNoise2D(float x, float y);
