/*
 * Builds one object per listed class ID, compares its IsReferenceScanExempt answer with a fixed
 * table and deletes the object before the next row.
 */
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"

// Which engine classes the scan for referenced objects passes over.
TEST(ReferenceScan, ExemptClasses)
{
    struct Case
    {
        int32_t classID;
        bool exempt;
    };
    const Case cases[] = {
        {ClassID_Texture2D, true},   {ClassID_Mesh, true},         {ClassID_TagManager, true},
        {ClassID_Material, false},   {ClassID_GameObject, false},  {ClassID_Transform, false},
        {ClassID_MeshFilter, false}, {ClassID_Camera, false},      {ClassID_TimeManager, false},
    };
    for (const Case& c : cases)
    {
        Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        // Stops the test on null, because the next check calls through the pointer.
        ASSERT_NE(object, nullptr) << c.classID;
        EXPECT_EQ(object->IsReferenceScanExempt(), c.exempt) << Object::ClassIDToString(c.classID);
        DeleteObjectInternal(object);
    }
}
