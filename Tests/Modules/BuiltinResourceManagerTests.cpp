/*
 * Checks that a built-in resource is found only by its exact name and class, and that a row
 * without a usable object gives null and one logged error. The test fills a local manager with
 * good and bad rows, then runs a table of lookups against it. Rows hold instance IDs, not
 * pointers, so an object can be destroyed while its row stays. The objects have to be made before
 * their rows, because their IDs go into the rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Support/LogCapture.h"

namespace
{
// T is registered before the class bit sets are rebuilt, so that the sets take it in. The object
// is made last and gets the instance ID that the rows need.
template<class T>
T* NewRegistered()
{
    T::RegisterClass();
    Object::BuildClassBitSets();
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}
}

TEST(BuiltinResourceManager, LooksUpByExactNameAndClass)
{
    Mesh* cube = NewRegistered<Mesh>();
    Material* material = NewRegistered<Material>();
    BuiltinResourceManager manager;
    manager.RegisterResource("Quad.fbx", ClassID_Mesh, 10210, 0);
    manager.RegisterResource("Cube.fbx", ClassID_Mesh, 10202, cube->GetInstanceID());
    manager.RegisterResource("Arial.ttf", ClassID_Material, 10100, material->GetInstanceID());
    // The same name under another class is another row.
    manager.RegisterResource("Cube.fbx", ClassID_Material, 1, material->GetInstanceID());
    // A row whose object is of another class than its own.
    manager.RegisterResource("Wrong.fbx", ClassID_Mesh, 2, material->GetInstanceID());
    // Only the ID is kept, as the pointer is useless once the next line has deleted the object.
    const int32_t goneID = NewRegistered<Mesh>()->GetInstanceID();
    DeleteObjectInternal(Object::IDToPointer(goneID));
    manager.RegisterResource("Gone.fbx", ClassID_Mesh, 3, goneID);

    struct Case
    {
        int32_t classID;
        const char* name;
        Object* expected;
        bool logged;
    };
    const Case cases[] = {
        {ClassID_Mesh, "Cube.fbx", cube, false},
        {ClassID_Material, "Cube.fbx", material, false},
        {ClassID_Material, "Arial.ttf", material, false},
        {ClassID_NamedObject, "Arial.ttf", nullptr, false}, // a base class finds no row
        {ClassID_Mesh, "cube.fbx", nullptr, false},          // names are case-sensitive
        {ClassID_Mesh, "Sphere.fbx", nullptr, false},
        {ClassID_Mesh, "Quad.fbx", nullptr, true},  // no object behind the row
        {ClassID_Mesh, "Wrong.fbx", nullptr, true}, // the object is not a mesh
        {ClassID_Mesh, "Gone.fbx", nullptr, true},  // destroyed
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the error count below belongs to this one lookup.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(c.expected, manager.GetResource(c.classID, c.name)) << c.name;
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.logged)
        {
            ASSERT_EQ(1u, errors.size()) << c.name;
            // Position 0 means the message begins with this text; whatever follows it is left
            // open.
            EXPECT_EQ(0u, errors[0].find("The resource " + std::string(c.name) +
                                         " could not be loaded from the resource file!"))
                << errors[0];
        }
        else
            EXPECT_TRUE(errors.empty()) << c.name;
    }

    // Registering a row again replaces it.
    manager.RegisterResource("Quad.fbx", ClassID_Mesh, 10210, cube->GetInstanceID());
    EXPECT_EQ(cube, manager.GetResource(ClassID_Mesh, "Quad.fbx"));

    DeleteObjectInternal(cube);
    DeleteObjectInternal(material);
}
