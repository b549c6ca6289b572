// 1,000 meshes of 500 vertices (position, normal, uv0; a 25 x 20 grid, 2,736 indices) read from a
// file the data writer made, through the asset-file manager, and uploaded by their first
// GetDeviceBuffer on the OpenGL device (surfaceless llvmpipe), against fread of the same file's
// bytes plus glBufferData of as many vertex and index bytes per mesh (goal: at most 1.5 times).
// Both run in turns inside one benchmark (time_ratio = meshes / direct):
//   build/Benchmarks/BenchMeshes --benchmark_filter=MeshLoad
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Compares loading meshes through the engine with pushing a like number of bytes straight to
// OpenGL. The first MeshFile::Get call starts the engine's object model, creates the device and
// writes the asset file; later calls reuse them. Each benchmark then holds a DeviceScope while it
// runs one or both of the timed functions, which return their own measured seconds so that
// preparation and cleanup stay out of the result. The direct path changes GL bindings behind the
// device's back, so it must invalidate the device's state before the engine's path runs again.
constexpr int kMeshCount = 1000;
constexpr int kColumns = 25, kRows = 20; // 500 vertices
// The channels that Write fills and that the upload asks GetDeviceBuffer for; the two must be
// changed together.
constexpr uint32_t kMeshLoadChannels =
    (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTexCoord0);

// Process-wide fixture: the generated file, the byte sizes the direct path copies, and the device,
// which stays null when none could be created.
struct MeshFile
{
    std::string folder;
    std::string path;
    size_t vertexBytes = 0; // per mesh, as uploaded
    size_t indexBytes = 0;
    GfxDeviceGL* device = nullptr;

    MeshFile()
    {
        // The object model has to be up before Write, which produces a Mesh object.
        ExecuteInitializations();
        InitializeObjectModel();
        FinishObjectModelInitialization();
        device = CreateOpenGLDevice();
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal.
        char name[] = "/tmp/kavra-mesh-bench-XXXXXX";
        folder = mkdtemp(name);
        path = folder + "/meshes.assets";
        Write();
    }
    ~MeshFile()
    {
        // rmdir removes only an empty folder, so the file has to go first.
        remove(path.c_str());
        rmdir(folder.c_str());
    }

    void Write()
    {
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uv;
        std::vector<uint32_t> indices;
        for (int z = 0; z + 1 < kRows; ++z)
            for (int x = 0; x + 1 < kColumns; ++x)
            {
                // 24 x 19 quads x 6 give the 2,736 indices. The last quad, z = 18 and x = 23, has
                // a = 473 and d = 499, the final vertex.
                const uint32_t a = z * kColumns + x, b = a + 1, c = a + kColumns, d = c + 1;
                for (uint32_t i : {a, c, b, b, c, d})
                    indices.push_back(i);
            }
        SerializedFileWriter writer;
        // One Mesh object is refilled for each of the file's meshes instead of producing a
        // thousand.
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        for (int m = 0; m < kMeshCount; ++m)
        {
            positions.clear();
            normals.clear();
            uv.clear();
            for (int z = 0; z < kRows; ++z)
                for (int x = 0; x < kColumns; ++x)
                {
                    // x ^ z is a bitwise XOR that makes an uneven surface: m = 2, x = 5, z = 3
                    // gives 0.2 x 6 = 1.2. Meshes with m % 7 == 0 are flat. Together with the m %
                    // 5 in the normals, the contents repeat after 35 meshes.
                    positions.push_back(Vector3f((float)x, (float)(m % 7) * 0.1f * (float)(x ^ z), (float)z));
                    normals.push_back(Normalize(Vector3f(0.1f * (float)(m % 5), 1.0f, 0.05f * (float)x)));
                    uv.push_back(Vector2f((float)x / kColumns, (float)z / kRows));
                }
            mesh->Clear(false);
            mesh->SetVertices(positions.data(), (uint32_t)positions.size());
            mesh->SetNormals(normals.data(), (uint32_t)normals.size());
            mesh->SetUv(0, uv.data(), (uint32_t)uv.size());
            mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles);
            mesh->RecalculateBounds();
            // File IDs start at 1, and LoadAndUploadMeshes asks for the same range. The mesh is
            // refilled in the next turn, so this relies on AddObject having taken its contents
            // before returning.
            writer.AddObject(m + 1, ClassID_Mesh, *mesh);
        }
        // Read before the mesh is deleted. The last mesh can speak for the others because they
        // share vertex count and channels.
        vertexBytes = mesh->GetVertexData().GetDataSize();
        // Two bytes per index, although the list here is 32-bit: 2,736 x 2 = 5,472 bytes per mesh.
        indexBytes = indices.size() * 2;
        DeleteObjectInternal(mesh);
        if (!writer.WriteToFile(path))
            abort();
    }

    static MeshFile& Get()
    {
        static MeshFile file;
        return file;
    }
};

// The OpenGL device as the engine's device while one benchmark runs.
class DeviceScope
{
public:
    // Accepts null and then does nothing, so a benchmark can create the scope before it checks for
    // a device. The scope does not own the device; on exit it sets the engine's device to null and
    // does not bring back an earlier one.
    explicit DeviceScope(GfxDeviceGL* device) : m_Device(device)
    {
        if (m_Device != nullptr)
            SetGfxDevice(m_Device);
    }
    ~DeviceScope()
    {
        if (m_Device != nullptr)
            SetGfxDevice(nullptr);
    }

private:
    GfxDeviceGL* m_Device;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The engine's way: the manager reads each mesh from the file, the first GetDeviceBuffer uploads
// it. Returns the seconds spent; the meshes and the stream are gone again afterwards (untimed).
double LoadAndUploadMeshes(const MeshFile& file)
{
    // A fresh manager per call, cleaned up at the end, makes every iteration load the meshes anew.
    AssetFileManager* manager = CreateAssetFileManager();
    manager->RaisePersistentIDFloor();
    std::vector<int32_t> ids;
    // IDs are resolved before the clock starts; ids[m] belongs to file ID m + 1.
    for (int32_t m = 1; m <= kMeshCount; ++m)
        ids.push_back(manager->GetInstanceIDFromPathAndFileID(file.path, m));
    std::vector<Mesh*> meshes(kMeshCount, nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (int m = 0; m < kMeshCount; ++m)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::IDToPointer(ids[m]));
        if (mesh == nullptr || mesh->GetDeviceBuffer(kMeshLoadChannels) == nullptr)
            abort();
        meshes[m] = mesh;
    }
    // GL may still have work queued when the calls return. Waiting here counts it in the time, as
    // the direct path also does.
    gGL.glFinish();
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    // The meshes are unloaded while their manager still exists, and after the time was taken.
    for (Mesh* mesh : meshes)
        UnloadObjectInternal(mesh);
    CleanupAssetFileManager();
    return seconds;
}

// The same bytes read with fread and handed to glBufferData, a vertex and an index buffer per mesh.
double ReadAndUploadDirectly(const MeshFile& file, std::vector<uint8_t>& bytes, std::vector<GLuint>& names)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* f = fopen(file.path.c_str(), "rb");
    if (f == nullptr)
        abort();
    fseek(f, 0, SEEK_END);
    // The caller keeps both vectors between iterations, so only a first call pays, inside the
    // timed span, for allocating and zeroing them.
    bytes.resize((size_t)ftell(f));
    fseek(f, 0, SEEK_SET);
    if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        abort();
    fclose(f);
    // Two names per mesh, vertex buffer first: mesh 3 uses names[6] and names[7].
    names.resize(kMeshCount * 2);
    gGL.glGenBuffersARB((GLsizei)names.size(), names.data());
    const size_t perMesh = file.vertexBytes + file.indexBytes;
    for (int m = 0; m < kMeshCount; ++m)
    {
        // The file is not parsed; any bytes of the right amount will do. The remainder stays below
        // size - perMesh, so a full mesh's worth fits behind it: with perMesh 100 and 1,050 bytes,
        // m = 10 starts at 1,000 % 950 = 50. The file must be longer than perMesh.
        const uint8_t* source = bytes.data() + (m * perMesh) % (bytes.size() - perMesh);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER, names[m * 2]);
        gGL.glBufferDataARB(GL_ARRAY_BUFFER, (GLsizeiptr)file.vertexBytes, source, GL_STATIC_DRAW);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, names[m * 2 + 1]);
        gGL.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)file.indexBytes, source + file.vertexBytes,
                            GL_STATIC_DRAW);
    }
    gGL.glFinish();
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    gGL.glBindBufferARB(GL_ARRAY_BUFFER, 0);
    gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    gGL.glDeleteBuffersARB((GLsizei)names.size(), names.data());
    // Needs the caller's DeviceScope, since GetGfxDevice is used. The raw gGL calls above bypassed
    // the device, so whatever it remembers about bindings may no longer hold.
    GetGfxDevice().InvalidateState();
    return seconds;
}
} // namespace

static void BM_MeshLoadAndFirstUpload(benchmark::State& state)
{
    MeshFile& file = MeshFile::Get();
    DeviceScope scope(file.device);
    if (file.device == nullptr)
    {
        // SkipWithError does not leave the function, so the return is needed.
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(LoadAndUploadMeshes(file));
    state.counters["meshes"] = kMeshCount;
}
// Manual time makes the library use the returned seconds; otherwise creating the manager and
// unloading would count too.
BENCHMARK(BM_MeshLoadAndFirstUpload)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_MeshLoadDirectFreadAndBufferData(benchmark::State& state)
{
    MeshFile& file = MeshFile::Get();
    DeviceScope scope(file.device);
    if (file.device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    std::vector<uint8_t> bytes;
    std::vector<GLuint> names;
    for (auto _ : state)
        state.SetIterationTime(ReadAndUploadDirectly(file, bytes, names));
}
BENCHMARK(BM_MeshLoadDirectFreadAndBufferData)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both in turns, so load on the machine falls on both alike; the ratio is the goal's figure.
static void BM_MeshLoadOverDirect(benchmark::State& state)
{
    MeshFile& file = MeshFile::Get();
    DeviceScope scope(file.device);
    if (file.device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    std::vector<uint8_t> bytes;
    std::vector<GLuint> names;
    double meshSeconds = 0, directSeconds = 0;
    for (auto _ : state)
    {
        const double meshes = LoadAndUploadMeshes(file);
        const double direct = ReadAndUploadDirectly(file, bytes, names);
        meshSeconds += meshes;
        directSeconds += direct;
        // The reported time is the sum of both sides; the counters below split it.
        state.SetIterationTime(meshes + direct);
    }
    const double n = (double)state.iterations();
    state.counters["mesh_ms"] = meshSeconds / n * 1e3;
    state.counters["direct_ms"] = directSeconds / n * 1e3;
    // 30 ms for the meshes against 24 ms directly gives 1.25, within the goal of 1.5.
    state.counters["time_ratio"] = directSeconds > 0 ? meshSeconds / directSeconds : 0.0;
}
BENCHMARK(BM_MeshLoadOverDirect)->UseManualTime()->Unit(benchmark::kMillisecond);
