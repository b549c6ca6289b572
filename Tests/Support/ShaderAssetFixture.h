#pragma once
// Shader assets for tests: the shader and name-map classes registered (programs that do not start
// the whole object model), a name map of its own in manager slot 4 for the test's life, and shader
// objects made from texts that go with the fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/TestGameObjects.h"

class ShaderAssetFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_Shader) || !Object::IsClassRegistered(ClassID_ScriptMapper))
        {
            Shader::RegisterClass();
            ScriptMapper::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        // Last made first: a shader may lend passes to later ones (they are counted, so any order
        // is safe; this keeps the order of the made objects' lives simple).
        for (auto i = m_Shaders.rbegin(); i != m_Shaders.rend(); ++i)
            if (Object* object = Object::IDToPointerNoLoad(*i))
                DeleteObjectInternal(object);
        m_Shaders.clear();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        DeleteObjectInternal(m_Mapper);
    }

    // A shader object made in code (not baked: references resolve through the name map).
    Shader* NewShader()
    {
        Shader* shader = ::NewObject<Shader>();
        shader->Reset();
        m_Shaders.push_back(shader->GetInstanceID());
        return shader;
    }
    Shader* NewShader(const std::string& text)
    {
        Shader* shader = NewShader();
        shader->SetScript(text);
        return shader;
    }
    // Made, parsed and entered in the name map under the name its text declares.
    Shader* NewMappedShader(const std::string& text)
    {
        Shader* shader = NewShader(text);
        m_Mapper->AddShaderByOwnName(*shader);
        return shader;
    }

    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    std::vector<int32_t> m_Shaders;
};
