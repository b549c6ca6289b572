#pragma once
// Materials over shaders made from shader text the way scripts make them, and the clean-up of
// both after a test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/ShaderAssetFixture.h"

// A fixed-function shader with a colour, a float, a plain vector and a texture, a render state
// that reads a property, and a shadow caster pass.
inline const char kPropertiesShader[] = R"(Shader "MaterialTest/Props" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_Cutoff ("Cutoff", Float) = 0.5
	_Wind ("Wind", Vector) = (0.25,0.5,0.75,1)
	_MainTex ("Base", 2D) = "white" {}
	_SrcBlend ("Src", Float) = 1
}
SubShader {
	Tags { "RenderType"="Opaque" "Queue"="Geometry+5" }
	Pass { Cull Off Blend [_SrcBlend] Zero Color [_Color] SetTexture [_MainTex] { combine texture * primary } }
	Pass { Tags { "LightMode"="ShadowCaster" } Cull Off Color (0,0,0,1) }
}
})";

// Materials and other objects go before the fixture's shaders and name map.
class MaterialTest : public ShaderAssetFixture
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLoad(*it))
                DeleteObjectInternal(object);
        m_Objects.clear();
        ShaderAssetFixture::TearDown();
    }
    Material* NewMaterial(Shader* shader)
    {
        Material* material = shader != nullptr ? Material::CreateMaterial(*shader, 0)
                                               : static_cast<Material*>(Object::Produce(
                                                     ClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr)
        {
            material->Reset();
            material->PostLoad(kPostLoadCreated);
        }
        Keep(material);
        return material;
    }
    void Keep(Object* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object->GetInstanceID());
    }

    std::vector<int32_t> m_Objects;
};
