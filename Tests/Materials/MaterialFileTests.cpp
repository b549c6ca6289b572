// Materials through the path game data takes: the writer tool, a file of either byte order with or
// without type trees, the asset-file manager, the material and its post-load. Stored maps keep the
// first of a repeated name; fields the stored tree lacks keep their values.
#include "Runtime/Text/Font.h"
#include "Materials/MaterialTestSupport.h"

#include <cstring>
#include <set>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// A property name as stored: its text.
struct StoredName
{
    // Goes out as a child called "name", the node the material's own tree has below the first half
    // of a map pair.
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

// Stands where a material holds its shader reference: an instance ID with the accessors and type
// string of a reference. The ID stays 0 in these tests, so the loaded material has no shader of
// its own.
struct StoredReference
{
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return "PPtr<Shader>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }
};

// The stored fields of a material with any content, under the material's class: a map may hold a
// name twice, and fields may be missing (a producer of another layout).
struct RawMaterial
{
    std::string name = "raw";
    StoredReference shader;
    std::vector<std::string> keywords{"KW_ONE", "KW_TWO"};
    int32_t queue = 2500;
    // A vector of pairs, because a real map could not hold _Cutoff twice. The two values differ,
    // so the load shows which one won: 0.25 is first and must stay, 0.75 must be dropped.
    std::vector<std::pair<StoredName, float>> floats{{{"_Cutoff"}, 0.25f}, {{"_Cutoff"}, 0.75f}, {{"_Gloss"}, 2}};
    // The omit flags go with type trees in the cases below: the tree is what tells the reader that
    // a field is absent. Without it the following bytes would be taken for the missing field.
    bool omitQueue = false;
    bool omitColors = false;

    // Data and type tree both run through this one function, so an omitted field is missing from
    // both and they still agree. The order is the material's own, which a file without type trees
    // depends on.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(shader, "m_Shader");
        transfer.Transfer(keywords, "m_ShaderKeywords");
        if (!omitQueue)
            transfer.Transfer(queue, "m_CustomRenderQueue");
        // The nested sheet is opened by hand, since no sheet object exists here. The version that
        // follows belongs to this node, and EndTransfer must close it before the caller ends the
        // root.
        transfer.BeginTransfer("m_SavedProperties", "KavraPropertySheet", this, 0);
        transfer.SetVersion(2);
        // Stays empty, so no pair with a float value is ever stored where the material keeps
        // texture entries. The same holds for the colours below.
        std::vector<std::pair<StoredName, float>> noTextures;
        // The type string replaces the one a vector would give: the material's tree calls these
        // fields "map", and the stored tree has to say the same.
        transfer.TransferWithTypeString(noTextures, "m_TexEnvs", "map");
        transfer.TransferWithTypeString(floats, "m_Floats", "map");
        std::vector<std::pair<StoredName, float>> noColors;
        if (!omitColors)
            transfer.TransferWithTypeString(noColors, "m_Colors", "map");
        transfer.EndTransfer();
    }
    // The data writer needs no root node; the tree builder below wraps the same fields in one.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // Name, type and version of the root are those the material's own tree has, as
        // TheTypeTreeNamesEveryField checks. Another version here would describe a different
        // layout.
        transfer.BeginTransfer("Base", "Material", this, 0);
        transfer.SetVersion(3);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Turns a path and an ID within the file into an instance ID, then into the object, loading it on
// the way. The result is the base class: callers use dynamic_cast, so a wrong class shows up as
// null.
Object* Load(ScopedDataFiles& data, const std::string& path, int32_t fileID)
{
    return Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, fileID));
}

// Follows a path of child names split at slashes and returns null as soon as one part has no
// match. The result points into the given tree and lives no longer than it. Of several children
// with one name, the last is taken.
const TypeTree* Find(const TypeTree& node, const std::string& path)
{
    const TypeTree* current = &node;
    size_t start = 0;
    // For "m_Shader/m_FileID", 17 characters long, the parts are 0 to 8 and 9 to 17. After the
    // last part start is 18, past the size, which ends the loop.
    while (current != nullptr && start <= path.size())
    {
        // With no further slash, find gives npos, and the smaller value, the path's length, makes
        // the rest of the path the last part.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        const TypeTree* next = nullptr;
        for (const TypeTree& child : current->m_Children)
            if (part == child.m_Name.c_str())
                next = &child;
        current = next;
        start = end + 1;
    }
    return current;
}

class MaterialFileTest : public MaterialTest
{
protected:
    // A material over its shader, both written into one file (shader at 2, material at 1).
    bool Write(Material& material, Shader& shader, const SerializedFileWriterOptions& options,
               dynamic_array<uint8_t>& out)
    {
        SerializedFileWriter writer(options);
        // Ties the shader's instance ID to object 2 of this same file (file index 0). It is done
        // before the material is added, because the material's m_Shader holds that ID.
        writer.MapReference(shader.GetInstanceID(), 0, 2);
        // The IDs 1 and 2 are what the tests load by. The chain stops at the first step that
        // fails, so nothing is written from a half-filled writer.
        return writer.AddObject(1, ClassID_Material, material) && writer.AddObject(2, ClassID_Shader, shader) &&
               writer.Write(out);
    }
    static bool WriteFile(const dynamic_array<uint8_t>& bytes, const std::string& path)
    {
        FILE* file = fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose stands first so that the file is closed even after a short write. Its own result
        // counts too, since buffered bytes may reach the disk only then.
        return fclose(file) == 0 && written;
    }
};
} // namespace

TEST_F(MaterialFileTest, AWrittenMaterialReadsBackAndWritesTheSameBytes)
{
    Shader* shader = NewShader(kPropertiesShader);
    Material* original = NewMaterial(shader);
    original->SetName("Written");
    // Unsorted and with a repeat on purpose: the list has to come back exactly as set, not sorted
    // or reduced to a set.
    original->SetShaderKeywords({"KW_B", "KW_A", "KW_B"});
    // Zero is a real custom queue, different from the -1 of a material without one, so a lost
    // field cannot pass for a stored one.
    original->SetCustomRenderQueue(0);
    original->SetFloat(FastPropertyName("_Cutoff"), 0.875f);
    original->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    original->SetTextureScale(FastPropertyName("_MainTex"), Vector2f(2, 4));
    original->GetSavedProperties().m_Floats[FastPropertyName("_Kept")] = 9; // the shader does not declare it
    // Counts on over all four combinations, so that each gets a path of its own, material0 to
    // material3.
    int file = 0;
    for (const bool bigEndian : {false, true})
        for (const bool typeTrees : {true, false})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (typeTrees ? " trees" : " no trees"));
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(Write(*original, *shader, options, bytes));
            ScopedDataFiles data;
            const std::string path = data.Path("material" + std::to_string(file++));
            ASSERT_TRUE(WriteFile(bytes, path));

            Material* material = dynamic_cast<Material*>(Load(data, path, 1));
            ASSERT_NE(material, nullptr);
            // Asked without the default: GetShader would answer with the default shader and hide a
            // reference that was not resolved.
            Shader* loadedShader = material->GetShaderNoDefault();
            ASSERT_NE(loadedShader, nullptr);
            EXPECT_STREQ(loadedShader->GetName(), "MaterialTest/Props");
            EXPECT_STREQ(material->GetName(), "Written");
            EXPECT_EQ(material->GetShaderKeywords(), original->GetShaderKeywords());
            // The stored fields hold just the list of names; the set has to be built again from it
            // after the load.
            EXPECT_EQ(material->GetShaderKeywordSet(), original->GetShaderKeywordSet());
            EXPECT_EQ(material->GetCustomRenderQueue(), 0);
            const KavraPropertySheet& a = original->GetSavedProperties();
            const KavraPropertySheet& b = material->GetSavedProperties();
            EXPECT_EQ(a.m_Floats, b.m_Floats);
            ASSERT_EQ(a.m_Colors.size(), b.m_Colors.size());
            // The sizes are equal and at() throws for a name that is missing, so together they
            // prove that both maps hold the same names.
            for (const auto& [name, color] : a.m_Colors)
                EXPECT_EQ(b.m_Colors.at(name), color) << name.GetName();
            ASSERT_EQ(a.m_TexEnvs.size(), b.m_TexEnvs.size());
            for (const auto& [name, texEnv] : a.m_TexEnvs)
            {
                EXPECT_EQ(b.m_TexEnvs.at(name).m_Scale, texEnv.m_Scale);
                EXPECT_EQ(b.m_TexEnvs.at(name).m_Offset, texEnv.m_Offset);
            }
            // Post-load built the runtime sheet from the saved values.
            EXPECT_EQ(material->GetFloat(FastPropertyName("_Cutoff")), 0.875f);
            EXPECT_EQ(material->GetTextureScale(FastPropertyName("_MainTex")), Vector2f(2, 4));
            // The comparison of the float maps above has shown that the saved entry survived. It
            // still must not count as a property, because the loaded shader does not declare it.
            EXPECT_FALSE(material->HasProperty(FastPropertyName("_Kept")));

            dynamic_array<uint8_t> again(kMemTempAlloc);
            // The loaded shader has another instance ID than the original. Write maps it to object
            // 2 again, which is why the bytes can be equal at all.
            ASSERT_TRUE(Write(*material, *loadedShader, options, again));
            // Checked first, and fatal, because memcmp reads bytes.size() bytes from both blocks.
            ASSERT_EQ(again.size(), bytes.size());
            EXPECT_EQ(memcmp(again.data(), bytes.data(), bytes.size()), 0);
            // The loaded pair goes while its data files are still in scope, before the next
            // combination loads its own.
            DeleteLoadedObjects(data, path);
        }
}

TEST_F(MaterialFileTest, StoredMapsKeepTheFirstOfARepeatedNameAndMissingFieldsKeepTheirValues)
{
    struct Case
    {
        const char* what;
        // The first two flags choose how the file is read: byte order, and by stored tree or by
        // the material's own layout. The other two leave a field out.
        bool bigEndian, typeTrees, omitQueue, omitColors;
    };
    const Case cases[] = {
        {"direct", false, false, false, false},
        {"swapped", true, false, false, false},
        {"converting", false, true, false, false},
        {"converting swapped", true, true, false, false},
        {"no queue", false, true, true, false},
        {"no colours", true, true, false, true},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawMaterial raw;
        raw.omitQueue = c.omitQueue;
        raw.omitColors = c.omitColors;
        SerializedFileWriterOptions options;
        options.bigEndian = c.bigEndian;
        options.typeTrees = c.typeTrees;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(1, ClassID_Material, raw));
        ScopedDataFiles data;
        const std::string path = data.Path("raw" + std::to_string(file++));
        ASSERT_TRUE(writer.WriteToFile(path));

        // Starts after the file is written, so the error count below covers the load alone.
        LogCapture log(LogCapture::kQuietConsole);
        Material* material = dynamic_cast<Material*>(Load(data, path, 1));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
        EXPECT_STREQ(material->GetName(), "raw");
        // The stored reference is 0: the material reports no shader of its own, while GetShader
        // answers with the default one.
        EXPECT_EQ(material->GetShaderNoDefault(), nullptr);
        EXPECT_EQ(material->GetShader(), GetDefaultShader());
        EXPECT_EQ(material->GetShaderKeywords(), raw.keywords);
        // Without the field the material keeps the -1 it was created with; otherwise the stored
        // 2500 arrives.
        EXPECT_EQ(material->GetCustomRenderQueue(), c.omitQueue ? -1 : 2500);
        const KavraPropertySheet& saved = material->GetSavedProperties();
        ASSERT_EQ(saved.m_Floats.count(FastPropertyName("_Cutoff")), 1u);
        EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Cutoff")), 0.25f);
        EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Gloss")), 2.0f);
        // Holds both for a stored map without entries and for a map that is missing from the file.
        EXPECT_TRUE(saved.m_Colors.empty());
        DeleteLoadedObjects(data, path);
    }
}

TEST_F(MaterialFileTest, TheTypeTreeNamesEveryField)
{
    Material* material = NewMaterial(NewShader(kPropertiesShader));
    TypeTree tree;
    TypeTreeBuilder builder(tree, TransferInstructionFlags::kReadWriteFromSerializedFile);
    material->TransferEntry(builder);
    // Accepts the root either as the given tree itself or as a child of it, so the paths below can
    // start at the material's fields in both cases.
    const TypeTree* root = std::string("Base") == tree.m_Name.c_str() ? &tree : Find(tree, "Base");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->m_Type.c_str(), "Material");
    EXPECT_EQ(root->m_Version, 3);
    struct Node
    {
        const char* path;
        const char* type;
        // Two bits are compared, in different ways: 0x200000 must match exactly, set or clear,
        // while bit 1 is checked only where the table sets it.
        uint32_t metaFlags;
    };
    const Node nodes[] = {
        {"m_Name", "string", 0},
        {"m_Shader", "PPtr<Shader>", 0},
        {"m_Shader/m_FileID", "int", 1},
        {"m_ShaderKeywords", "vector", 0},
        {"m_ShaderKeywords/Array/data", "string", 0},
        {"m_CustomRenderQueue", "int", 0},
        {"m_SavedProperties", "KavraPropertySheet", 0},
        {"m_SavedProperties/m_TexEnvs", "map", 0},
        {"m_SavedProperties/m_TexEnvs/Array/data", "pair", 0},
        {"m_SavedProperties/m_TexEnvs/Array/data/first", "FastPropertyName", 0},
        {"m_SavedProperties/m_TexEnvs/Array/data/first/name", "string", 0},
        {"m_SavedProperties/m_TexEnvs/Array/data/second", "KavraTexEnv", 0},
        {"m_SavedProperties/m_TexEnvs/Array/data/second/m_Texture", "PPtr<Texture>", 0},
        {"m_SavedProperties/m_TexEnvs/Array/data/second/m_Scale", "Vector2f", 0x200000},
        {"m_SavedProperties/m_TexEnvs/Array/data/second/m_Offset", "Vector2f", 0x200000},
        {"m_SavedProperties/m_Floats/Array/data/second", "float", 0},
        {"m_SavedProperties/m_Colors/Array/data/second", "ColorRGBA", 0},
        {"m_SavedProperties/m_Colors/Array/data/second/a", "float", 0},
    };
    for (const Node& n : nodes)
    {
        const TypeTree* node = Find(*root, n.path);
        // Fatal, so the checks after the loop may use the result of Find directly: both of their
        // paths are in the table.
        ASSERT_NE(node, nullptr) << n.path;
        EXPECT_STREQ(node->m_Type.c_str(), n.type) << n.path;
        EXPECT_EQ(node->m_MetaFlag & 0x200000u, n.metaFlags & 0x200000u) << n.path;
        // For m_FileID the table says 1, so bit 1 must be set. For m_Scale it says 0x200000, and
        // bit 1 may be anything.
        if (n.metaFlags & 1u)
        {
            EXPECT_NE(node->m_MetaFlag & 1u, 0u) << n.path;
        }
    }
    EXPECT_EQ(Find(*root, "m_SavedProperties")->m_Version, 2);
    EXPECT_EQ(Find(*root, "m_SavedProperties/m_Floats/Array/data/second")->m_ByteSize, 4);
}

// The built-in table's material rows, as the data writer stores them: the font's material shows the
// font texture with the font shader, the sprites' material draws with the sprite shader of the same
// file, and the font names its material.
TEST_F(MaterialFileTest, BuiltinMaterialsCarryTheirSavedValues)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder.Path("Contents"), folder.Path("Contents/Data")));
    ScopedDataFiles data;
    // The built-in table's file is asked for by this logical path; the remap leads it to the file
    // just written in the temporary folder.
    data.manager->SetPathRemap("library/kavra default resources",
                               folder.Path("Contents/Resources/kavra default resources"));
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    // The manager is shared by the whole process, so rows and objects from earlier use go before
    // the table is registered.
    builtins.ClearResources();
    RegisterBuiltinResourceTable();
    LogCapture log(LogCapture::kQuietConsole);

    Material* sprites = dynamic_cast<Material*>(builtins.GetResource(ClassID_Material, "Sprites-Default.mat"));
    ASSERT_NE(sprites, nullptr);
    EXPECT_STREQ(sprites->GetName(), "Sprites-Default");
    ASSERT_NE(sprites->GetShaderNoDefault(), nullptr);
    EXPECT_STREQ(sprites->GetShader()->GetName(), "Sprites/Default");
    EXPECT_GT(sprites->GetPassCount(), 0);
    const KavraPropertySheet& saved = sprites->GetSavedProperties();
    ASSERT_EQ(saved.m_Floats.count(FastPropertyName("PixelSnap")), 1u);
    EXPECT_EQ(saved.m_Colors.at(FastPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(saved.m_TexEnvs.count(FastPropertyName("_MainTex")), 1u);
    // The entry exists, so the property is saved, but its texture reference is null.
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Texture, 0);

    // Material, font and texture share the name "Arial.ttf"; the class ID given with the name
    // decides which of them is returned.
    Material* font = dynamic_cast<Material*>(builtins.GetResource(ClassID_Material, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetShaderNoDefault(), nullptr);
    EXPECT_STREQ(font->GetShader()->GetName(), "Text/Font");
    EXPECT_GT(font->GetPassCount(), 0);
    Object* arial = builtins.GetResource(ClassID_Font, "Arial.ttf");
    ASSERT_NE(arial, nullptr);
    // Equal instance IDs show that the font refers to the very material the table returns, not to
    // a second copy of it.
    EXPECT_EQ(static_cast<Font*>(arial)->GetMaterial().GetInstanceID(), font->GetInstanceID());
    Object* texture = font->GetTexture(FastPropertyName("_MainTex"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, builtins.GetResource(ClassID_Texture2D, "Arial.ttf"));
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    // Emptied here while the temporary files still exist; they go at the end of the scope, but the
    // manager stays.
    builtins.ClearResources();
}

// The reference walk sees the shader, then each texture in map order, and stores the answers.
TEST_F(MaterialFileTest, TheReferenceWalkVisitsTheShaderThenTheTextures)
{
    struct Recorder : ReferenceRemapFunctor
    {
        std::vector<int32_t> seen;
        int32_t Remap(int32_t instanceID, uint32_t) override
        {
            seen.push_back(instanceID);
            // The answer differs from the question by 1000, so a stored answer can be told from a
            // value that was left alone.
            return instanceID + 1000;
        }
    };
    Shader* shader = NewShader(kPropertiesShader);
    Material* material = NewMaterial(shader);
    KavraPropertySheet& saved = material->GetSavedProperties();
    // Plain numbers put straight into the saved map; no texture with these IDs is needed, because
    // the walk only handles IDs.
    saved.m_TexEnvs[FastPropertyName("_ZTex")].m_Texture = 11;
    saved.m_TexEnvs[FastPropertyName("_ATex")].m_Texture = 12;
    // Taken from the map itself, as its order need not be that of the names' text, and it also
    // holds the _MainTex entry made from the shader. It must be collected before the walk changes
    // the IDs.
    std::vector<int32_t> expected{shader->GetInstanceID()};
    for (const auto& entry : saved.m_TexEnvs)
        expected.push_back(entry.second.m_Texture);
    Recorder recorder;
    ReferenceRemapTransfer remap(0, true, &recorder);
    material->TransferEntry(remap);
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), shader->GetInstanceID() + 1000);
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_ZTex")).m_Texture, 1011);
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_ATex")).m_Texture, 1012);
    // A value that is not a reference passes through the walk unchanged.
    EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Cutoff")), 0.5f);
    material->SetShaderReference(PPtr<Shader>(shader)); // for the clean-up
}
