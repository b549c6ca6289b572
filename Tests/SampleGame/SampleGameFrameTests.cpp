// The sample game's first frames as the player draws them, read from the screenshots its scripts
// ask for (level 0's first frame and level 1's): the floor at listed pixels against the lighting
// formulas, from the scene's known lights, ambient, fog and floor texels (mirrored here from the data
// writer and the level scripts). Level 0: in the left cube's shadow the floor shows half the ambient
// alone; in the sun it adds the sun's colour times the cosine of its angle to the floor; near the
// lamp it adds the lamp's colour by the cosine and the falloff of its range at two points. Level 1:
// the floor lit from straight above, mixed with the fog colour by the squared exponential of the
// density times the depth. Level 2: the cloth flag on its pole in front of the camera's clear
// colour, the floor, the crate above it and the pole lit by the sun. Level 3: the first particle of
// its cone system, white where its logged position projects, over its sunlit floor.
// Level 7: the terrain's two splats where points on its hill and around it project, its grass and
// trees where the placement rules put them.
// Level 8: the movie's flat picture on its quad.
// The run without a display and the window run under Xvfb give the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Support/EnvironmentOverride.h"
#include "Support/PNGFiles.h"
#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"
#include "Support/XvfbSession.h"
#include "Tools/SampleGame/SampleFoliageRules.h"

namespace
{
const double kPi = 3.14159265358979;
constexpr int kWidth = 640, kHeight = 480;

struct Vec3
{
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Both levels' camera: at (0, 1, -6) looking along +z, 60 degrees of vertical view, near 0.3, far
// 1000, the whole 640 x 480 screen.
const Vec3 kCameraPosition{0, 1, -6};
const double kNear = 0.3, kFar = 1000.0;
const double kTanHalfFov = std::tan(30.0 * kPi / 180.0);

// The floor: a 10 x 10 quad at height -1.5 centred at (0, -1.5, 4), its 16 x 16 texture once across
// it (u along x, v along z): 4 x 4 cells of 4 texels, light where the cell indices add up to an even
// number.
const double kFloorHeight = -1.5, kFloorMinX = -5.0, kFloorMinZ = -1.0, kFloorSize = 10.0;
const Vec3 kFloorLight{230 / 255.0, 220 / 255.0, 200 / 255.0};
const Vec3 kFloorDark{150 / 255.0, 160 / 255.0, 175 / 255.0};

Vec3 FloorTexel(int x, int y)
{
    x &= 15;
    y &= 15;
    return ((x / 4) + (y / 4)) % 2 == 0 ? kFloorLight : kFloorDark;
}

// Bilinear filtering of the top mip level (the floor is magnified everywhere in view), wrapping; the
// floor's tiles start at (minX, minZ).
Vec3 FloorAlbedo(Vec3 p, double minX = kFloorMinX, double minZ = kFloorMinZ)
{
    const double s = (p.x - minX) / kFloorSize * 16.0 - 0.5;
    const double t = (p.z - minZ) / kFloorSize * 16.0 - 0.5;
    const int x0 = (int)std::floor(s), y0 = (int)std::floor(t);
    const double fx = s - x0, fy = t - y0;
    return FloorTexel(x0, y0) * ((1 - fx) * (1 - fy)) + FloorTexel(x0 + 1, y0) * (fx * (1 - fy)) +
           FloorTexel(x0, y0 + 1) * ((1 - fx) * fy) + FloorTexel(x0 + 1, y0 + 1) * (fx * fy);
}

// The point of the floor a pixel (from the top) shows, and its distance in front of the camera.
struct FloorPoint
{
    int x, y;
    Vec3 world;
    double depth;
};

// The pixel that shows the floor point nearest (x, z), with the floor point at that pixel's centre;
// the floor at the height, seen by a camera at the place looking along +z.
FloorPoint FloorPixel(double x, double z, Vec3 camera = kCameraPosition, double height = kFloorHeight)
{
    const double depth = z - camera.z;
    const double ndcX = (x - camera.x) / (depth * kTanHalfFov * kWidth / kHeight);
    const double ndcY = (height - camera.y) / (depth * kTanHalfFov);
    FloorPoint p;
    p.x = (int)std::floor((ndcX + 1) * 0.5 * kWidth);
    p.y = (int)std::floor((1 - ndcY) * 0.5 * kHeight);
    const double cx = ((p.x + 0.5) / kWidth) * 2 - 1, cy = 1 - ((p.y + 0.5) / kHeight) * 2;
    const Vec3 ray{cx * kTanHalfFov * kWidth / kHeight, cy * kTanHalfFov, 1.0};
    p.depth = (height - camera.y) / ray.y;
    p.world = camera + ray * p.depth;
    return p;
}

// The falloff of a point light at the squared distance over the squared range.
double LightFalloff(double x)
{
    if (x > 1)
        return 0;
    const double f = 1 / (25 * x + 1);
    return x < 0.64 ? f : f * (1 - (x - 0.64) / 0.36);
}

// Level 0: ambient 0.2 (the passes take half of it); the sun (1, 0.96, 0.84) turned 50 degrees down
// and 30 to the left; the lamp (0.5, 0.7, 1) x 0.8 at (3.6, -1, 0.4), range 2.5.
const double kAmbient0 = 0.2;
const Vec3 kSunColor{1.0, 0.96, 0.84};
const Vec3 kSunDirection{std::sin(-30 * kPi / 180) * std::cos(50 * kPi / 180), -std::sin(50 * kPi / 180),
                         std::cos(-30 * kPi / 180) * std::cos(50 * kPi / 180)};
const Vec3 kLampPosition{3.6, -1.0, 0.4};
const Vec3 kLampColor = Vec3{0.5, 0.7, 1.0} * 0.8;
const double kLampRange = 2.5;
// Level 1: ambient 0.3, a white light of intensity 0.6 straight down, fog (0.75, 0.7, 0.65) with
// squared exponential density 0.06.
const double kAmbient1 = 0.3, kOverheadIntensity = 0.6, kFogDensity = 0.06;
const Vec3 kFogColor{0.75, 0.7, 0.65};

const Vec3 kUp{0, 1, 0};

// Whether the ray from origin along direction meets the box (slab test).
bool RayMeetsBox(Vec3 origin, Vec3 direction, Vec3 low, Vec3 high)
{
    double enter = 0, leave = 1e30;
    const double o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const double lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(d[i]) < 1e-12)
        {
            if (o[i] < lo[i] || o[i] > hi[i])
                return false;
            continue;
        }
        const double a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter <= leave;
}

// The lamp's part at a floor point: its colour by the cosine and the falloff.
Vec3 LampLight(Vec3 p)
{
    const Vec3 toLamp = kLampPosition - p;
    const double squared = Dot(toLamp, toLamp);
    return kLampColor * (std::max(0.0, Dot(kUp, toLamp) / std::sqrt(squared)) * LightFalloff(squared / (kLampRange * kLampRange)));
}

// The depth the fog reads: the clip-space z of a point that far in front of the camera.
double ClipDepth(double depth)
{
    return ((kFar + kNear) * depth - 2 * kFar * kNear) / (kFar - kNear);
}

struct Check
{
    std::string name;
    FloorPoint point;
    Vec3 expected;
};

int Byte(double v)
{
    return (int)std::lround(std::min(std::max(v, 0.0), 1.0) * 255.0);
}

// 8-bit texels, light falloff texels and frame buffer: a few steps of 1/255.
constexpr int kTolerance = 2;

void ExpectPixels(const DecodedPNG& png, const std::vector<Check>& checks)
{
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kHeight);
    for (const Check& c : checks)
    {
        const RGB got = PixelAt(png, c.point.x, c.point.y);
        const int want[3] = {Byte(c.expected.x), Byte(c.expected.y), Byte(c.expected.z)};
        const int have[3] = {got.r, got.g, got.b};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(have[i], want[i], kTolerance)
                << c.name << " at pixel (" << c.point.x << ", " << c.point.y << "), channel " << i << ": ("
                << have[0] << ", " << have[1] << ", " << have[2] << ") against (" << want[0] << ", " << want[1]
                << ", " << want[2] << ")";
    }
}

std::vector<Check> LevelZeroChecks()
{
    std::vector<Check> checks;
    const double cosine = Dot(kUp, kSunDirection * -1.0);
    // The left cube (the unit box at (-2, 0, 0)) stands between the sun and this point: the ray
    // towards the sun passes through the box shrunk by 0.15 on every side (clear of the penumbra).
    {
        const FloorPoint p = FloorPixel(-2.9, 1.1);
        EXPECT_TRUE(RayMeetsBox(p.world, kSunDirection * -1.0, Vec3{-2.35, -0.35, -0.35}, Vec3{-1.65, 0.35, 0.35}));
        EXPECT_EQ(LampLight(p.world).x, 0.0);
        checks.push_back({"the shadowed floor", p, FloorAlbedo(p.world) * (0.5 * kAmbient0)});
    }
    // In the sun, out of the lamp's range, on a dark and on a light cell.
    for (const double x : {-1.0, 0.9})
    {
        const FloorPoint p = FloorPixel(x, -0.4);
        EXPECT_EQ(LampLight(p.world).x, 0.0);
        const Vec3 light = kSunColor * cosine + Vec3{1, 1, 1} * (0.5 * kAmbient0);
        checks.push_back({"the sunlit floor at x " + std::to_string(x), p, FloorAlbedo(p.world) * light});
    }
    // Under the lamp and a unit further off; in the sun as well.
    for (const auto& [x, z] : {std::pair{3.6, 0.4}, std::pair{4.0, 1.0}})
    {
        const FloorPoint p = FloorPixel(x, z);
        EXPECT_GT(LampLight(p.world).x, 0.05);
        const Vec3 light = kSunColor * cosine + Vec3{1, 1, 1} * (0.5 * kAmbient0) + LampLight(p.world);
        checks.push_back({"the lamp-lit floor at (" + std::to_string(x) + ", " + std::to_string(z) + ")", p,
                          FloorAlbedo(p.world) * light});
    }
    return checks;
}

std::vector<Check> LevelOneChecks()
{
    std::vector<Check> checks;
    for (const auto& [x, z] : {std::pair{-1.0, -0.4}, std::pair{0.9, 6.0}})
    {
        const FloorPoint p = FloorPixel(x, z);
        const Vec3 lit = FloorAlbedo(p.world) * (0.5 * kAmbient1 + kOverheadIntensity);
        const double amount = kFogDensity * ClipDepth(p.depth);
        const double f = std::exp(-amount * amount);
        checks.push_back({"the fogged floor at depth " + std::to_string(p.depth), p,
                          kFogColor * (1 - f) + lit * f});
    }
    // The two differ enough in depth for the fog to tell them apart.
    EXPECT_GT(checks[1].point.depth - checks[0].point.depth, 5.0);
    return checks;
}

// Level 2 (the crate level): its camera at (1, 2.5, -7) looking along +z (60 degrees of vertical
// view) clears to (0.19, 0.3, 0.47); the flag's 1.4 x 0.8 cloth hangs in the plane z = 0 from its
// attached edge at x = 3 (in the pole), between heights 2.6 and 3.4, in the colour (0.9, 0.2, 0.15)
// lit by the sun from in front. The first frame shows it before it has blown far from that plane.
const Vec3 kCrateCamera{1.0, 2.5, -7.0};
const Vec3 kCrateClear{0.19, 0.3, 0.47};

// The pixel (from the top) that shows the world point.
std::pair<int, int> CratePixel(Vec3 p)
{
    const Vec3 v = p - kCrateCamera;
    const double ndcX = v.x / (v.z * kTanHalfFov * kWidth / kHeight), ndcY = v.y / (v.z * kTanHalfFov);
    return {(int)std::floor((ndcX + 1) * 0.5 * kWidth), (int)std::floor((1 - ndcY) * 0.5 * kHeight)};
}

void ExpectTheFlag(const DecodedPNG& png)
{
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kHeight);
    // Across the flag's inner part (clear of its edges, which may have moved): lit, red well above
    // green and blue. Normals that cancel out, or turn away from the sun, leave dark patches.
    for (double px = 3.25; px <= 4.2; px += 0.15)
        for (double py = 2.8; py <= 3.25; py += 0.15)
        {
            const auto [x, y] = CratePixel(Vec3{px, py, 0.0});
            const RGB got = PixelAt(png, x, y);
            const std::string where = "flag at pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): (" +
                                      std::to_string(got.r) + ", " + std::to_string(got.g) + ", " +
                                      std::to_string(got.b) + ")";
            EXPECT_GT(got.r, 100) << where;
            EXPECT_GT(got.r, 2 * got.g) << where;
            EXPECT_GT(got.r, 2 * got.b) << where;
        }
    // Left of the pole nothing is drawn: the clear colour.
    const auto [x, y] = CratePixel(Vec3{2.5, 3.0, 0.0});
    const RGB got = PixelAt(png, x, y);
    EXPECT_NEAR(got.r, Byte(kCrateClear.x), kTolerance);
    EXPECT_NEAR(got.g, Byte(kCrateClear.y), kTolerance);
    EXPECT_NEAR(got.b, Byte(kCrateClear.z), kTolerance);
}

// Level 2 again: the floor (the top of a 10 x 1 x 10 box at the origin, at height 0.5, its tiles once
// across it from (-5, -5)), the crate (a unit box at (0, 2.5, 0), its front face the checker once
// across, 4 x 4 cells of orange and dark blue) and the pole (0.1 x 3 x 0.1 at (3, 2, 0), grey), all
// with Diffuse materials lit by the white sun of level 0's direction and half of the ambient 0.2. In
// the first frame the crate has fallen by less than a millimetre.
void ExpectTheCrateOnItsFloor(const DecodedPNG& png)
{
    std::vector<Check> checks;
    const double ambient = 0.5 * 0.2;
    const double floorCosine = Dot(kUp, kSunDirection * -1.0), frontCosine = Dot(Vec3{0, 0, -1}, kSunDirection * -1.0);
    for (const auto& [x, z] : {std::pair{-2.0, -1.0}, std::pair{1.5, 2.5}, std::pair{-3.5, 4.0}, std::pair{4.0, -2.0}})
    {
        const FloorPoint p = FloorPixel(x, z, kCrateCamera, 0.5);
        checks.push_back({"the crate level's floor at (" + std::to_string(x) + ", " + std::to_string(z) + ")", p,
                          FloorAlbedo(p.world, -5.0, -5.0) * (floorCosine + ambient)});
    }
    // The middle of a cell keeps its colour under bilinear filtering: the crate's front is magnified.
    const Vec3 orange{240 / 255.0, 140 / 255.0, 30 / 255.0}, blue{20 / 255.0, 40 / 255.0, 110 / 255.0};
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 1}, std::pair{1, 3}})
    {
        FloorPoint p;
        p.world = Vec3{-0.5 + (column + 0.5) / 4.0, 2.0 + (row + 0.5) / 4.0, -0.5};
        std::tie(p.x, p.y) = CratePixel(p.world);
        checks.push_back({"the crate's cell (" + std::to_string(column) + ", " + std::to_string(row) + ")", p,
                          ((column + row) % 2 == 0 ? orange : blue) * (frontCosine + ambient)});
    }
    FloorPoint pole;
    pole.world = Vec3{3.0, 1.5, -0.05};
    std::tie(pole.x, pole.y) = CratePixel(pole.world);
    checks.push_back({"the pole", pole, Vec3{0.6, 0.6, 0.65} * (frontCosine + ambient)});
    ExpectPixels(png, checks);
}

const Vec3 kParticleCamera{0.0, 2.0, -8.0};
const Vec3 kParticleClear{0.1, 0.1, 0.15};

// The particle level's frame 30: the first particle of "Sparks" (where its script logged it) is
// drawn as a camera-facing quad of size 1 in white (the sprite material over white particles), so
// the pixel at its centre's projection is white and the quad's half width in pixels,
// 0.5 / (z tan 30) x 240 (about 24), stays inside it; well beyond it the clear colour shows.
void ExpectTheFirstParticle(const DecodedPNG& png, const std::string& log)
{
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kHeight);
    const size_t at = log.find("Particle level: the first particle is at (");
    ASSERT_NE(at, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(3, sscanf(log.c_str() + at, "Particle level: the first particle is at (%f, %f, %f)", &x, &y, &z)) << log;
    const Vec3 v = Vec3{x, y, z} - kParticleCamera;
    const double ndcX = v.x / (v.z * kTanHalfFov * kWidth / kHeight), ndcY = v.y / (v.z * kTanHalfFov);
    const int px = (int)std::floor((ndcX + 1) * 0.5 * kWidth), py = (int)std::floor((1 - ndcY) * 0.5 * kHeight);
    const double halfWidth = 0.5 / (v.z * kTanHalfFov) * kHeight * 0.5;
    ASSERT_GT(halfWidth, 10.0);
    // Its centre, and a few pixels around it (the particle moved a thirtieth of a second since).
    for (int dx : {-3, 0, 3})
        for (int dy : {-3, 0, 3})
        {
            const RGB got = PixelAt(png, px + dx, py + dy);
            EXPECT_GT(got.r, 220) << px + dx << ", " << py + dy;
            EXPECT_GT(got.g, 220) << px + dx << ", " << py + dy;
            EXPECT_GT(got.b, 220) << px + dx << ", " << py + dy;
        }
    // The top-left corner of the frame: no particle goes there.
    const RGB corner = PixelAt(png, 5, 5);
    EXPECT_NEAR(corner.r, Byte(kParticleClear.x), kTolerance);
    EXPECT_NEAR(corner.g, Byte(kParticleClear.y), kTolerance);
    EXPECT_NEAR(corner.b, Byte(kParticleClear.z), kTolerance);
}

// The same frame: the floor (the top of a 10 x 1 x 10 box at (0, -1, 0), at height -0.5, its tiles
// from (-5, -5)) under the same sun and ambient as the crate level's, on its left where no particle
// flies.
void ExpectTheParticleFloor(const DecodedPNG& png)
{
    std::vector<Check> checks;
    const double light = Dot(kUp, kSunDirection * -1.0) + 0.5 * 0.2;
    for (const auto& [x, z] : {std::pair{-3.5, -3.0}, std::pair{-4.0, 2.5}})
    {
        const FloorPoint p = FloorPixel(x, z, kParticleCamera, -0.5);
        checks.push_back({"the particle level's floor at (" + std::to_string(x) + ", " + std::to_string(z) + ")", p,
                          FloorAlbedo(p.world, -5.0, -5.0) * light});
    }
    ExpectPixels(png, checks);
}

// The same frame: the smoke puff (a legacy emitter at (-2.5, 1.5, 0) whose twenty orange particles
// of size 0.6 rise at 0.4 a second) is drawn over the clear colour by its particle renderer with
// the sprite material; around where its centre rose to after a second the frame is orange.
void ExpectTheSmokePuff(const DecodedPNG& png)
{
    ASSERT_TRUE(png.ok);
    const Vec3 v = Vec3{-2.5, 1.9, 0.0} - kParticleCamera;
    const double ndcX = v.x / (v.z * kTanHalfFov * kWidth / kHeight), ndcY = v.y / (v.z * kTanHalfFov);
    const int px = (int)std::floor((ndcX + 1) * 0.5 * kWidth), py = (int)std::floor((1 - ndcY) * 0.5 * kHeight);
    for (int dx : {-4, 0, 4})
        for (int dy : {-4, 0, 4})
        {
            const RGB got = PixelAt(png, px + dx, py + dy);
            EXPECT_GT(got.r, 200) << px + dx << ", " << py + dy;
            EXPECT_GT(got.g, 90) << px + dx << ", " << py + dy;
            EXPECT_LT(got.g, 170) << px + dx << ", " << py + dy;
            EXPECT_LT(got.b, 90) << px + dx << ", " << py + dy;
        }
}

struct Frames
{
    PlayerProcess::Run run;
    DecodedPNG level0, level1, level2, level3, level4, level7, level8;
};

// The sample game run without batch mode (a window when DISPLAY is set), asked for its screenshots.
Frames RunForScreenshots(const TempFolder& folder)
{
    const std::string shot = folder.Path("first.png");
    EnvironmentOverride environment("KAVRA_SAMPLE_SCREENSHOT", shot.c_str());
    Frames frames;
    const std::string log = folder.Path("Player.log");
    frames.run = PlayerProcess::Spawn(KAVRA_PLAYER_PATH, {"-dataFolder", KAVRA_SAMPLE_GAME_DATA, "-logFile", log},
                                      folder.Path("config"), folder.Path("output.txt"), log);
    frames.level0 = DecodePNG(shot);
    frames.level1 = DecodePNG(folder.Path("first-level1.png"));
    frames.level2 = DecodePNG(folder.Path("first-level2.png"));
    frames.level3 = DecodePNG(folder.Path("first-level3.png"));
    frames.level4 = DecodePNG(folder.Path("first-level4.png"));
    frames.level7 = DecodePNG(folder.Path("first-level7.png"));
    frames.level8 = DecodePNG(folder.Path("first-level8.png"));
    return frames;
}

// Level 4: the quad (x from -1 to 1 and y from -1 to 1 at z 0, 3 in front of a 60-degree camera)
// covers pixels 181..459 across and 102..378 down; its procedural checker, two cells a side,
// regenerated green from script with blue cells between, is lit head-on by a white directional
// light: the lower-left and upper-right cells are green, the others blue, the rest the clear grey.
void ExpectTheProceduralChecker(const DecodedPNG& png)
{
    ASSERT_EQ(640, png.width);
    struct Cell
    {
        int x, y;
        bool green;
    };
    for (const Cell& c : {Cell{250, 309, true}, Cell{390, 171, true}, Cell{250, 171, false}, Cell{390, 309, false}})
    {
        const RGB got = PixelAt(png, c.x, c.y);
        EXPECT_LT(got.r, 10) << c.x << ", " << c.y;
        EXPECT_GT(c.green ? got.g : got.b, 245) << c.x << ", " << c.y;
        EXPECT_LT(c.green ? got.b : got.g, 10) << c.x << ", " << c.y;
    }
    const RGB corner = PixelAt(png, 5, 5);
    EXPECT_NEAR(corner.r, 26, 2);
    EXPECT_NEAR(corner.g, 26, 2);
    EXPECT_NEAR(corner.b, 26, 2);
}

// Level 7: the terrain, 40 x 40 metres centred on the origin, a paraboloid hill 3.2 m high over its
// middle 15 m of radius; unlit splats, sand (200, 180, 120) where the 1.25 m control texels' centres
// lie within 8 m of the middle and grass (70, 150, 60) elsewhere, seen by a 60-degree camera at
// (0, 18, -32) pitched 30 degrees down, which clears to (115, 153, 204). The sample's grass band
// covers the near half and its trees the far half, so the splats show between them on the hilltop
// (sand) and outside the band at the terrain's near edge and sides (grass); points well inside
// either region, away from the pillar on the hilltop and the agent, project to pixels of that
// splat's colour (the patch levels move the surface by a few pixels, not across a region). Grass
// blades (a bright green texture, 0.3, 0.9, 0.2) stand over the band where the placement rules put
// three to a sample; every tree of the front row beside the pillar shows its dark green leaves
// (0.05, 0.35, 0.1) at half its height; the top of the screen looks over the far edge at the sky.
double TerrainHillHeight(double x, double z)
{
    return 3.2 * std::max(0.0, 1.0 - (x * x + z * z) / 225.0);
}

void ExpectTheTerrain(const DecodedPNG& png)
{
    ASSERT_EQ(640, png.width);
    const Vec3 eye{0, 18, -32};
    const double pitch = 30.0 * kPi / 180.0;
    const Vec3 forward{0, -std::sin(pitch), std::cos(pitch)}, up{0, std::cos(pitch), std::sin(pitch)}, right{1, 0, 0};
    auto pixelOf = [&](double x, double y, double z) {
        const Vec3 d = Vec3{x, y, z} - eye;
        const double depth = Dot(d, forward);
        const double ndcX = Dot(d, right) / (depth * kTanHalfFov * kWidth / kHeight);
        const double ndcY = Dot(d, up) / (depth * kTanHalfFov);
        return std::pair<int, int>((int)std::lround((ndcX + 1.0) * 0.5 * kWidth),
                                   (int)std::lround((1.0 - ndcY) * 0.5 * kHeight));
    };
    struct Point
    {
        double x, z;
        bool sand;
    };
    const Point points[] = {{-4, 0.5, true},  {4, 0.5, true},     {-6, 0, true},     {6, 0, true},
                            {0, -18.8, false}, {-10, -19, false}, {10, -19, false}, {-19, -5, false}};
    for (const Point& p : points)
    {
        const auto [px, py] = pixelOf(p.x, TerrainHillHeight(p.x, p.z), p.z);
        const RGB got = PixelAt(png, px, py);
        const RGB want = p.sand ? RGB{200, 180, 120} : RGB{70, 150, 60};
        EXPECT_NEAR(got.r, want.r, 2) << p.x << ", " << p.z << " at pixel " << px << ", " << py;
        EXPECT_NEAR(got.g, want.g, 2) << p.x << ", " << p.z << " at pixel " << px << ", " << py;
        EXPECT_NEAR(got.b, want.b, 2) << p.x << ", " << p.z << " at pixel " << px << ", " << py;
    }
    // The terrain's detail samples: 128 over 40 metres from its corner at (-20, -20).
    const double sample = 40.0 / SampleFoliage::kDetailResolution;
    for (const auto& [x, z] : {std::pair{-8.0, -12.0}, std::pair{0.0, -10.0}, std::pair{8.0, -12.0}})
    {
        ASSERT_EQ(3, SampleFoliage::GrassCount((int)((x + 20.0) / sample), (int)((z + 20.0) / sample)));
        const auto [px, py] = pixelOf(x, TerrainHillHeight(x, z) + 0.2, z);
        const RGB got = PixelAt(png, px, py);
        EXPECT_GT(got.g - got.r, 100) << "grass at " << x << ", " << z;
        EXPECT_GT(got.g - got.b, 100) << "grass at " << x << ", " << z;
    }
    int trees = 0;
    for (int32_t i = 0; i < SampleFoliage::kTreeColumns; ++i)
    {
        const Vector3f at = SampleFoliage::TreePosition(i);
        const double x = -20.0 + 40.0 * at.x, z = -20.0 + 40.0 * at.z;
        if (std::fabs(x) < 2.5)
            continue;
        ++trees;
        const auto [px, py] = pixelOf(x, TerrainHillHeight(x, z) + 2.0 * SampleFoliage::TreeScale(i), z);
        const RGB got = PixelAt(png, px, py);
        EXPECT_GT(got.g - got.r, 30) << "tree " << i << " at pixel " << px << ", " << py;
        EXPECT_GT(got.g - got.b, 30) << "tree " << i << " at pixel " << px << ", " << py;
        EXPECT_LT(got.g, 120) << "tree " << i << " at pixel " << px << ", " << py;
    }
    EXPECT_GE(trees, 16);
    for (int x : {5, 320, 635})
    {
        const RGB sky = PixelAt(png, x, 5);
        EXPECT_NEAR(sky.r, 115, 2) << x;
        EXPECT_NEAR(sky.g, 153, 2) << x;
        EXPECT_NEAR(sky.b, 204, 2) << x;
    }
}

// Level 8: the same quad, camera and light as level 4, its Diffuse material showing the movie's last
// frame: every frame of the movie is the flat colour Y 120, Cb 100, Cr 170, which the player turns
// into RGB through its integer YUV tables (the luma and the four chroma terms below, each shifted
// down by 8 and the sums clamped), lit head-on as the procedural checker is: the white light's 1
// (intensity 0.5, doubled) and half the default ambient 0.2, so 1.1 times the texel.
void ExpectTheMovieFrame(const DecodedPNG& png)
{
    ASSERT_EQ(640, png.width);
    const int y = (298 * 120 - 4768) >> 8;
    const int expected[3] = {std::clamp(y + ((409 * 170 - 52224) >> 8), 0, 255),
                             std::clamp(y - ((208 * 170 - 26496) >> 8) - ((100 * 100 - 12672) >> 8), 0, 255),
                             std::clamp(y + ((516 * 100 - 65920) >> 8), 0, 255)};
    for (const auto& [x, py] : {std::pair{320, 240}, std::pair{200, 120}, std::pair{440, 360}, std::pair{200, 360}})
    {
        const RGB got = PixelAt(png, x, py);
        EXPECT_NEAR(got.r, std::min(255.0, 1.1 * expected[0]), 4) << x << ", " << py;
        EXPECT_NEAR(got.g, std::min(255.0, 1.1 * expected[1]), 4) << x << ", " << py;
        EXPECT_NEAR(got.b, std::min(255.0, 1.1 * expected[2]), 4) << x << ", " << py;
    }
    const RGB corner = PixelAt(png, 5, 5);
    EXPECT_NEAR(corner.r, 26, 2);
    EXPECT_NEAR(corner.g, 26, 2);
    EXPECT_NEAR(corner.b, 26, 2);
}

void ExpectTheLevelsLog(const Frames& frames, const TempFolder& folder)
{
    EXPECT_EQ(frames.run.status, 0) << frames.run.log << frames.run.output;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(frames.run.log, {
        "Lamp at (3.6, -1, 0.4), intensity 0.8, range 2.5",
        "Main camera: Main Camera, 640 x 480 pixels",
        "Screenshot requested: " + folder.Path("first.png"),
        "OnLevelWasLoaded 1 (Level1)",
        "Skybox: RenderFX/Skybox Cubed",
        "Fog: True, ExponentialSquared, density 0.06",
        "Screenshot requested: " + folder.Path("first-level1.png"),
        "Screenshot requested: " + folder.Path("first-level2.png"),
        "Loading level 3 after the crate landed in level 2",
        "Screenshot requested: " + folder.Path("first-level7.png"),
        "Movie level: the movie ended after ",
        "Screenshot requested: " + folder.Path("first-level8.png"),
        "Player exits with status 0",
    }));
    EXPECT_EQ(frames.run.log.find("Exception"), std::string::npos) << frames.run.log;
}

TEST(SampleGameFrames, WithoutADisplayTheLevelsShowTheLightingFormulas)
{
    EnvironmentOverride noDisplay;
    noDisplay.Unset("DISPLAY");
    noDisplay.Unset("WAYLAND_DISPLAY");
    TempFolder folder;
    const Frames frames = RunForScreenshots(folder);
    ExpectTheLevelsLog(frames, folder);
    EXPECT_EQ(frames.run.log.find("Window: SDL video driver"), std::string::npos) << frames.run.log;
    ExpectPixels(frames.level0, LevelZeroChecks());
    ExpectPixels(frames.level1, LevelOneChecks());
    ExpectTheFlag(frames.level2);
    ExpectTheCrateOnItsFloor(frames.level2);
    ExpectTheFirstParticle(frames.level3, frames.run.log);
    ExpectTheParticleFloor(frames.level3);
    ExpectTheSmokePuff(frames.level3);
    ExpectTheProceduralChecker(frames.level4);
    ExpectTheTerrain(frames.level7);
    ExpectTheMovieFrame(frames.level8);

    // The sun's part by itself: the sunlit and the shadowed floor on light cells differ by the
    // texel times the sun's red (1) times the cosine of the sun's angle to the floor's normal.
    const FloorPoint lit = FloorPixel(0.9, -0.4), shadowed = FloorPixel(-2.9, 1.1);
    ASSERT_NEAR(FloorAlbedo(lit.world).x, kFloorLight.x, 1e-9);
    ASSERT_NEAR(FloorAlbedo(shadowed.world).x, kFloorLight.x, 1e-9);
    const double difference = PixelAt(frames.level0, lit.x, lit.y).r - PixelAt(frames.level0, shadowed.x, shadowed.y).r;
    EXPECT_NEAR(difference / (255.0 * kFloorLight.x), std::sin(50 * kPi / 180), 0.01);
}

TEST(SampleGameFrames, TheWindowRunShowsTheSameFrames)
{
    XvfbSession xvfb;
    if (!xvfb.SkipReason().empty())
        GTEST_SKIP() << xvfb.SkipReason();
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error();
    TempFolder windowFolder;
    const Frames window = RunForScreenshots(windowFolder);
    ExpectTheLevelsLog(window, windowFolder);
    EXPECT_NE(window.run.log.find("Window: SDL video driver x11"), std::string::npos) << window.run.log;
    ExpectPixels(window.level0, LevelZeroChecks());
    ExpectPixels(window.level1, LevelOneChecks());
    ExpectTheFlag(window.level2);
    ExpectTheCrateOnItsFloor(window.level2);
    ExpectTheFirstParticle(window.level3, window.run.log);
    ExpectTheParticleFloor(window.level3);
    ExpectTheSmokePuff(window.level3);
    ExpectTheProceduralChecker(window.level4);
    ExpectTheTerrain(window.level7);
    ExpectTheMovieFrame(window.level8);

    // And the same picture as the run without a display, away from what moves with the frame time
    // (the spinning cube, the bending arm, the trail): the whole of level 1, and level 0 below the
    // cubes and beside the middle one.
    xvfb.Stop();
    EnvironmentOverride noDisplay;
    noDisplay.Unset("DISPLAY");
    noDisplay.Unset("WAYLAND_DISPLAY");
    TempFolder offscreenFolder;
    const Frames offscreen = RunForScreenshots(offscreenFolder);
    ASSERT_TRUE(offscreen.level0.ok && offscreen.level1.ok && window.level0.ok && window.level1.ok);
    auto differing = [](const DecodedPNG& a, const DecodedPNG& b, int top, int bottom, int left, int right) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const RGB p = PixelAt(a, x, y), q = PixelAt(b, x, y);
                count += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2;
            }
        return count;
    };
    EXPECT_EQ(differing(window.level1, offscreen.level1, 0, kHeight, 0, kWidth), 0);
    EXPECT_EQ(differing(window.level0, offscreen.level0, 410, kHeight, 0, kWidth), 0);
    EXPECT_EQ(differing(window.level0, offscreen.level0, 260, 410, 0, 240), 0);
}
} // namespace
