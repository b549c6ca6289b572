/*
 * Keeps the installed hierarchy in one file-level pointer, neither owned nor deleted here, so the
 * implementation must outlive its installation.
 */
#include "Runtime/Objects/TransformHierarchyInterface.h"

namespace
{
TransformHierarchyInterface* s_Hierarchy = nullptr;
}

TransformHierarchyInterface* SetTransformHierarchyInterface(TransformHierarchyInterface* hierarchy)
{
    TransformHierarchyInterface* previous = s_Hierarchy;
    s_Hierarchy = hierarchy;
    return previous;
}

TransformHierarchyInterface* GetTransformHierarchyInterface()
{
    return s_Hierarchy;
}
