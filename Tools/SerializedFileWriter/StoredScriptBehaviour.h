#pragma once
// Script components for the serialized file writer: the stored form of a MonoBehaviour (its engine
// fields, then its script's fields). The script's fields come either from a list described here,
// field by field (for layouts no current script class has: older versions, other types, damaged
// counts), or, with ScriptBehaviourWriter.h, from a live C# instance.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// The engine fields every script component stores before its script's fields.
struct StoredBehaviourPart
{
    int32_t gameObject = 0;
    bool enabled = true;
    int32_t script = 0;
    std::string name;

    // A reference typed as the script asset ("PPtr<MonoScript>").
    struct ScriptReference
    {
        int32_t instanceID;
        int32_t GetInstanceID() const { return instanceID; }
        void SetInstanceID(int32_t id) { instanceID = id; }
        static const char* GetTypeString() { return "PPtr<MonoScript>"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferPPtr(*this);
        }
    };

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        PPtr<GameObject> owner(gameObject);
        transfer.SetVersion(1);
        transfer.Transfer(owner, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        ScriptReference reference{script};
        transfer.Transfer(reference, "m_Script");
        transfer.Transfer(name, "m_Name");
        transfer.Align();
    }
};

// One script field as a type tree and data describe it (meta flag 0x800 as script fields have).
struct StoredScriptField
{
    enum Kind
    {
        kInt,       // "int"
        kFloat,     // "float"
        kByte,      // "UInt8", aligned after
        kBool,      // "UInt8" with meta flags 0x900, aligned after
        kDouble,    // "double"
        kString,    // "string"
        kIntArray,  // "vector" of "int"
        kStringArray, // "vector" of "string"
        kReference, // "PPtr<$" + typeName + ">"
        kBeginNested, // a nested class node of type typeName; the fields up to kEndNested are inside
        kEndNested,
    };
    Kind kind;
    std::string name;
    std::string typeName;
    int32_t intValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    std::string text;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
    // The count stored before an array's elements instead of the real one (damaged data).
    std::optional<int32_t> storedCount;
};

// A script component whose script fields are listed here.
class StoredScriptBehaviour
{
public:
    StoredBehaviourPart behaviour;
    std::vector<StoredScriptField> fields;

    StoredScriptBehaviour& Int(const std::string& name, int32_t value);
    StoredScriptBehaviour& Float(const std::string& name, float value);
    StoredScriptBehaviour& Byte(const std::string& name, uint8_t value);
    StoredScriptBehaviour& Bool(const std::string& name, bool value);
    StoredScriptBehaviour& Double(const std::string& name, double value);
    StoredScriptBehaviour& String(const std::string& name, const std::string& value);
    StoredScriptBehaviour& IntArray(const std::string& name, const std::vector<int32_t>& values,
                                    std::optional<int32_t> storedCount = std::nullopt);
    StoredScriptBehaviour& StringArray(const std::string& name, const std::vector<std::string>& values,
                                       std::optional<int32_t> storedCount = std::nullopt);
    // A reference to the object of that instance ID (mapped to the file like any reference).
    StoredScriptBehaviour& Reference(const std::string& name, const std::string& className, int32_t instanceID);
    StoredScriptBehaviour& BeginNested(const std::string& name, const std::string& className);
    StoredScriptBehaviour& EndNested();

    void TransferEntry(DirectWriter& transfer);
    void TransferEntry(TypeTreeBuilder& transfer);

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
};
