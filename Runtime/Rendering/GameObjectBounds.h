#pragma once
// The bounding box of a game object's visible geometry, whatever renderer or mesh it carries: its
// renderer's bounds when the renderer may draw, else its mesh filter's mesh. Both return false and
// a zero box when the object has neither.
class GameObject;
class AABB;

// In world space.
bool CalculateWorldAABB(GameObject& gameObject, AABB& out);
// In the game object's own space: for a renderer drawn with another transform (a static batch
// root) its bounds expressed in the object's space.
bool CalculateLocalAABB(GameObject& gameObject, AABB& out);
