// Writes the sprite, line and trail fuzz target's seed corpus into the folder given: a sprite with
// its quad, sprite renderers with a colour and a sprite reference, lines of several points and
// trails with their colour tables, with and without type trees and in both byte orders.
#include <cstdio>
#include <string>

#include "Rendering/Fuzz/SpriteLineTrailFuzzBody.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// One row of the corpus. What the points number means depends on the class: rectangle width for a
// sprite, vertex count for a line, lifetime and autodestruct for a trail. Sprite renderers ignore
// it.
struct Seed
{
    const char* name;
    int32_t classID;
    int points;
    bool bigEndian, typeTrees;
};

// Creates an object with an instance ID and resets it before any value is set, so values set by
// the caller are not wiped. The caller owns the result and must release it with
// DeleteObjectInternal.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    object->Reset();
    return object;
}

// Picks the setup by class ID and passes ownership to the caller. Trails are the default case, so
// a row with a new class ID would get a trail object unless a case is added for it.
Object* MakeObject(const Seed& seed)
{
    switch (seed.classID)
    {
        case ClassID_Sprite:
        {
            Sprite* sprite = Make<Sprite>();
            // The rectangle widens with the points: 1 gives 32, half of the 64 passed before it,
            // and 2 gives the full 64.
            sprite->InitializeQuad(PPtr<Texture2D>(1002), 64, 32, Rectf(0, 0, 32.0f * seed.points, 32), Vector2f(0.25f, 0.5f), 50.0f);
            return sprite;
        }
        case ClassID_SpriteRenderer:
        {
            SpriteRenderer* renderer = Make<SpriteRenderer>();
            // The IDs 1000 and 1001 here and 1002 for the sprite's texture are made up, and must
            // match the mappings in WriteSeed.
            renderer->SetMaterial(PPtr<Material>(1000), 0);
            renderer->SetSprite(PPtr<Sprite>(1001));
            renderer->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
            return renderer;
        }
        case ClassID_LineRenderer:
        {
            LineRenderer* line = Make<LineRenderer>();
            line->SetVertexCount(seed.points);
            // Makes a zigzag at constant depth: three points are (0, 0, 5), (1, 1, 5) and (2, 0,
            // 5).
            for (int i = 0; i < seed.points; ++i)
                line->SetPosition(i, Vector3f((float)i, (float)(i % 2), 5.0f));
            line->SetWidth(0.5f, 0.1f);
            line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0.5f));
            // An even count turns world space on, so line-big with 6 points stores true and
            // line-trees with 3 stores false.
            line->SetUseWorldSpace(seed.points % 2 == 0);
            return line;
        }
        default:
        {
            TrailRenderer* trail = Make<TrailRenderer>();
            // 2 points give a time of 1 and no autodestruct, 4 points a time of 2 with
            // autodestruct.
            trail->SetTime(0.5f * seed.points);
            trail->SetStartWidth(0.25f);
            trail->SetEndWidth(0.0f);
            trail->SetAutodestruct(seed.points > 2);
            // Four different channel values, so a swapped channel order would show in the stored
            // colour.
            trail->GetColors().colors[2] = ColorRGBA32(10, 20, 30, 40);
            return trail;
        }
    }
}

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    Object* object = MakeObject(seed);
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    // All three references are mapped for every row, whichever of them the object uses, which
    // keeps this function free of class checks.
    writer.MapReference(1000, 0, 10);
    writer.MapReference(1001, 0, 11);
    writer.MapReference(1002, 0, 12);
    // The row's class ID labels the object, so it has to agree with the type MakeObject built.
    const bool written = writer.AddObject(1, seed.classID, *object) && writer.WriteToFile(folder + "/" + seed.name);
    DeleteObjectInternal(object);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    // Runs before any object is made, since Make relies on the classes being registered.
    SpriteLineTrailFuzz::Initialize();
    const Seed seeds[] = {
        {"sprite-trees", ClassID_Sprite, 1, false, true},
        {"sprite-big", ClassID_Sprite, 2, true, false},
        {"sprite-renderer-trees", ClassID_SpriteRenderer, 0, false, true},
        {"sprite-renderer-big-trees", ClassID_SpriteRenderer, 0, true, true},
        {"line-trees", ClassID_LineRenderer, 3, false, true},
        {"line-big", ClassID_LineRenderer, 6, true, false},
        {"trail-trees", ClassID_TrailRenderer, 2, false, true},
        {"trail-big-trees", ClassID_TrailRenderer, 4, true, true},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
