#pragma once
// Drawing objects with another shader than their own: each object gets the replacement shader's
// sub-shader whose value of a tag equals the value of that tag in the object's own shader (an
// empty tag takes sub-shader 0 for everything), and all passes of that sub-shader draw with the
// object's material properties, one draw at a time. The camera's depth textures are made this way
// ("RenderType"), from its visible nodes or from render-queue entries.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Rendering/RenderObjectSorting.h"
#include "Runtime/Rendering/RenderQueue.h"

class Camera;
class Material;
class RenderTexture;
class Shader;
struct VisibleNode;

typedef std::vector<ReplacementRenderItem, LabelledStlAllocator<ReplacementRenderItem, kMemTempAlloc>>
    ReplacementRenderItems;

// Appends the item for one material slot (null: the default material) unless the object's shader
// lacks the tag or the replacement shader has no sub-shader for its value.
void AddReplacementItem(ReplacementRenderItems& items, Material* material, float distance, Shader& replacement,
                        bool tagEmpty, int32_t tagID, const VisibleNode& node, int32_t materialIndex,
                        int16_t sortingLayer, int16_t sortingOrder);
// Sorts the items and draws every pass of each item's sub-shader with the view matrix.
void RenderReplacementItems(const Matrix4x4f& worldToCamera, ReplacementRenderItems& items);

// One item per entry, the view of the render manager's current camera (nothing without one).
void RenderWithReplacementShader(const RenderObjectListArray& entries, Shader* replacement, const std::string& tag);
// One item per material slot of every node, nearest first by view depth.
void RenderNodesWithReplacementShader(const dynamic_array<VisibleNode>& nodes, Shader* replacement,
                                      const std::string& tag);

// Adds the entries' objects to the depth textures the deferred loop made (nothing without a depth
// texture or entries): the depth texture unless skipDepth (alone when it was already rendered,
// else with the camera target's depth buffer), the depth-normals texture when there is one, each
// as the camera's depth-texture mode asks; the camera is set up again after each (the full set-up
// with restoreFullCamera, else without its intermediate texture).
void RenderCameraDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               const RenderObjectListArray& entries, bool depthTextureRendered, bool skipDepthTexture,
                               bool restoreFullCamera);
