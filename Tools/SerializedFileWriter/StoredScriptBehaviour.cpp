/*
 * Collects the stored layout of a script component as a flat list of fields, then plays that list
 * into a byte writer or a type tree builder. The chainable methods append one record per call, in
 * the order the fields are to be stored. Both TransferEntry overloads go through TransferFields,
 * so data and tree are described by one walk and stay in step. SerializedFileWriter::AddObject
 * runs the writer pass first and the tree pass second.
 */
#include "Tools/SerializedFileWriter/StoredScriptBehaviour.h"

#include <type_traits>

namespace
{
constexpr uint32_t kScriptField = 0x800;
constexpr uint32_t kScriptBool = 0x900;

StoredScriptField MakeField(StoredScriptField::Kind kind, const std::string& name)
{
    // Value members the caller does not fill keep their defaults, and storedCount stays empty,
    // which means the real count is stored.
    StoredScriptField field;
    field.kind = kind;
    field.name = name;
    return field;
}

// A "vector" field: the count as stored (possibly not the real one), then the elements.
template<class Element, class TransferFunction>
void TransferArrayField(std::vector<Element>& values, std::optional<int32_t> storedCount, const std::string& name,
                        TransferFunction& transfer)
{
    // The tree describes the element type and not the count, so the builder takes the vector
    // whole. The writer pass spells the array out to be able to store another count: values {1, 2,
    // 3} with storedCount 100 give the word 100 followed by just three elements.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        transfer.Transfer(values, name.c_str(), kScriptField);
    else
    {
        // An explicit 0 is a stored count too; the vector's size is used only when the optional is
        // empty.
        int32_t count = storedCount.value_or((int32_t)values.size());
        transfer.BeginArrayTransfer("Array", "Array", count, 0);
        for (Element& value : values)
            transfer.Transfer(value, "data");
    }
}
} // namespace

StoredScriptBehaviour& StoredScriptBehaviour::Int(const std::string& name, int32_t value)
{
    fields.push_back(MakeField(StoredScriptField::kInt, name));
    fields.back().intValue = value;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::Float(const std::string& name, float value)
{
    fields.push_back(MakeField(StoredScriptField::kFloat, name));
    fields.back().floatValue = value;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::Byte(const std::string& name, uint8_t value)
{
    fields.push_back(MakeField(StoredScriptField::kByte, name));
    // Bytes and bools share intValue with the ints; TransferFields narrows it back to one byte, so
    // 200 stays 200.
    fields.back().intValue = value;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::Bool(const std::string& name, bool value)
{
    fields.push_back(MakeField(StoredScriptField::kBool, name));
    fields.back().intValue = value ? 1 : 0;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::Double(const std::string& name, double value)
{
    fields.push_back(MakeField(StoredScriptField::kDouble, name));
    fields.back().doubleValue = value;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::String(const std::string& name, const std::string& value)
{
    fields.push_back(MakeField(StoredScriptField::kString, name));
    fields.back().text = value;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::IntArray(const std::string& name, const std::vector<int32_t>& values,
                                                       std::optional<int32_t> storedCount)
{
    fields.push_back(MakeField(StoredScriptField::kIntArray, name));
    fields.back().ints = values;
    fields.back().storedCount = storedCount;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::StringArray(const std::string& name, const std::vector<std::string>& values,
                                                          std::optional<int32_t> storedCount)
{
    fields.push_back(MakeField(StoredScriptField::kStringArray, name));
    fields.back().texts = values;
    fields.back().storedCount = storedCount;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::Reference(const std::string& name, const std::string& className,
                                                        int32_t instanceID)
{
    fields.push_back(MakeField(StoredScriptField::kReference, name));
    // The class name goes into the type string here, once: "Enemy" becomes "PPtr<$Enemy>". The
    // instance ID is turned into a file and path ID only in the writer pass, so MapReference has
    // to be called for it before AddObject.
    fields.back().typeName = "PPtr<$" + className + ">";
    fields.back().intValue = instanceID;
    return *this;
}

// Nesting is kept as paired markers in the flat list. Each BeginNested needs its own EndNested, or
// the tree pass leaves a node open and the closing call in TransferEntry ends the wrong one.
StoredScriptBehaviour& StoredScriptBehaviour::BeginNested(const std::string& name, const std::string& className)
{
    fields.push_back(MakeField(StoredScriptField::kBeginNested, name));
    fields.back().typeName = className;
    return *this;
}

StoredScriptBehaviour& StoredScriptBehaviour::EndNested()
{
    fields.push_back(MakeField(StoredScriptField::kEndNested, ""));
    return *this;
}

// Defined here and not in the header, so it can be instantiated only in this file; the two
// TransferEntry overloads do that.
template<class TransferFunction>
void StoredScriptBehaviour::TransferFields(TransferFunction& transfer)
{
    constexpr bool kTree = std::is_same_v<TransferFunction, TypeTreeBuilder>;
    // The engine fields come first because readers expect them ahead of the script's own fields.
    behaviour.Transfer(transfer);
    for (StoredScriptField& field : fields)
    {
        const char* name = field.name.c_str();
        switch (field.kind)
        {
        case StoredScriptField::kInt:
            transfer.Transfer(field.intValue, name, kScriptField);
            break;
        case StoredScriptField::kFloat:
            transfer.Transfer(field.floatValue, name, kScriptField);
            break;
        case StoredScriptField::kByte:
        case StoredScriptField::kBool:
        {
            // A local of the exact stored width is needed: passing intValue itself would store
            // four bytes and describe an int.
            uint8_t byte = (uint8_t)field.intValue;
            transfer.Transfer(byte, name, field.kind == StoredScriptField::kBool ? kScriptBool : kScriptField);
            // Runs in both passes, so that the padding in the data is matched in the tree. A byte
            // at offset 8 is followed by the next field at 12, not 9.
            transfer.Align();
            break;
        }
        case StoredScriptField::kDouble:
            transfer.Transfer(field.doubleValue, name, kScriptField);
            break;
        case StoredScriptField::kString:
            transfer.Transfer(field.text, name, kScriptField);
            break;
        case StoredScriptField::kIntArray:
            TransferArrayField(field.ints, field.storedCount, field.name, transfer);
            break;
        case StoredScriptField::kStringArray:
            TransferArrayField(field.texts, field.storedCount, field.name, transfer);
            break;
        case StoredScriptField::kReference:
        {
            PPtr<Object> reference(field.intValue);
            // The recorded type string replaces the one PPtr<Object> would give, so the tree names
            // the script class.
            transfer.TransferWithTypeString(reference, name, field.typeName.c_str(), kScriptField);
            break;
        }
        case StoredScriptField::kBeginNested:
            // A class node has no bytes of its own. The writer pass skips both markers, and the
            // nested fields follow the outer ones directly in the data.
            if constexpr (kTree)
                transfer.BeginTransfer(name, field.typeName.c_str(), nullptr, kScriptField);
            break;
        case StoredScriptField::kEndNested:
            if constexpr (kTree)
                transfer.EndTransfer();
            break;
        }
    }
}

void StoredScriptBehaviour::TransferEntry(DirectWriter& transfer)
{
    TransferFields(transfer);
}

void StoredScriptBehaviour::TransferEntry(TypeTreeBuilder& transfer)
{
    // The root node exists in the tree alone, which is why the writer overload has no counterpart
    // to this pair of calls.
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferFields(transfer);
    transfer.EndTransfer();
}
