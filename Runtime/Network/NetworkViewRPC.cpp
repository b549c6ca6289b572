// Remote procedure calls on a view's side: addressing and packing a script's call, registering the
// names of methods that carry the RPC attribute, and decoding an arriving call into managed
// arguments for every script of the object that declares the method.
#include "Runtime/Network/NetworkViewRPC.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "NetKit/NetKitStringCompressor.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
constexpr uint32_t kMaxRPCStringBytes = 4095;

// Every name registered so far: a manager made later registers them too.
std::set<std::string>& RegisteredNames()
{
    // Being local to the function, the set is constructed on first use, even if a name is
    // registered during static initialisation.
    static std::set<std::string> names;
    return names;
}

// The instance ID ties the message to the view; without a view it is logged with ID 0.
void LogViewError(const std::string& text, const NetworkView* view)
{
    ErrorStringObject(text, view != nullptr ? view->GetInstanceID() : 0);
}

// Decoded argument values for one call: bump-allocated blocks freed together.
class ArgumentArena
{
public:
    // The alignment must be a power of two for the mask to work: with 1 byte used and alignment 4,
    // (1 + 3) & ~3 gives offset 4.
    void* Allocate(size_t size, size_t alignment)
    {
        size_t at = (m_Used + alignment - 1) & ~(alignment - 1);
        // A request that doesn't fit opens a new block and leaves the rest of the old one unused.
        // Old blocks stay in m_Blocks, so pointers already handed out remain valid.
        if (m_Blocks.empty() || at + size > m_BlockSize)
        {
            m_BlockSize = size > 1024 ? size : 1024;
            m_Blocks.emplace_back(new uint8_t[m_BlockSize]);
            at = 0;
        }
        m_Used = at + size;
        void* memory = m_Blocks.back().get() + at;
        // Callers decode straight into this memory, so a value starts as zero and not as leftover
        // bytes.
        std::memset(memory, 0, size);
        return memory;
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Blocks;
    size_t m_BlockSize = 0;
    size_t m_Used = 0;
};

// How a declared parameter travels. KindOfType chooses the kind for both PackRPCArguments and
// InvokeRPCMethod, so a new kind needs a case in both, or the two sides disagree about the stream.
enum ArgumentKind
{
    kArgUnsupported,
    kArgBool,
    kArgInt,
    kArgFloat,
    kArgString,
    kArgPlayer,
    kArgViewID,
    kArgVector3,
    kArgQuaternion,
    kArgMessageInfo,
    kArgArray,
};

// Array elements are copied as raw memory, so types holding managed references, such as strings,
// don't qualify. Bytes are accepted here although KindOfType refuses a single byte as a parameter.
bool IsSupportedArrayElement(MonoClass* element, const CommonScriptingClasses& common)
{
    switch (mono_type_get_type(mono_class_get_type(element)))
    {
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_U1:
    case MONO_TYPE_I4:
    case MONO_TYPE_R4:
        return true;
    case MONO_TYPE_VALUETYPE:
        return element == common.networkPlayer || element == common.networkViewID || element == common.vector3 ||
               element == common.quaternion;
    default:
        return false;
    }
}

ArgumentKind KindOfType(MonoType* type, const CommonScriptingClasses& common)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN:
        return kArgBool;
    case MONO_TYPE_I4:
        return kArgInt;
    case MONO_TYPE_R4:
        return kArgFloat;
    case MONO_TYPE_STRING:
        return kArgString;
    case MONO_TYPE_VALUETYPE:
    {
        // Structs share one type code, so the class pointer has to tell them apart. Enums and
        // other structs end up unsupported.
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == common.networkPlayer)
            return kArgPlayer;
        if (klass == common.networkViewID)
            return kArgViewID;
        if (klass == common.vector3)
            return kArgVector3;
        if (klass == common.quaternion)
            return kArgQuaternion;
        if (klass == common.networkMessageInfo)
            return kArgMessageInfo;
        return kArgUnsupported;
    }
    // This code covers one-dimensional, zero-based arrays; multidimensional ones have a different
    // code and fall to the default.
    case MONO_TYPE_SZARRAY:
    {
        MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(type));
        return element != nullptr && IsSupportedArrayElement(element, common) ? kArgArray : kArgUnsupported;
    }
    default:
        return kArgUnsupported;
    }
}

const char* MethodName(const ScriptMethod* method)
{
    return mono_method_get_name(method->method);
}

const char* MethodClassName(const ScriptMethod* method)
{
    return mono_class_get_name(mono_method_get_class(method->method));
}

std::string TypeName(MonoType* type)
{
    // Mono passes ownership of this buffer to the caller, hence the copy and the mono_free.
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "";
    mono_free(name);
    return text;
}

void WriteRPCString(NetKit::BitStream& stream, MonoString* string)
{
    const std::string text = ScriptingStringRefToStdString(string);
    if (text.size() > kMaxRPCStringBytes)
        ErrorString("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
    NetKit::StringCompressor::EncodeString(text, ValuePacker::kMaxStringCharacters, stream);
}

// Declared ahead because both registration functions below pass its address; the body comes later,
// next to the helpers it uses.
void ReceiveViewRPC(const NetKit::RPCParameters& parameters);
} // namespace

void RegisterRPCName(const char* name)
{
    if (name == nullptr || *name == 0)
        return;
    // The name is kept even when there is no manager yet, and RegisterKnownRPCNames replays the
    // set for one that comes later. A repeated name is stored once.
    RegisteredNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer().RegisterAsRemoteProcedureCall(name, &ReceiveViewRPC, nullptr);
}

void RegisterKnownRPCNames(NetworkManager& manager)
{
    // All names share one handler, which tells the calls apart by the function name in its
    // parameters.
    for (const std::string& name : RegisteredNames())
        manager.GetPeer().RegisterAsRemoteProcedureCall(name.c_str(), &ReceiveViewRPC, nullptr);
}

// Returns 1 with method set, 0 when a loaded script simply lacks the method, and -1 after logging
// an error. Callers go on to the next script on 0 but give up the whole call on -1, so the two
// must stay distinct.
int FindRPCMethod(const char* name, Component* component, NetworkView* view, ScriptMethod*& method)
{
    method = nullptr;
    if (component == nullptr || component->GetClassID() != ClassID_MonoBehaviour)
    {
        LogViewError("RPC call failed because the observed object is not a script.", view);
        return -1;
    }
    MonoBehaviour& script = static_cast<MonoBehaviour&>(*component);
    // A script without an instance isn't searched. It ends at the last error of this function
    // instead of counting as a script that lacks the method.
    ScriptMethod* found = script.GetInstance() != nullptr ? script.FindMethod(name) : nullptr;
    if (found != nullptr)
    {
        CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        // The attribute is a method's consent to being called remotely. A method that matches by
        // name but lacks it is refused with an error, as is any match while the common classes are
        // unavailable.
        if (common != nullptr && common->rpc != nullptr && ScriptingMethodHasAttribute(found, common->rpc))
        {
            method = found;
            return 1;
        }
        LogViewError(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. "
                                  "You need to add the RPC attribute in front of the function declaration",
                                  name, MethodClassName(found)),
                     view);
        return -1;
    }
    if (script.GetInstance() != nullptr)
        return 0;
    LogViewError(FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", name),
                 view);
    return -1;
}

// Checks the arguments against the declaration in order and, if write is set, appends them to the
// stream. When it returns false the stream may already hold the earlier arguments, so the caller
// has to discard it.
bool PackRPCArguments(ScriptMethod* method, NetKit::BitStream& stream, MonoArray* arguments, NetworkView* view,
                      bool write)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr)
        return false;
    const std::vector<MonoType*> declared = GetScriptingMethodParameterTypes(method);
    const int32_t n = arguments != nullptr ? (int32_t)mono_array_length(arguments) : 0;
    const int32_t d = (int32_t)declared.size();
    const char* name = MethodName(method);
    // One argument fewer than declared passes for now, because the last parameter may be a message
    // info that the receiving side fills in. A null array counts as zero arguments.
    if (n != d && n + 1 != d)
    {
        LogViewError(FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match the "
                                  "rpc declaration. Expected %d but got %d parameters.",
                                  name, d, n),
                     view);
        return false;
    }
    ValuePacker packer(stream, false);
    for (int32_t i = 0; i < d; ++i)
    {
        const ArgumentKind kind = KindOfType(declared[(size_t)i], *common);
        // Reached only when one argument is missing. For a method taking an int and a message
        // info, called with one int, n is 1 and d is 2: index 0 is packed and index 1 returns
        // here. Leaving at this point also keeps mono_array_get within bounds.
        if (i == n)
        {
            if (kind == kArgMessageInfo)
                return true;
            LogViewError(FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't "
                                      "match the RPC declaration. Expected %d but got %d parameters.",
                                      name, d, n),
                         view);
            return false;
        }
        MonoObject* argument = mono_array_get(arguments, MonoObject*, i);
        if (argument == nullptr)
        {
            LogViewError(FormatString("Sending RPC failed because '%s' parameter %d was null", name, i), view);
            return false;
        }
        MonoClass* suppliedClass = mono_object_get_class(argument);
        MonoType* supplied = mono_class_get_type(suppliedClass);
        const int declaredType = mono_type_get_type(declared[(size_t)i]);
        // Types must match exactly, with no numeric conversion: a boxed int for a float parameter
        // compares I4 with R4 and fails. For structs and arrays the type code is too coarse, so
        // their classes are compared too.
        const bool sameKind = mono_type_get_type(supplied) == declaredType;
        const bool sameClass = (declaredType != MONO_TYPE_VALUETYPE && declaredType != MONO_TYPE_SZARRAY) ||
                               mono_class_from_mono_type(declared[(size_t)i]) == suppliedClass;
        if (!sameKind || !sameClass)
        {
            LogViewError(FormatString("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                                      "Expected '%s' but got '%s'",
                                      name, i, TypeName(declared[(size_t)i]).c_str(), TypeName(supplied).c_str()),
                         view);
            return false;
        }
        // A message info supplied by the caller is refused, since the receiver builds its own and
        // expects no bits for it.
        if (kind == kArgUnsupported || kind == kArgMessageInfo)
        {
            LogViewError(FormatString("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i,
                                      TypeName(supplied).c_str()),
                         view);
            return false;
        }
        // With write off, the remaining arguments are still checked but the stream stays
        // untouched.
        if (!write)
            continue;
        // Value types arrive boxed and are read through a pointer into the box. Strings and arrays
        // are reference objects, so there is nothing to unbox.
        void* value = kind == kArgString || kind == kArgArray ? nullptr : mono_object_unbox(argument);
        switch (kind)
        {
        case kArgBool:
        {
            bool flag = *static_cast<MonoBoolean*>(value) != 0;
            packer.Serialize(flag);
            break;
        }
        case kArgInt:
        // A player travels as one 32-bit integer, the same width that InvokeRPCMethod reads back.
        case kArgPlayer:
            packer.Serialize(*static_cast<int32_t*>(value));
            break;
        case kArgFloat:
            packer.Serialize(*static_cast<float*>(value), 0.0f);
            break;
        case kArgString:
            WriteRPCString(stream, reinterpret_cast<MonoString*>(argument));
            break;
        // The contents of the box are read as the native struct, so the managed and native field
        // layouts must match. The same holds for vectors and quaternions.
        case kArgViewID:
            packer.Serialize(*static_cast<NetworkViewID*>(value));
            break;
        case kArgVector3:
            packer.Serialize(*static_cast<Vector3f*>(value), 0.0f);
            break;
        case kArgQuaternion:
            packer.Serialize(*static_cast<Quaternionf*>(value), 0.0f);
            break;
        case kArgArray:
        {
            MonoArray* array = reinterpret_cast<MonoArray*>(argument);
            int32_t count = (int32_t)mono_array_length(array);
            const int32_t size = mono_array_element_size(suppliedClass);
            // The count goes first, then the elements as raw bytes: three Vector3 values give the
            // count 3 and 36 bytes. Both peers therefore need the same element layout.
            packer.Serialize(count);
            packer.Serialize(reinterpret_cast<uint8_t*>(mono_array_addr_with_size(array, size, 0)),
                             (size_t)count * (size_t)size);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Produces one set of arguments for all scripts of the object that declare the method. It succeeds
// only if at least one script declares it and none of them refuses the call.
bool PackRPC(GameObject& gameObject, const char* name, NetKit::BitStream& stream, MonoArray* arguments,
             NetworkView* view)
{
    bool found = false;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID_MonoBehaviour)
            continue;
        ScriptMethod* method = nullptr;
        const int result = FindRPCMethod(name, gameObject.GetComponentPtrAtIndex(i), view, method);
        if (result == 0)
            continue;
        if (result < 0)
            return false;
        // Only the first matching script writes; later ones just run the checks. Each receiving
        // script decodes the same bits, so two scripts with this method still need a single copy
        // of the arguments.
        if (!PackRPCArguments(method, stream, arguments, view, !found))
            return false;
        found = true;
    }
    if (!found)
        LogViewError(FormatString("RPC call failed because the function '%s' does not exist in the any script "
                                  "attached to'%s'",
                                  name, gameObject.GetName()),
                     view);
    return found;
}

// Expects the read position at the first argument. The stream carries no type information, so the
// declared parameter types alone decide how many bits are read and what they mean.
bool InvokeRPCMethod(MonoBehaviour& script, ScriptMethod* method, NetKit::BitStream& stream,
                     const NetKit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                     NetworkView* view)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (common == nullptr || manager == nullptr)
        return false;
    const std::vector<MonoType*> declared = GetScriptingMethodParameterTypes(method);
    ArgumentArena arena;
    // mono_runtime_invoke wants a pointer to the data for a value type and the object itself for a
    // reference type. Slots therefore point into the arena, which must outlive the invocation, or
    // hold the string or array directly.
    std::vector<void*> slots(declared.size(), nullptr);
    ValuePacker packer(stream, true);
    bool mismatch = false;
    for (size_t i = 0; i < declared.size() && !mismatch; ++i)
    {
        const ArgumentKind kind = KindOfType(declared[i], *common);
        switch (kind)
        {
        case kArgBool:
        {
            bool flag = false;
            packer.Serialize(flag);
            // The flag is decoded as a C++ bool and then stored in the runtime's own boolean type,
            // whose size the managed method expects.
            MonoBoolean* value = static_cast<MonoBoolean*>(arena.Allocate(sizeof(MonoBoolean), 1));
            *value = flag ? 1 : 0;
            slots[i] = value;
            break;
        }
        case kArgInt:
        case kArgPlayer:
        {
            int32_t* value = static_cast<int32_t*>(arena.Allocate(4, 4));
            packer.Serialize(*value);
            slots[i] = value;
            break;
        }
        case kArgFloat:
        {
            float* value = static_cast<float*>(arena.Allocate(4, 4));
            packer.Serialize(*value, 0.0f);
            slots[i] = value;
            break;
        }
        case kArgString:
        {
            std::string text;
            if (NetKit::StringCompressor::DecodeString(text, ValuePacker::kMaxStringCharacters, stream))
                slots[i] = CreateScriptingStringFromStdString(text);
            break;
        }
        case kArgViewID:
        {
            NetworkViewID* value = static_cast<NetworkViewID*>(arena.Allocate(sizeof(NetworkViewID), 4));
            packer.Serialize(*value);
            slots[i] = value;
            break;
        }
        case kArgVector3:
        {
            Vector3f* value = static_cast<Vector3f*>(arena.Allocate(sizeof(Vector3f), 4));
            packer.Serialize(*value, 0.0f);
            slots[i] = value;
            break;
        }
        case kArgQuaternion:
        {
            Quaternionf* value = static_cast<Quaternionf*>(arena.Allocate(sizeof(Quaternionf), 4));
            packer.Serialize(*value, 0.0f);
            slots[i] = value;
            break;
        }
        case kArgMessageInfo:
        {
            // Takes nothing from the stream: the fields come from the parameters of this function
            // and from the manager. The alignment of 8 suits the double in the struct.
            NetworkMessageInfo* info = static_cast<NetworkMessageInfo*>(arena.Allocate(sizeof(NetworkMessageInfo), 8));
            // Milliseconds become seconds: 2500 gives 2.5.
            info->timestamp = (double)timestamp / 1000.0;
            info->sender = manager->GetIndexFromAddress(sender);
            // SendRPC passes the local internal address when the sender runs its own call, and
            // that case has to yield the local player's index.
            if (sender == manager->GetLocalInternalAddress())
                info->sender = manager->GetLocalPlayerIndex();
            info->viewID = viewID;
            slots[i] = info;
            break;
        }
        case kArgArray:
        {
            // The count comes from the stream, so it is checked against the bytes that remain
            // before an array is allocated for it. With elements of 4 bytes, a count of 0x40000000
            // needs 4294967296 bytes, which 32 bits would hold as 0.
            int32_t count = 0;
            packer.Serialize(count);
            MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(declared[i]));
            const int32_t size = mono_class_array_element_size(element);
            // Compared in 64 bits: a count times size that wraps 32 bits must not pass.
            if (!packer.IsOk() || count < 0 || size <= 0 ||
                (uint64_t)count * (uint64_t)size > (uint64_t)stream.GetNumberOfUnreadBits() / 8)
            {
                mismatch = true;
                break;
            }
            MonoArray* array = mono_array_new(mono_domain_get(), element, (uintptr_t)count);
            packer.Serialize(reinterpret_cast<uint8_t*>(mono_array_addr_with_size(array, size, 0)),
                             (size_t)count * (size_t)size);
            slots[i] = array;
            break;
        }
        default:
            // Without a decoding for this type there is no telling how many bits it takes, so the
            // parameters after it can't be read either.
            mismatch = true;
            break;
        }
    }
    // Read errors collect in the packer during the loop and are tested once here, before the
    // script could run with partly read values.
    if (!packer.IsOk() || mismatch)
    {
        LogViewError(FormatString("Failed to invoke arriving RPC method because the parameters didn't match the "
                                  "function declaration. '%s' of '%s'.",
                                  MethodName(method), MethodClassName(method)),
                     view);
        return false;
    }
    if (!IsCurrentThreadAttachedToScripting())
    {
        ErrorString("Thread is not attached to scripting runtime");
        return false;
    }
    // An exception thrown by the script is handed back through this pointer and doesn't unwind
    // through native code. The false returned for it also keeps InvokeRPCOnScripts from going on
    // to the next script.
    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method->method, script.GetInstance(), slots.data(), &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, script.GetInstanceID());
        return false;
    }
    // A void method gives null here. Any other result is offered as a possible coroutine, so an
    // RPC method can be written as one.
    if (returned != nullptr)
        script.TryCreateAndRunCoroutine(method, returned);
    return true;
}

bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, NetKit::BitStream& stream,
                        const NetKit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                        NetworkView* view)
{
    // Marks the first argument, which is where the caller must have left the read position.
    const size_t start = stream.GetReadOffset();
    bool found = false;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID_MonoBehaviour)
            continue;
        ScriptMethod* method = nullptr;
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        const int result = FindRPCMethod(name, component, view, method);
        if (result == 0)
            continue;
        // This ends the walk but undoes nothing: scripts that came earlier in the component order
        // have already run the call.
        if (result < 0)
            return false;
        found = true;
        // Without this rewind a second script with the method would start decoding where the first
        // one stopped.
        stream.SetReadOffset(start);
        if (!InvokeRPCMethod(static_cast<MonoBehaviour&>(*component), method, stream, sender, viewID, timestamp, view))
            return false;
    }
    if (!found)
    {
        LogViewError(FormatString("RPC call failed because the function '%s' does not exist in any script attached "
                                  "to'%s'",
                                  name, gameObject.GetName()),
                     view);
        return false;
    }
    return true;
}

namespace
{
// Sends the low three bits, highest first: mode 6 goes out as 1, 1, 0. Anything above 7 loses its
// upper bits.
void WriteMode(NetKit::BitStream& stream, int32_t mode)
{
    stream.WriteBit(((mode >> 2) & 1) != 0);
    stream.WriteBit(((mode >> 1) & 1) != 0);
    stream.WriteBit((mode & 1) != 0);
}

// Rebuilds the value by shifting: the bits 1, 1, 0 give 1, then 3, then 6. When it returns false,
// mode may hold a partial value.
bool ReadMode(NetKit::BitStream& stream, int32_t& mode)
{
    mode = 0;
    for (int i = 0; i < 3; ++i)
    {
        bool bit = false;
        if (!stream.ReadBit(bit))
            return false;
        mode = (mode << 1) | (bit ? 1 : 0);
    }
    return true;
}

// Steps every send shares: a connection, and the view's group enabled for sending.
bool MaySend(NetworkManager& manager, const NetworkView& view, const char* name)
{
    if (!manager.IsServer() && !manager.IsClient())
    {
        manager.ErrorLevel("Can't send RPC function since no connection was started.");
        return false;
    }
    // A disabled group is a setting and not a failure, so the call is dropped with an info message
    // where the missing connection above is an error.
    if (!manager.GetSendingGroupEnabled(view.GetGroup()))
    {
        manager.InfoLevel("RPC %s is ignored since the group of its network view is disabled.", name);
        return false;
    }
    return true;
}

// Reads the view ID, three mode bits, for a player call also a relay bit and, if that is set, a
// 32-bit target, and then the arguments. BeginRPC and SendRPCToPlayer write these fields in the
// same order, so a change here needs one there.
void ReceiveViewRPC(const NetKit::RPCParameters& parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    const char* name = parameters.functionName;
    // A message of 13 bits occupies (13 + 7) / 8 = 2 bytes. Setting the write position to 13 keeps
    // the 3 padding bits from counting as unread data.
    NetKit::BitStream stream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8);
    stream.SetWriteBits(parameters.numberOfBitsOfData);
    NetworkViewID viewID;
    int32_t mode = 0;
    if (!viewID.Read(stream) || !ReadMode(stream, mode))
    {
        manager->ReportDrop("truncated remote procedure call", parameters.sender);
        return;
    }
    manager->FullLevel("Received RPC '%s'- mode %d - sender %s", name, mode & 3, parameters.sender.ToString().c_str());
    // The low two bits choose the target. The third is carried along and plays no part in this
    // test.
    if ((mode & 3) == kRPCPlayer)
    {
        bool relay = false;
        if (!stream.ReadBit(relay))
        {
            manager->ReportDrop("truncated remote procedure call", parameters.sender);
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            // Only a server goes on to read the target; on any other peer the request is dropped,
            // as it is when the target is cut off.
            if (!manager->IsServer() || !stream.Read(target))
            {
                manager->ReportDrop("relay request to a peer that is not a server", parameters.sender);
                return;
            }
            manager->FullLevel("Relaying RPC '%s' to player %d", name, target);
            NetKit::BitStream relayed;
            viewID.Write(relayed);
            WriteMode(relayed, mode);
            // The relay bit is now clear and the target left out, so the recipient runs the call
            // itself and doesn't try to forward it again.
            relayed.WriteBit(false);
            // The arguments can start in the middle of a byte, so they are copied bit by bit
            // without being decoded. This happens before the view lookup, so a server can relay a
            // call for a view it doesn't have.
            while (stream.GetNumberOfUnreadBits() > 0)
            {
                bool bit = false;
                stream.ReadBit(bit);
                relayed.WriteBit(bit);
            }
            manager->RelayRPCToPlayer(name, relayed, target);
            return;
        }
    }
    NetworkView* view = manager->FindView(viewID);
    if (view == nullptr)
    {
        manager->ErrorLevel("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                            viewID.ToString().c_str());
        return;
    }
    // Tested for this sender and the view's group before the call is passed to RelayRPC or run
    // here, so a disabled group stops both.
    if (!manager->IsReceivingEnabled(parameters.sender, view->GetGroup()))
    {
        manager->InfoLevel("RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // RelayRPC receives the stream rewound to its first bit, header included. The position of the
    // arguments is saved first and restored afterwards, or the scripts would decode the header as
    // their arguments.
    const size_t arguments = stream.GetReadOffset();
    stream.ResetReadPointer();
    manager->RelayRPC(name, mode, viewID, view->GetGroup(), stream, parameters.sender, parameters.remoteTimestamp);
    stream.SetReadOffset(arguments);
    // A view without a game object has still passed the call on by now; it just runs nothing here.
    if (GameObject* gameObject = view->GetGameObjectPtr())
        InvokeRPCOnScripts(*gameObject, name, stream, parameters.sender, view->GetViewID(), parameters.remoteTimestamp,
                           view);
}
} // namespace

// Writes the header that both kinds of send share. The stream should be empty on entry, since the
// receiver expects the view ID at the first bit. Null means the call must not be sent.
GameObject* NetworkView::BeginRPC(const char* name, int32_t mode, NetKit::BitStream& stream)
{
    if (!MaySend(GetNetworkManager(), *this, name))
        return nullptr;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    m_ViewID.Write(stream);
    WriteMode(stream, mode);
    return gameObject;
}

void NetworkView::SendRPC(const char* name, int32_t mode, MonoArray* arguments)
{
    NetworkManager& manager = GetNetworkManager();
    NetKit::BitStream stream;
    GameObject* gameObject = BeginRPC(name, mode, stream);
    if (gameObject == nullptr)
        return;
    // So far the stream holds only the header, so its length is also the read offset of the first
    // argument.
    const size_t start = stream.GetNumberOfBitsUsed();
    if (!PackRPC(*gameObject, name, stream, arguments, this))
        return;
    // The sender runs its own call by decoding the bits it just packed, so its scripts go through
    // the same path as remote ones. The result is ignored: a script that fails here doesn't keep
    // the message from going out.
    if ((mode & 3) == kRPCAll)
    {
        stream.SetReadOffset(start);
        InvokeRPCOnScripts(*gameObject, name, stream, manager.GetLocalInternalAddress(), m_ViewID, NetKit::GetTimeMS(),
                           this);
    }
    manager.SendRPC(name, mode, stream, m_ViewID, m_Group);
}

void NetworkView::SendRPCToPlayer(const char* name, int32_t player, MonoArray* arguments)
{
    NetworkManager& manager = GetNetworkManager();
    NetKit::BitStream stream;
    GameObject* gameObject = BeginRPC(name, kRPCPlayer, stream);
    if (gameObject == nullptr)
        return;
    // A player in the manager's table is addressed directly. A client that doesn't know the target
    // sends to player 0 instead and asks it to forward the call, which ReceiveViewRPC does only on
    // a server.
    const ConnectedPlayer* row = manager.GetPlayer(player);
    ConnectedPlayer destination;
    if (row != nullptr)
    {
        stream.WriteBit(false);
        // The row is copied, so the send at the end doesn't depend on the manager's table staying
        // as it is while the arguments are packed.
        destination = *row;
    }
    else if (manager.IsClient() && manager.GetPlayer(0) != nullptr)
    {
        // Relay bit and target must stand between the mode and the arguments, where ReceiveViewRPC
        // looks for them. For player 5 that is a set bit followed by the 32-bit value 5.
        stream.WriteBit(true);
        stream.Write(player);
        destination = *manager.GetPlayer(0);
    }
    else
    {
        LogViewError("Can't send RPC function because the target is not connected to the server.", this);
        return;
    }
    if (!PackRPC(*gameObject, name, stream, arguments, this))
        return;
    manager.SendRPCToPlayer(name, destination, stream, m_Group);
}
