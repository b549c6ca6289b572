// Shader, CGProgram and ScriptMapper objects through the path game data takes: the writer tool, a
// file (either byte order, with or without type trees), the asset-file manager and post-load. The
// built-in shaders the data writer authors load from the files it writes; the device's restore
// parses every shader again.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Support/LogCapture.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const char kBaseText[] = "Shader \"lib/base\" { SubShader { Pass { Name \"Fill\" Color (1,0,0,1) } } }";
const char kUserText[] = "Shader \"lib/user\" { SubShader { Pass { Color (0,1,0,1) } } Fallback \"lib/base\" }";

template<class T>
T* NewResetObject()
{
    T* object = NewObject<T>();
    object->Reset();
    return object;
}

struct Layout
{
    const char* what;
    bool bigEndian;
    bool typeTrees;
};
// Native order without trees: the direct reader; big-endian: the swapped reader.
const Layout kLayouts[] = {{"little", false, false}, {"little trees", false, true}, {"big", true, false},
                           {"big trees", true, true}};

// Two shaders, the second baked onto the first, and a program text, written with the classes' own
// transfers: base at path ID 2, user at 1, the program at 3.
void AddShaderObjects(SerializedFileWriter& writer, int32_t baseID, Shader& base, Shader& user)
{
    writer.MapReference(baseID, 0, 2);
    ASSERT_TRUE(writer.AddObject(2, ClassID_Shader, base));
    ASSERT_TRUE(writer.AddObject(1, ClassID_Shader, user));
}

// The stored fields of a shader written without "m_ShaderIsBaked": the converting reader.
struct ShaderWithoutBakedFlag
{
    std::string name = "lib/user";
    std::string script = kUserText;
    std::string pathName = "Assets/user.shader";
    std::vector<PPtr<Shader>> dependencies;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(pathName, "m_PathName");
        transfer.Transfer(dependencies, "m_Dependencies");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Shader", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

class ShaderAssetFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        // Two combiner stages, as any device the player runs on offers.
        GetGraphicsCaps().maxTextureUnits = 4;
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        GetGraphicsCaps() = m_SavedCaps;
    }
    GraphicsCaps m_SavedCaps;
    Object* m_SavedMapper = nullptr;
};
} // namespace

// Text, path, dependencies and the baked flag (always stored true) read back in every layout; the
// loaded shader parses on post-load and resolves its fallback from its list alone; written again,
// the file has the same bytes.
TEST_F(ShaderAssetFile, AWrittenShaderReadsBackParsedAndWritesTheSameBytes)
{
    int file = 0;
    for (const Layout& layout : kLayouts)
    {
        SCOPED_TRACE(layout.what);
        ScopedDataFiles data;
        SerializedFileWriterOptions options;
        options.bigEndian = layout.bigEndian;
        options.typeTrees = layout.typeTrees;
        SerializedFileWriter writer(options);
        Shader* base = NewResetObject<Shader>();
        base->SetScriptData(kBaseText, sizeof(kBaseText) - 1, false);
        base->SetName("lib/base");
        Shader* user = NewResetObject<Shader>();
        user->SetScriptData(kUserText, sizeof(kUserText) - 1, false);
        user->SetName("lib/user");
        user->SetPathName("Assets/user.shader");
        user->GetDependencies() = {PPtr<Shader>(base)};
        EXPECT_FALSE(user->GetShaderIsBaked());
        AddShaderObjects(writer, base->GetInstanceID(), *base, *user);
        CGProgram* program = NewResetObject<CGProgram>();
        program->SetScriptData("float4 f() { return 1; }", 24, false);
        program->SetName("program");
        ASSERT_TRUE(writer.AddObject(3, ClassID_CGProgram, *program));
        DeleteObjectInternal(program);
        DeleteObjectInternal(user);
        DeleteObjectInternal(base);
        dynamic_array<uint8_t> written(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(written));
        const std::string path = data.Path("shaders" + std::to_string(file++));
        ASSERT_TRUE(writer.WriteToFile(path));

        LogCapture log(LogCapture::kQuietConsole);
        Shader* loaded = ReadBack<Shader>(data, path, 1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetScript(), kUserText);
        EXPECT_EQ(loaded->GetPathName(), "Assets/user.shader");
        EXPECT_TRUE(loaded->GetShaderIsBaked());
        EXPECT_STREQ(loaded->GetName(), "lib/user");
        ASSERT_TRUE(loaded->IsSupported());
        const int32_t baseID = data.manager->GetInstanceIDFromPathAndFileID(path, 2);
        ASSERT_EQ(loaded->GetDependencies().size(), 1u);
        EXPECT_EQ(loaded->GetDependencies()[0].GetInstanceID(), baseID);
        // The fallback lent its sub-shader: found in the list, without a name map.
        EXPECT_EQ(loaded->GetSubShaderCount(), 2);
        EXPECT_TRUE(log.ConsoleLines().empty());
        CGProgram* loadedProgram = ReadBack<CGProgram>(data, path, 3);
        ASSERT_NE(loadedProgram, nullptr);
        EXPECT_EQ(loadedProgram->GetScript(), "float4 f() { return 1; }");
        EXPECT_STREQ(loadedProgram->GetName(), "program");
        EXPECT_TRUE(loadedProgram->GetDeclaredName().empty());

        SerializedFileWriter again(options);
        Shader* loadedBase = ReadBack<Shader>(data, path, 2);
        ASSERT_NE(loadedBase, nullptr);
        AddShaderObjects(again, baseID, *loadedBase, *loaded);
        ASSERT_TRUE(again.AddObject(3, ClassID_CGProgram, *loadedProgram));
        dynamic_array<uint8_t> rewritten(kMemTempAlloc);
        ASSERT_TRUE(again.Write(rewritten));
        ASSERT_EQ(rewritten.size(), written.size());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), rewritten.begin()));
        DeleteLoadedObjects(data, path);
    }
}

// A stored layout without the baked flag (the converting reader): the flag keeps its constructed
// value, so the fallback is looked up through the name map, which lists the base shader.
TEST_F(ShaderAssetFile, AFieldMissingFromTheTypeTreeKeepsItsValue)
{
    ScopedDataFiles data;
    SerializedFileWriter writer;
    Shader* base = NewResetObject<Shader>();
    base->SetScript(kBaseText);
    ScriptMapper* mapper = NewResetObject<ScriptMapper>();
    mapper->AddShaderByOwnName(*base);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    ShaderWithoutBakedFlag stored;
    ASSERT_TRUE(writer.AddObject(1, ClassID_Shader, stored));
    const std::string path = data.Path("unbaked");
    ASSERT_TRUE(writer.WriteToFile(path));

    Shader* loaded = ReadBack<Shader>(data, path, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->GetShaderIsBaked());
    EXPECT_EQ(loaded->GetScript(), kUserText);
    EXPECT_EQ(loaded->GetSubShaderCount(), 2);
    ASSERT_EQ(loaded->GetDependencies().size(), 1u);
    EXPECT_EQ(loaded->GetDependencies()[0].GetInstanceID(), base->GetInstanceID());
    DeleteLoadedObjects(data, path);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
    DeleteObjectInternal(mapper);
    DeleteObjectInternal(base);
}

// The name map stores shader -> name; reading rebuilds the name index, so lookups (renames
// included) work on the loaded manager; written again, the same bytes.
TEST_F(ShaderAssetFile, AWrittenScriptMapperFindsItsShadersAfterLoading)
{
    int file = 0;
    for (const Layout& layout : kLayouts)
    {
        SCOPED_TRACE(layout.what);
        ScopedDataFiles data;
        SerializedFileWriterOptions options;
        options.bigEndian = layout.bigEndian;
        options.typeTrees = layout.typeTrees;
        SerializedFileWriter writer(options);
        ScriptMapper* mapper = NewResetObject<ScriptMapper>();
        const char* names[] = {"Specular", "Diffuse", "Hidden/Twin", "Hidden/Twin"};
        for (int32_t i = 0; i < 4; ++i)
        {
            Shader* shader = NewResetObject<Shader>();
            const std::string text = std::string("Shader \"") + names[i] + "\" { SubShader { Pass { } } }";
            shader->SetScriptData(text.data(), text.size(), false);
            writer.MapReference(shader->GetInstanceID(), 0, 10 + i);
            mapper->AddShader(names[i], shader->GetInstanceID());
            ASSERT_TRUE(writer.AddObject(10 + i, ClassID_Shader, *shader));
            DeleteObjectInternal(shader);
        }
        ASSERT_TRUE(writer.AddObject(1, ClassID_ScriptMapper, *mapper));
        DeleteObjectInternal(mapper);
        dynamic_array<uint8_t> written(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(written));
        const std::string path = data.Path("mapper" + std::to_string(file++));
        ASSERT_TRUE(writer.WriteToFile(path));

        ScriptMapper* loaded = ReadBack<ScriptMapper>(data, path, 1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetShaders().GetObjectToName().size(), 4u);
        EXPECT_EQ(loaded->GetShaders().GetNameIndex().size(), 4u);
        const int32_t specularID = data.manager->GetInstanceIDFromPathAndFileID(path, 10);
        Shader* specular = loaded->FindShader(" Glossy");
        ASSERT_NE(specular, nullptr);
        EXPECT_EQ(specular->GetInstanceID(), specularID);
        EXPECT_STREQ(specular->GetName(), "Specular");
        ASSERT_NE(loaded->FindShader("Diffuse"), nullptr);
        EXPECT_EQ(loaded->FindShader("Missing"), nullptr);
        // Equal names keep the order of the map (the later ID wins).
        Shader* twin = loaded->FindShader("Hidden/Twin");
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->GetInstanceID(), std::max(data.manager->GetInstanceIDFromPathAndFileID(path, 12),
                                                  data.manager->GetInstanceIDFromPathAndFileID(path, 13)));

        SerializedFileWriter again(options);
        for (int32_t i = 0; i < 4; ++i)
        {
            Shader* shader = ReadBack<Shader>(data, path, 10 + i);
            ASSERT_NE(shader, nullptr);
            again.MapReference(shader->GetInstanceID(), 0, 10 + i);
            ASSERT_TRUE(again.AddObject(10 + i, ClassID_Shader, *shader));
        }
        ASSERT_TRUE(again.AddObject(1, ClassID_ScriptMapper, *loaded));
        dynamic_array<uint8_t> rewritten(kMemTempAlloc);
        ASSERT_TRUE(again.Write(rewritten));
        ASSERT_EQ(rewritten.size(), written.size());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), rewritten.begin()));
        DeleteLoadedObjects(data, path);
    }
}

// The data writer's built-in shaders load from the files it writes, as the texts in the source
// tree, and run.
TEST_F(ShaderAssetFile, TheBuiltinShadersLoadFromTheWrittenResourceFiles)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder.Path("Contents"), folder.Path("Contents/Data")));
    ScopedDataFiles data;
    const std::string defaults = folder.Path("Contents/Resources/kavra default resources");
    const std::string extra = folder.Path("Contents/Data/Resources/kavra_builtin_extra");
    for (const BuiltinShaderFile& file : GetBuiltinShaderFiles())
    {
        SCOPED_TRACE(file.fileName);
        LogCapture log(LogCapture::kQuietConsole);
        Shader* shader = ReadBack<Shader>(data, file.inDefaultResources ? defaults : extra, file.localFileID);
        ASSERT_NE(shader, nullptr);
        std::string text;
        ASSERT_TRUE(ReadBuiltinShaderText(file.fileName, text));
        EXPECT_EQ(shader->GetScript(), text);
        EXPECT_TRUE(shader->GetShaderIsBaked());
        EXPECT_STREQ(shader->GetName(), file.shaderName);
        EXPECT_TRUE(shader->IsSupported());
        EXPECT_GE(shader->GetPassCount(), 1);
        EXPECT_TRUE(log.ConsoleLines().empty());
        EXPECT_TRUE(log.Texts().empty());
    }
    Shader* sprites = ReadBack<Shader>(data, defaults, 10753);
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(sprites->GetRuntimeShader()->GetRenderQueue(), 3000);
    DeleteLoadedObjects(data, defaults);
    DeleteLoadedObjects(data, extra);
}

// The device's restore with the shader-program flag parses every shader again; other restores
// leave them.
TEST_F(ShaderAssetFile, TheDeviceRestoreReloadsEveryShader)
{
    static int s_Clears = 0;
    ClearMaterialPassCachesFunction* saved = GetClearMaterialPassCachesFunction();
    SetClearMaterialPassCachesFunction([] { ++s_Clears; });
    s_Clears = 0;
    Shader* shader = NewResetObject<Shader>();
    ASSERT_TRUE(shader->SetScript(kBaseText));
    RestoreAfterGfxDeviceReset(kGfxRestoreTextures | kGfxRestoreVertexBuffers);
    EXPECT_EQ(s_Clears, 0);
    RestoreAfterGfxDeviceReset(kGfxRestoreShaderPrograms);
    EXPECT_EQ(s_Clears, 1);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_FALSE(shader->NeedsParse());
    EXPECT_STREQ(shader->GetName(), "lib/base");
    SetClearMaterialPassCachesFunction(saved);
    DeleteObjectInternal(shader);
}
