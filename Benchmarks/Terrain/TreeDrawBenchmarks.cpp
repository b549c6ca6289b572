// Trees and grass on a 513 x 513 terrain (1000 x 1000 units) on the OpenGL device (surfaceless
// llvmpipe), seen from a camera moving over it into a 1280 x 720 render texture: 20,000 trees of
// one prototype (an upright quad with the built-in tree shader) and a grass layer of two quads per
// detail sample everywhere. The engine's frame is the camera's standalone render, whose culling
// runs the terrain pass through the detail renderer (patch meshes built around the camera) and the
// tree renderer (partition culling, mesh trees with their properties, leaf and loose billboard
// meshes, the imposter repaint on a turn), and whose render loop draws them with the built-in
// shaders. The raw side draws the same frame's geometry with plain GL calls: every visible mesh
// tree's mesh from one GL buffer with its own matrix, every billboard mesh and grass patch mesh of
// the frame from GL buffers made once per mesh (the loose billboards every frame), with GLSL
// programs that place the corners as the built-in shaders do, the same framebuffer and matrices.
// A turn of the camera by 0.1 degree or more repaints the imposter; the camera here turns
// 0.11 degree a frame, so the engine repaints its imposter every frame, and so does the raw side:
// its own mipmapped texture of the same size, cleared, the prototype's mesh drawn into its cell
// with the imposter camera's matrices and the picture shader's colour, the mip chain rebuilt, and
// the billboards sampling that texture (checked against the engine's picture after the run).
// Both end with glFinish and the read of one pixel.
// Goal: the engine's frame at most 1.5x the raw one (time_ratio).
// Run: build/Benchmarks/BenchTerrain --benchmark_filter='TreesAndGrass|DetailPatchMesh'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Benchmarks/Terrain/TerrainBenchSupport.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreePartition.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace treebench
{
namespace
{
using terrainbench::Clock;
using terrainbench::Seconds;
constexpr int kTargetWidth = 1280, kTargetHeight = 720;
// The terrain is centred on the origin, so world x and z run from -500 to 500. This constant
// converts between world positions and the 0 to 1 terrain range, and gives the half-size shift
// used for the grass.
constexpr float kSize = 1000.0f;
constexpr int kTrees = 20000;


// The first pass of the loop attaches the vertex stage and the second the fragment stage. The null
// length array tells GL that the text ends at its zero byte, so both arguments must be terminated
// strings.
GLhandleARB CompileProgram(const char* vertex, const char* fragment)
{
    GLhandleARB program = gGL.glCreateProgramObjectARB();
    for (int i = 0; i < 2; ++i)
    {
        GLhandleARB shader = gGL.glCreateShaderObjectARB(i == 0 ? GL_VERTEX_SHADER_ARB : GL_FRAGMENT_SHADER_ARB);
        const char* text = i == 0 ? vertex : fragment;
        gGL.glShaderSourceARB(shader, 1, &text, nullptr);
        gGL.glCompileShaderARB(shader);
        gGL.glAttachObjectARB(program, shader);
    }
    gGL.glLinkProgramARB(program);
    return program;
}

// A GL copy of an engine mesh: positions, colours, two uv sets, tangents, 16-bit triangles.
struct RawMesh
{
    // A zero buffer name means nothing has been uploaded yet. Upload, RawFor and the leaf loop in
    // RawFrame test for it, so a fresh RawMesh must start at zero.
    GLuint vertices = 0, indices = 0;
    int indexCount = 0;
    // RawFor compares this count with the engine mesh's to notice that a mesh was rebuilt.
    size_t vertexCount = 0;
};

// One interleaved vertex. Draw finds each member by offsetof, so the order may change freely, but
// the component counts in its pointer calls (3, 3, 2, 2, 4 floats) must match the types here.
struct RawVertex
{
    Vector3f position;
    Vector3f normal;
    Vector2f uv0, uv1;
    Vector4f tangent;
};

// Copies the engine mesh's streams into one interleaved buffer and submesh 0 into an index buffer.
// A stream the mesh lacks gets a default: normal straight up, uv and tangent zero. A later call
// for the same RawMesh keeps its buffer names and replaces their contents, so it serves for first
// use and for refresh.
void Upload(const Mesh& mesh, RawMesh& raw)
{
    dynamic_array<Vector3f> positions;
    mesh.ExtractVertices(positions);
    dynamic_array<Vector3f> normals;
    mesh.ExtractNormals(normals);
    dynamic_array<Vector2f> uv0, uv1;
    mesh.ExtractUv(0, uv0);
    mesh.ExtractUv(1, uv1);
    // Sized and zeroed first, because the extraction below writes through a bare pointer and is
    // skipped when the mesh has no tangent channel.
    std::vector<Vector4f> tangents(positions.size(), Vector4f(0, 0, 0, 0));
    if (mesh.GetAvailableChannels() & (1u << kVertexChannelTangent))
        mesh.ExtractTangentArray(tangents.data());
    std::vector<RawVertex> vertices(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        vertices[i] = RawVertex{positions[i], i < normals.size() ? normals[i] : Vector3f(0, 1, 0),
                                i < uv0.size() ? uv0[i] : Vector2f(0, 0), i < uv1.size() ? uv1[i] : Vector2f(0, 0),
                                tangents[i]};
    dynamic_array<uint32_t> indices32;
    mesh.GetIndices(indices32, 0);
    // Narrowed to 16 bits to match GL_UNSIGNED_SHORT in Draw, so a mesh given to Upload must keep
    // its indices at 65535 or below.
    std::vector<uint16_t> indices(indices32.begin(), indices32.end());
    if (raw.vertices == 0)
    {
        gGL.glGenBuffersARB(1, &raw.vertices);
        gGL.glGenBuffersARB(1, &raw.indices);
    }
    gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, raw.vertices);
    gGL.glBufferDataARB(GL_ARRAY_BUFFER_ARB, vertices.size() * sizeof(RawVertex), vertices.data(), GL_STREAM_DRAW_ARB);
    gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, raw.indices);
    gGL.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indices.size() * 2, indices.data(), GL_STREAM_DRAW_ARB);
    raw.indexCount = (int)indices.size();
    raw.vertexCount = vertices.size();
}

// Draws with whatever program, matrices and enabled arrays the caller has set; it only points the
// arrays at this mesh. Pointers to arrays that are disabled, such as the normals in most passes,
// have no effect on the draw. A negative tangentLocation leaves the generic attribute alone.
void Draw(const RawMesh& raw, GLint tangentLocation)
{
    // The buffers must be bound before the pointer calls: with a buffer bound, GL reads the
    // pointer arguments as byte offsets into it, and the null in glDrawElements as the start of
    // the index buffer.
    gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, raw.vertices);
    gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, raw.indices);
    gGL.glVertexPointer(3, GL_FLOAT, sizeof(RawVertex), (const void*)offsetof(RawVertex, position));
    gGL.glNormalPointer(GL_FLOAT, sizeof(RawVertex), (const void*)offsetof(RawVertex, normal));
    gGL.glClientActiveTextureARB(GL_TEXTURE0);
    gGL.glTexCoordPointer(2, GL_FLOAT, sizeof(RawVertex), (const void*)offsetof(RawVertex, uv0));
    // glTexCoordPointer acts on the active client unit, so the second uv set goes to unit 1 and
    // reaches the shaders as gl_MultiTexCoord1.
    gGL.glClientActiveTextureARB(GL_TEXTURE1);
    gGL.glTexCoordPointer(2, GL_FLOAT, sizeof(RawVertex), (const void*)offsetof(RawVertex, uv1));
    if (tangentLocation >= 0)
        gGL.glVertexAttribPointerARB((GLuint)tangentLocation, 4, GL_FLOAT, GL_FALSE, sizeof(RawVertex),
                                     (const void*)offsetof(RawVertex, tangent));
    gGL.glDrawElements(GL_TRIANGLES, raw.indexCount, GL_UNSIGNED_SHORT, nullptr);
}

// A mesh tree is placed by a translation alone, added before the shared view and projection, so
// one vec4 uniform per draw is enough and the matrix stack stays untouched.
const char kRawTreeVertex[] = R"(
uniform vec4 offset;
void main() { gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.xyz + offset.xyz, 1.0); })";
// The vertex position is an anchor, and the second uv set says how far the corner lies from it
// along the two axes: (1.5, 6) moves it 1.5 along right and 6 along up. The texture's v coordinate
// is reduced to 0 or 1 by the sign test, so any positive value selects the top edge.
const char kRawBillboardVertex[] = R"(
uniform vec4 right;
uniform vec4 up;
void main()
{
    vec4 pos = gl_Vertex;
    pos.xyz += right.xyz * gl_MultiTexCoord1.x + up.xyz * gl_MultiTexCoord1.y;
    gl_Position = gl_ModelViewProjectionMatrix * pos;
    gl_TexCoord[0] = vec4(gl_MultiTexCoord0.x, gl_MultiTexCoord0.y > 0.0 ? 1.0 : 0.0, 0.0, 0.0);
})";
// The picture is cut out by alpha instead of blended, so kept texels can write depth and the
// billboards need no back to front order for a correct image.
const char kRawBillboardFragment[] = R"(
uniform sampler2D picture;
void main()
{
    vec4 texel = texture2D(picture, gl_TexCoord[0].xy);
    if (texel.a < 0.5)
        discard;
    gl_FragColor = vec4(texel.rgb, 1.0);
})";
const char kRawGrassVertex[] = R"(
uniform vec4 right;
uniform vec4 up;
uniform vec4 eye;
attribute vec4 Tangent;
varying float fade;
void main()
{
    vec4 pos = gl_Vertex;
    pos.xyz += Tangent.x * right.xyz + Tangent.y * up.xyz;
    vec3 toCamera = gl_Vertex.xyz - eye.xyz;
    fade = clamp(2.0 * (1.0 - dot(toCamera, toCamera) * eye.w), 0.0, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * pos;
    gl_TexCoord[0] = gl_MultiTexCoord0;
})";
// Fade lowers the alpha that is tested, not the colour. An opaque texel drops out once fade is
// under 0.375, which is where d² / D² passes 0.8125, about 0.9 of the detail distance.
const char kRawGrassFragment[] = R"(
uniform sampler2D atlas;
varying float fade;
void main()
{
    vec4 texel = texture2D(atlas, gl_TexCoord[0].xy);
    if (texel.a * fade < 0.375)
        discard;
    gl_FragColor = vec4(texel.rgb, 1.0);
})";
// The imposter picture shader's colour: the record's colour lit from straight above, opaque.
const char kRawImposterVertex[] = R"(
uniform vec4 color;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    float diffuse = max(dot(normalize(gl_Normal), vec3(0.0, 1.0, 0.0)), 0.0);
    gl_FrontColor = vec4(color.rgb * (0.45 + 0.55 * diffuse), 1.0);
})";
// Passes on the colour computed at the vertices. The scene's tree quad has normals along -z, whose
// dot product with straight up is 0, so its picture gets the record's colour times 0.45; a white
// record gives about 115 of 255.
const char kRawImposterFragment[] = "void main() { gl_FragColor = gl_Color; }";
// Mesh trees get one flat colour, with neither a texture nor lighting.
const char kRawFragment[] = "void main() { gl_FragColor = vec4(0.2, 0.6, 0.3, 1.0); }";

// The cast relies on the GL device handing out its texture name as the native pointer. A null
// texture gives 0, which unbinds when it is passed to glBindTexture.
GLuint NativeName(Texture* texture)
{
    return texture != nullptr ? (GLuint)GetGfxDevice().GetNativeTexturePointer(texture->GetTextureID()) : 0;
}

// The program must already be in use, because glUniform1iv writes to the current program and not
// to the one the location was looked up in. Texture unit 0 is left active.
void BindTexture(GLuint name, GLhandleARB program, const char* sampler)
{
    gGL.glActiveTextureARB(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_2D, name);
    const GLint unit = 0;
    gGL.glUniform1ivARB(gGL.glGetUniformLocationARB(program, sampler), 1, &unit);
}

// Owns the engine's scene and the raw side's GL objects, and keeps them for all the benchmarks. A
// frame runs as MoveCamera, EngineFrame, RawFrame: the raw side reads the visible lists, meshes
// and matrices that the engine's frame has just produced, so it can't go first.
struct ForestScene
{
    bool ok = false;
    // Set ahead of each step that may fail, so an early return from the constructor leaves the
    // message for that step while ok stays false.
    const char* error = "not started";
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    GameObject* holder = nullptr;
    GameObject* prefab = nullptr;
    Mesh* treeMesh = nullptr;
    TerrainData* data = nullptr;
    NativeTerrain* terrain = nullptr;
    GLuint framebuffer = 0;
    GLhandleARB treeProgram = 0, billboardProgram = 0, grassProgram = 0, imposterProgram = 0;
    // The raw side's own imposter.
    GLuint imposterTexture = 0, imposterDepth = 0, imposterFramebuffer = 0;
    int imposterWidth = 0, imposterHeight = 0, rawRepaints = 0;
    // Infinity marks that no raw repaint has happened yet: the isfinite test then fails and the
    // first call always paints.
    float rawLastPitch = std::numeric_limits<float>::infinity(), rawLastYaw = std::numeric_limits<float>::infinity();
    RawMesh rawTree, rawLoose;
    // GL copies of leaf billboard meshes and grass patch meshes, keyed by the engine mesh's
    // address. Each kind has its own rule for when a copy is refreshed.
    std::map<const Mesh*, RawMesh> rawMeshes;
    int frame = 0;

    // Registers the shader under the name its own text declares, which is how the material lookup
    // in the constructor finds it. Returns false if the text can't be read or the shader rejects
    // it.
    bool AddBuiltinShader(const char* file)
    {
        std::string text;
        if (!ReadBuiltinShaderText(file, text))
            return false;
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        if (!shader->SetScript(text))
            return false;
        GetScriptMapperPtr()->AddShaderByOwnName(*shader);
        return true;
    }

    // The order matters: the engine and its GL device come first, then the shader name map, then
    // the shaders registered in it, then the material that looks one up. The scene's objects
    // follow, and the raw programs come last, when the target's framebuffer is known.
    ForestScene()
    {
        if (!terrainbench::StartEngineWithGL(error))
            return;
        error = "no terrain interface";
        TerrainManagerInterface* terrains = GetTerrainManagerInterface();
        if (terrains == nullptr)
            return;
        // Without game data there is no shader name map: one of the benchmark's own.
        if (GetScriptMapperPtr() == nullptr)
        {
            ScriptMapper* mapper =
                static_cast<ScriptMapper*>(Object::Produce(ClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
            mapper->Reset();
            SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        }
        ShaderLang::InstallDeviceValueLookups();
        error = "the built-in shaders could not be read";
        for (const char* file :
             {"TerrainEngine-BillboardTree.shader", "Nature-TreeSoftOcclusionLeavesRendertex.shader",
              "Nature-TreeSoftOcclusionLeaves.shader", "TerrainEngine-Details-BillboardWavingDoublePass.shader",
              "TerrainEngine-Details-Vertexlit.shader", "TerrainEngine-Details-WavingDoublePass.shader"})
            if (!AddBuiltinShader(file))
                return;
        // The lookup result is dereferenced directly, so the loop above must have registered the
        // shader by this name.
        Material* material = Material::CreateMaterial(*GetScriptMapperPtr()->FindShader("Nature/Tree Soft Occlusion Leaves"), 0);
        treeMesh = static_cast<Mesh*>(Object::Produce(ClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        treeMesh->Reset();
        // A quad 3 units wide and 6 high with its foot at y = 0, so a tree's position is the point
        // where it stands. It has no uv sets, so Upload fills them with zeros.
        const Vector3f vertices[4] = {Vector3f(-1.5f, 0, 0), Vector3f(1.5f, 0, 0), Vector3f(-1.5f, 6, 0), Vector3f(1.5f, 6, 0)};
        const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
        treeMesh->SetVertices(vertices, 4);
        treeMesh->SetNormals(normals, 4);
        // The two triangles share the edge between corners 1 and 2 and wind the same way.
        const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
        treeMesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles);
        // The boxes used to cull the mesh trees derive from these bounds, so they must be brought
        // up to date after the vertices are set.
        treeMesh->RecalculateBounds();
        prefab = CreateGameObject("Fir", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter*>(prefab->QueryComponent(ClassID_MeshFilter))->SetSharedMesh(treeMesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(prefab->QueryComponent(ClassID_MeshRenderer));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material->GetInstanceID()), 0);
        // Inactive, so the prototype itself does not appear as one more object at the origin; it
        // serves only as the source for the instances.
        prefab->SetActive(false);

        Texture2D* grass = static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        grass->Reset();
        grass->PostLoad(kPostLoadDefault);
        grass->CreateImage(8, 8, kTexFormatRGBA32, 1);
        // One flat opaque colour: inside the picture the alpha test of the grass shader turns on
        // the distance fade alone.
        FillTextureWithColor(*grass, ColorRGBAf(0.3f, 0.9f, 0.2f, 1.0f));

        data = static_cast<TerrainData*>(Object::Produce(ClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(513);
        map.SetSize(Vector3f(kSize, 60.0f, kSize));
        std::vector<float> heights((size_t)513 * 513);
        // Rows run along x, with z choosing the row. The product of sine and cosine stays within
        // -1 and 1, so the values stay between 0.2 and 0.4 and make gentle hills.
        for (int z = 0; z < 513; ++z)
            for (int x = 0; x < 513; ++x)
                heights[(size_t)z * 513 + x] = 0.3f + 0.1f * std::sin((float)x * 0.02f) * std::cos((float)z * 0.015f);
        map.SetHeights(0, 0, 513, 513, heights.data(), false);
        dynamic_array<TreePrototype> prototypes;
        prototypes.resize_initialized(1, TreePrototype());
        prototypes[0].prefab = PPtr<GameObject>(prefab->GetInstanceID());
        data->GetTreeDatabase().SetTreePrototypes(prototypes);
        dynamic_array<TreeInstance>& trees = data->GetTreeDatabase().GetInstances();
        // A fixed seed gives the same forest on each run of the same build, so timings can be
        // compared. The multiplication wraps modulo 2^32, which is well defined for unsigned
        // values.
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            // Drops the low 8 bits and divides the remaining 24 by 2^24. A float holds 24 bits
            // exactly, so the result is at least 0 and never rounds up to 1.
            return (float)(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kTrees; ++i)
        {
            TreeInstance tree;
            // Positions are fractions of the terrain's size, not world units; the height is left
            // at 0 here.
            tree.position = Vector3f(next(), 0.0f, next());
            // Width and height share one factor from 0.8 up to 1.2, so trees vary in size but keep
            // their proportions.
            tree.widthScale = tree.heightScale = 0.8f + 0.4f * next();
            tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
            trees.push_back(tree);
        }
        // The instances were pushed straight into the database's array through a reference, so
        // this call must follow the loop for the database to work from the new list.
        data->GetTreeDatabase().RecalculateTreePositions();
        DetailDatabase& details = data->GetDetailDatabase();
        // 512 samples a side in patches of 16 give 32 x 32 patches, each 31.25 units wide.
        // BM_BuildDetailPatchMesh counts on the 32.
        details.SetDetailResolution(512, 16);
        std::vector<DetailPrototype> grassLayer(1);
        grassLayer[0].prototypeTexture = PPtr<Texture2D>(grass->GetInstanceID());
        grassLayer[0].renderMode = kDetailBillboard;
        details.SetDetailPrototypes(grassLayer);
        // Two per sample makes 16 * 16 * 2 = 512 quads in a full patch and 524,288 over the whole
        // terrain.
        std::vector<int32_t> counts((size_t)512 * 512, 2);
        details.SetLayers(0, 0, 512, 512, 0, counts.data());

        error = "the render texture could not be created";
        target = terrainbench::NewTarget(kTargetWidth, kTargetHeight);
        if (target == nullptr)
            return;
        error = "no camera";
        camera = terrainbench::NewCamera("ForestCamera", target, 3000.0f);
        if (camera == nullptr)
            return;

        terrain = terrainbench::NewCentredTerrain(*data, kSize, holder);
        // Only trees and details are switched on. The ground is not drawn, which is why the raw
        // frame has no terrain surface either.
        terrain->m_EditorRenderFlags = kRenderTrees | kRenderDetails;
        // The camera circles at a radius of 300 and the farthest corner is about 1007 units away
        // across the ground, so this distance never removes a tree.
        terrain->m_TreeDistance = 2000.0f;
        // The terrain must be registered with the manager, since the cull in the terrain pass
        // benchmark goes through the manager and not through this pointer.
        terrains->AddTerrainAndSetActive(terrain);

        error = "the render texture has no framebuffer";
        framebuffer = terrainbench::FramebufferOf(*target);
        if (framebuffer == 0)
            return;
        treeProgram = CompileProgram(kRawTreeVertex, kRawFragment);
        billboardProgram = CompileProgram(kRawBillboardVertex, kRawBillboardFragment);
        grassProgram = CompileProgram(kRawGrassVertex, kRawGrassFragment);
        imposterProgram = CompileProgram(kRawImposterVertex, kRawImposterFragment);
        // The prototype mesh never changes, so one upload serves each mesh tree and each imposter
        // repaint.
        Upload(*treeMesh, rawTree);
        // The GL calls above changed bindings without the device knowing. Dropping its cached
        // state makes it set them again instead of skipping calls it believes redundant.
        GetGfxDevice().InvalidateState();
        ok = true;
    }

    // Walking along a slow circle 8 units above the ground, turning with it.
    void MoveCamera()
    {
        // Each call advances 0.002 radian, about 0.115 degree and 0.6 units along the circle. That
        // is just above the repaint threshold, so a smaller step would leave frames without a
        // repaint and change what is measured.
        const float angle = 0.002f * (float)frame++;
        Transform& transform = terrainbench::TransformOf(*camera->GetGameObjectPtr());
        const float x = 300.0f * std::sin(angle), z = 300.0f * std::cos(angle);
        // The heightmap is sampled in the 0 to 1 range, so world x = 300 becomes 0.8 and x = 0
        // becomes 0.5.
        const float ground = data->GetHeightmap().GetInterpolatedHeight(x / kSize + 0.5f, z / kSize + 0.5f);
        transform.SetPosition(Vector3f(x, ground + 8.0f, z));
        // A quarter turn added to the angle points the camera along the circle's tangent. At frame
        // 0 it stands at x = 0, z = 300 and looks along +x.
        transform.SetRotation(EulerToQuaternion(Vector3f(0.1f, angle + 1.5707963f, 0.0f)));
    }

    // Both sides end with this same wait and centre pixel read, so neither timing leaves out
    // queued drawing.
    void Finish() { terrainbench::FinishFrame(framebuffer, kTargetWidth / 2, kTargetHeight / 2); }

    void EngineFrame()
    {
        camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
        Finish();
    }

    // Only the forest camera renders this terrain, so its renderers are the first entry. The
    // result is null until a cull has created them.
    const NativeTerrain::CameraRenderers* Set() const
    {
        return terrain->GetRenderers().empty() ? nullptr : &terrain->GetRenderers()[0];
    }

    // The map lookup inserts an empty entry for a mesh not seen before, and its zero buffer name
    // triggers the upload. A changed vertex count triggers another. The returned reference stays
    // valid when more meshes are added, because std::map does not move its elements.
    RawMesh& RawFor(const Mesh& mesh)
    {
        RawMesh& raw = rawMeshes[&mesh];
        if (raw.vertices == 0 || raw.vertexCount != mesh.GetVertexCount())
            Upload(mesh, raw);
        return raw;
    }

    // A texture of the engine imposter's size, format, filter and bias, with a 16-bit depth buffer.
    bool MakeRawImposter(const TreeImposter& imposter)
    {
        // Size, filter, wrap and bias are read from the engine's texture, so the engine must have
        // painted its imposter once before this runs. RawFrame checks the pointers first and calls
        // this while imposterFramebuffer is still 0.
        const RenderTexture* texture = imposter.GetTexture();
        imposterWidth = texture->GetWidth();
        imposterHeight = texture->GetHeight();
        gGL.glGenTextures(1, &imposterTexture);
        gGL.glBindTexture(GL_TEXTURE_2D, imposterTexture);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, imposterWidth, imposterHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        // Indexed by the engine's filter mode: 0 is point, 1 bilinear and 2 trilinear. The clamp
        // keeps other values inside the table.
        static const GLint kMinFilter[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                            GL_LINEAR_MIPMAP_LINEAR};
        const int filter = std::clamp(texture->GetFilterMode(), 0, 2);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kMinFilter[filter]);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
        const GLint wrap = texture->GetWrapMode() == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        gGL.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, texture->GetMipMapBias());
        // Only level 0 was allocated above. This creates the rest of the chain, without which a
        // mipmapped minification filter leaves the texture incomplete.
        gGL.glGenerateMipmapEXT(GL_TEXTURE_2D);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        gGL.glGenRenderbuffersEXT(1, &imposterDepth);
        gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, imposterDepth);
        gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, imposterWidth, imposterHeight);
        gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        gGL.glGenFramebuffersEXT(1, &imposterFramebuffer);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, imposterFramebuffer);
        gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, imposterTexture, 0);
        gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         imposterDepth);
        return gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    }

    // Brings an angle difference into the range from -pi to pi, so crossing a full turn counts as
    // a small step. From yaw 6.282 to 0.001 the difference is -6.281; floor gives -1, one full
    // turn is added, and the result is about 0.0022.
    static float Wrapped(float angle)
    {
        const float pi = 3.14159265358979f;
        float a = angle - std::floor(angle / (2.0f * pi)) * 2.0f * pi;
        return a > pi ? a - 2.0f * pi : a;
    }

    // The imposter repaint with plain GL, on the same turn rule: a clear, the prototype's mesh in
    // its cell, the mip chain. The framebuffer is left bound to the raw imposter.
    void RawImposterRepaint(const TreeImposter& imposter)
    {
        const Vector3f euler = QuaternionToEuler(terrainbench::TransformOf(*camera->GetGameObjectPtr()).GetRotation());
        // 0.1 degree in radians, compared with pitch and yaw separately.
        const float turn = 0.0017453292f;
        // Both angles must have stayed under the limit to skip. The stored angles are not updated
        // on a skip, so slow turns add up until they reach it.
        if (std::isfinite(rawLastPitch) && std::fabs(Wrapped(euler.x - rawLastPitch)) < turn &&
            std::fabs(Wrapped(euler.y - rawLastYaw)) < turn)
            return;
        rawLastPitch = euler.x;
        rawLastYaw = euler.y;
        ++rawRepaints;
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, imposterFramebuffer);
        gGL.glViewport(0, 0, imposterWidth, imposterHeight);
        // Alpha 0 marks the background as empty, so the billboard shader discards it.
        gGL.glClearColor(0.2f, 0.2f, 0.2f, 0.0f);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // One prototype: the imposter camera's matrices after the engine's repaint are its cell's.
        const TreeInstanceDatabase::Prototype* record = data->GetTreeDatabase().GetPrototypeRecords()[0];
        const Rectf cell = imposter.GetRectangles()[0];
        // The cell is given in fractions of the texture; scaled to pixels it becomes the viewport,
        // which places the prototype's picture in the same spot the billboards' uvs refer to.
        gGL.glViewport((GLint)std::lround(cell.x * (float)imposterWidth),
                       (GLint)std::lround(cell.y * (float)imposterHeight),
                       (GLsizei)std::lround(cell.width * (float)imposterWidth),
                       (GLsizei)std::lround(cell.height * (float)imposterHeight));
        // These are the matrices left by the engine's latest repaint, so they fit this frame only
        // because EngineFrame ran just before.
        Camera& painter = *imposter.GetCamera();
        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(painter.GetProjectionMatrix().GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        gGL.glLoadMatrixf(painter.GetWorldToCameraMatrix().GetPtr());
        gGL.glUseProgramObjectARB(imposterProgram);
        const ColorRGBAf color = record->colors.empty() ? ColorRGBAf(1, 1, 1, 1) : record->colors[0];
        const float colorValue[4] = {color.r, color.g, color.b, color.a};
        gGL.glUniform4fvARB(gGL.glGetUniformLocationARB(imposterProgram, "color"), 1, colorValue);
        // This is the one pass whose program reads normals, so the array is enabled only around
        // its draw.
        gGL.glEnableClientState(GL_NORMAL_ARRAY);
        Draw(rawTree, -1);
        gGL.glDisableClientState(GL_NORMAL_ARRAY);
        gGL.glBindTexture(GL_TEXTURE_2D, imposterTexture);
        // The draw changed level 0 only. Distant billboards sample the smaller levels, which would
        // still show the previous view.
        gGL.glGenerateMipmapEXT(GL_TEXTURE_2D);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The share of texels of the two pictures' first levels that differ by more than 2 in a channel,
    // and the share the engine's tree covers (opaque).
    double ImposterMismatch(double& covered)
    {
        const TreeImposter* imposter = Set()->trees->GetImposter();
        // Four bytes per texel keep each row a multiple of 4, so GL's default pack alignment adds
        // no padding and width * height * 4 is enough.
        std::vector<uint8_t> engine((size_t)imposterWidth * imposterHeight * 4), raw(engine.size());
        gGL.glBindTexture(GL_TEXTURE_2D, NativeName(imposter->GetTexture()));
        gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, engine.data());
        gGL.glBindTexture(GL_TEXTURE_2D, imposterTexture);
        gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        GetGfxDevice().InvalidateState();
        size_t differing = 0, opaque = 0;
        for (size_t i = 0; i < engine.size(); i += 4)
        {
            opaque += engine[i + 3] == 255 ? 1 : 0;
            // A texel counts once however many channels differ, hence the break. Differences of up
            // to 2 of 255 pass: 115 against 117 matches, 115 against 118 does not.
            for (size_t c = 0; c < 4; ++c)
                if (std::abs((int)engine[i + c] - (int)raw[i + c]) > 2)
                {
                    ++differing;
                    break;
                }
        }
        covered = (double)opaque / (double)(engine.size() / 4);
        return (double)differing / (double)(engine.size() / 4);
    }

    // The engine's geometry of this frame, drawn with plain GL; returns the draws made.
    int RawFrame()
    {
        // Returns 0 when the engine has produced nothing to copy. The code below relies on exactly
        // one prototype: it draws each tree from rawTree and paints a single imposter cell.
        const NativeTerrain::CameraRenderers* set = Set();
        if (set == nullptr || set->trees == nullptr || set->trees->GetImposter() == nullptr ||
            set->trees->GetImposter()->GetTexture() == nullptr || set->trees->GetImposter()->GetCamera() == nullptr ||
            data->GetTreeDatabase().GetPrototypeRecords().size() != 1)
            return 0;
        // Saved before the raw imposter is made, because that binds its own framebuffer; the
        // engine's binding is put back at the end.
        GLint bound = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        if (imposterFramebuffer == 0 && !MakeRawImposter(*set->trees->GetImposter()))
            return 0;
        // The engine's frame may leave this state in any form, so everything the raw passes depend
        // on is set here. Culling is off so that the quads show from both sides, and depth writes
        // must be on for the depth clear to work.
        gGL.glDisable(GL_LIGHTING);
        gGL.glDisable(GL_BLEND);
        gGL.glDisable(GL_CULL_FACE);
        gGL.glDisable(GL_SCISSOR_TEST);
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glDepthMask(GL_TRUE);
        gGL.glClearDepth(1.0);
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        // Runs ahead of the main passes because the billboards sample this picture.
        RawImposterRepaint(*set->trees->GetImposter());
        // Needed after the repaint, which leaves the imposter's framebuffer and the cell's
        // viewport set.
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        gGL.glViewport(0, 0, kTargetWidth, kTargetHeight);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(camera->GetProjectionMatrix().GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        gGL.glLoadMatrixf(camera->GetWorldToCameraMatrix().GetPtr());
        gGL.glClientActiveTextureARB(GL_TEXTURE0);
        gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glClientActiveTextureARB(GL_TEXTURE1);
        gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        int draws = 0;
        Plane planes[6];
        ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);

        // Mesh trees that the frustum keeps, each with its own offset.
        const TreeRenderer& trees = *set->trees;
        gGL.glUseProgramObjectARB(treeProgram);
        const GLint offset = gGL.glGetUniformLocationARB(treeProgram, "offset");
        const dynamic_array<SceneNode>& nodes = trees.GetRendererNodes();
        // The list holds instance numbers. Each leads to an entry whose first member is an index
        // into the scene nodes, and the node's renderer supplies the box and the position.
        for (int32_t instance : trees.GetMeshTrees())
        {
            const TreeRenderer::InstanceRenderers& entry = trees.GetInstanceRenderers()[(size_t)instance];
            // No renderers are recorded for this instance, and a negative first must not be used
            // as an index.
            if (entry.first < 0 || entry.count <= 0)
                continue;
            AABB bounds;
            nodes[(size_t)entry.first].renderer->GetWorldAABB(bounds);
            // The list may hold trees outside the view, so each box is tested against the six
            // planes of this camera and only visible trees cost a draw.
            if (!IntersectAABBFrustum(bounds, planes))
                continue;
            const Vector3f w = nodes[(size_t)entry.first].renderer->GetWorldMatrix().GetPosition();
            const float value[4] = {w.x, w.y, w.z, 0.0f};
            gGL.glUniform4fvARB(offset, 1, value);
            Draw(rawTree, -1);
            ++draws;
        }

        // Billboard meshes: the imposter camera's axes place the corners.
        const Matrix4x4f& axes = trees.GetImposter()->GetCameraMatrix();
        const Vector3f right = axes.GetAxisX(), up = axes.GetAxisY();
        const float rightValue[4] = {right.x, right.y, right.z, 0}, upValue[4] = {up.x, up.y, up.z, 0};
        gGL.glUseProgramObjectARB(billboardProgram);
        gGL.glUniform4fvARB(gGL.glGetUniformLocationARB(billboardProgram, "right"), 1, rightValue);
        gGL.glUniform4fvARB(gGL.glGetUniformLocationARB(billboardProgram, "up"), 1, upValue);
        BindTexture(imposterTexture, billboardProgram, "picture");
        for (const TreePartitionNode* leaf : trees.GetListedLeaves())
            if (leaf->mesh != nullptr)
            {
                // The engine re-sorts on a region change: so does the copy.
                RawMesh& raw = rawMeshes[leaf->mesh];
                // A first visit is caught by the zero buffer name; the region test alone could
                // miss it, since the map lookup inserts 0 for an unknown leaf and 0 might equal
                // the leaf's region.
                if (raw.vertices == 0 || leaf->builtForRegion != leafRegions[leaf])
                {
                    Upload(*leaf->mesh, raw);
                    leafRegions[leaf] = leaf->builtForRegion;
                }
                Draw(raw, -1);
                ++draws;
            }
        // The mesh can exist while this frame lists no loose billboards, so the list is tested as
        // well.
        if (Mesh* loose = trees.GetLooseBillboardMesh(); loose != nullptr && !trees.GetLooseBillboards().empty())
        {
            Upload(*loose, rawLoose);
            Draw(rawLoose, -1);
            ++draws;
        }

        // Grass patches in the camera's view.
        if (set->details != nullptr)
        {
            Transform& view = terrainbench::TransformOf(*camera->GetGameObjectPtr());
            const Vector3f grassUp = view.TransformDirection(Vector3f(0, 1, 0));
            const Vector3f grassRight = view.TransformDirection(Vector3f(1, 0, 0));
            const float r[4] = {grassRight.x, grassRight.y, grassRight.z, 0}, u[4] = {grassUp.x, grassUp.y, grassUp.z, 0};
            gGL.glUseProgramObjectARB(grassProgram);
            gGL.glUniform4fvARB(gGL.glGetUniformLocationARB(grassProgram, "right"), 1, r);
            gGL.glUniform4fvARB(gGL.glGetUniformLocationARB(grassProgram, "up"), 1, u);
            // Patch vertices are in the terrain's own space, which starts at its corner, so the
            // camera is moved there for the fade: world x = 300 becomes 800.
            const Vector3f eye = view.GetPosition() - Vector3f(-kSize / 2, 0.0f, -kSize / 2);
            const float distance = terrain->m_DetailObjectDistance;
            const float e[4] = {eye.x, eye.y, eye.z, 1.0f / (distance * distance)};
            gGL.glUniform4fvARB(gGL.glGetUniformLocationARB(grassProgram, "eye"), 1, e);
            BindTexture(NativeName(data->GetDetailDatabase().GetDetailAtlas()), grassProgram, "atlas");
            // The location is -1 if the program has no such active attribute, so enabling,
            // pointing and disabling are all guarded.
            const GLint tangent = gGL.glGetAttribLocationARB(grassProgram, "Tangent");
            if (tangent >= 0)
                gGL.glEnableVertexAttribArrayARB((GLuint)tangent);
            Matrix4x4f model;
            model.SetTranslate(Vector3f(-kSize / 2, 0.0f, -kSize / 2));
            Matrix4x4f modelView;
            // Adds the terrain's corner shift under the view matrix. The grass is the last pass,
            // so the plain view matrix need not be loaded again.
            MultiplyMatrices4x4(camera->GetWorldToCameraMatrix(), model, modelView);
            gGL.glLoadMatrixf(modelView.GetPtr());
            // The visible flags were set by the engine's cull of this frame; the cache also holds
            // patches that are out of view.
            for (const auto& [key, entry] : set->details->GetPatchMeshes(kDetailBillboard))
                if (entry.visible && entry.mesh != nullptr)
                {
                    Draw(RawFor(*entry.mesh), tangent);
                    ++draws;
                }
            if (tangent >= 0)
                gGL.glDisableVertexAttribArrayARB((GLuint)tangent);
        }
        // Returns GL to a neutral state before the engine draws again. The buffers must be unbound
        // in particular, since a bound one would turn client memory pointers into offsets.
        gGL.glUseProgramObjectARB(0);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        gGL.glDisableClientState(GL_VERTEX_ARRAY);
        gGL.glClientActiveTextureARB(GL_TEXTURE1);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glClientActiveTextureARB(GL_TEXTURE0);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
        Finish();
        GetGfxDevice().InvalidateState();
        return draws;
    }

    // The region each leaf's copy was uploaded for, compared with the leaf's builtForRegion to
    // decide on a new upload.
    std::map<const TreePartitionNode*, int32_t> leafRegions;
};

// Built on first use and shared by the benchmarks here, so the costly setup runs once. The frame
// counter carries on from one benchmark to the next.
ForestScene& GetForestScene()
{
    static ForestScene scene;
    return scene;
}

// Both sides take turns within each iteration on the same camera position.
void BM_TreesAndGrassOverRawGL(benchmark::State& state)
{
    ForestScene& scene = GetForestScene();
    if (!scene.ok)
    {
        state.SkipWithError(scene.error);
        return;
    }
    // One untimed frame first: it creates the meshes, the imposters and many of the GL copies, and
    // shows whether there is anything to draw before the loop relies on it.
    scene.MoveCamera();
    scene.EngineFrame();
    if (scene.RawFrame() == 0)
    {
        state.SkipWithError("the engine drew no trees or grass, or the raw imposter could not be made");
        return;
    }
    // Starting values are kept so that the counters report only the repaints of the timed loop.
    const int engineRepaints = scene.Set()->trees->GetImposter()->GetRepaintCount(), rawRepaints = scene.rawRepaints;
    double engine = 0, raw = 0;
    int draws = 0;
    size_t meshTrees = 0, leaves = 0, loose = 0, patches = 0;
    for (auto _ : state)
    {
        // The move lies outside both measured spans. The engine goes first because the raw frame
        // draws from its results.
        scene.MoveCamera();
        Clock::time_point a = Clock::now();
        scene.EngineFrame();
        Clock::time_point b = Clock::now();
        draws += scene.RawFrame();
        Clock::time_point c = Clock::now();
        engine += Seconds(a, b);
        raw += Seconds(b, c);
        const NativeTerrain::CameraRenderers* set = scene.Set();
        meshTrees += set->trees->GetMeshTrees().size();
        leaves += set->trees->GetListedLeaves().size();
        loose += set->trees->GetLooseBillboards().size();
        for (const auto& [key, entry] : set->details->GetPatchMeshes(kDetailBillboard))
            patches += entry.visible ? 1 : 0;
    }
    // The last frame's pictures (at the start the tree's quad is seen edge on and leaves none).
    double covered = 0;
    // Compared once after the loop, so the texture reads add nothing to either time.
    const double mismatch = scene.ImposterMismatch(covered);
    // At most 1 percent of the texels may differ. Two empty pictures would match perfectly, so
    // zero coverage is refused too.
    if (mismatch > 0.01 || covered == 0)
    {
        state.SkipWithError("the raw imposter picture differs from the engine's, or is empty");
        return;
    }
    const double n = (double)state.iterations();
    state.counters["engine_ms"] = engine / n * 1000.0;
    state.counters["raw_ms"] = raw / n * 1000.0;
    state.counters["time_ratio"] = raw > 0 ? engine / raw : 0;
    state.counters["raw_draws"] = draws / n;
    state.counters["mesh_trees"] = (double)meshTrees / n;
    state.counters["leaves"] = (double)leaves / n;
    state.counters["loose"] = (double)loose / n;
    state.counters["grass_patches"] = (double)patches / n;
    state.counters["imposter_mismatch"] = mismatch;
    state.counters["imposter_covered"] = covered;
    // Both repaint counters should come out near 1 a frame; if they differ, the two sides did
    // unequal work and the ratio means little.
    state.counters["engine_repaints"] = (scene.Set()->trees->GetImposter()->GetRepaintCount() - engineRepaints) / n;
    state.counters["raw_repaints"] = (scene.rawRepaints - rawRepaints) / n;
}
// The time the framework reports covers the camera move and both sides together; the separate
// times are in the counters.
BENCHMARK(BM_TreesAndGrassOverRawGL)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The terrain pass alone (what the camera's culling runs first): the detail renderer's patch
// cache and properties, and the tree renderer's partition culling, mesh-tree properties, billboard
// meshes and imposter repaint, for the same moving camera.
void BM_TreesAndGrassTerrainPass(benchmark::State& state)
{
    ForestScene& scene = GetForestScene();
    if (!scene.ok)
    {
        state.SkipWithError(scene.error);
        return;
    }
    TerrainManagerInterface* terrains = GetTerrainManagerInterface();
    for (auto _ : state)
    {
        scene.MoveCamera();
        // The cull call receives only a layer mask, so the camera it works for has to be made
        // current first.
        GetRenderManager().SetCurrentCamera(scene.camera);
        terrains->CullAllTerrains(scene.camera->GetCullingMask());
        // Waits for the GL work of the pass, such as the imposter repaint, so that it falls inside
        // this iteration.
        scene.Finish();
    }
}
BENCHMARK(BM_TreesAndGrassTerrainPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One full detail patch mesh of the scene's grass (16 x 16 samples, two quads each) built anew.
void BM_BuildDetailPatchMesh(benchmark::State& state)
{
    ForestScene& scene = GetForestScene();
    if (!scene.ok)
    {
        state.SkipWithError(scene.error);
        return;
    }
    DetailDatabase& details = scene.data->GetDetailDatabase();
    // The patch builder is called directly here, without the detail renderer, so pending prototype
    // changes are applied before the first patch.
    details.RefreshPrototypesIfDirty();
    const Vector3f size = scene.data->GetHeightmap().GetSize();
    int x = 0;
    size_t vertices = 0;
    for (auto _ : state)
    {
        // Walks the 32 x 32 patches row by row and starts over after 1024: x = 33 gives patch (1,
        // 1).
        Mesh* mesh = details.BuildPatchMesh(x % 32, (x / 32) % 32, size, -1, kDetailBillboard, 1.0f);
        ++x;
        if (mesh != nullptr)
        {
            vertices = mesh->GetVertexCount();
            // The caller owns the built mesh. Deleting it inside the loop keeps memory flat, and
            // its cost is part of the reported time.
            DeleteObjectInternal(mesh);
        }
    }
    state.counters["vertices"] = (double)vertices;
}
BENCHMARK(BM_BuildDetailPatchMesh)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace treebench
