/*
 * Runs the native scripting helpers against the live runtime and compares their answers with what
 * the runtime's own functions or C# test methods report for the same object. Objects, strings and
 * arrays are made natively, handed to static methods of KavraTests.Data through CallData, and the
 * boxed results are turned back into native values. The caches, the common classes and the current
 * directory outlive a single test, so a test that changes one puts it back before it ends. Text
 * that a helper is expected to log is collected by a LogCapture, whose entries are then counted
 * and compared. Lifetime checks keep object pointers off the test's stack, because the collector
 * treats anything there that looks like a pointer as a reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/mono-gc.h>

#include "Mono/ScriptTestEnvironment.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Support/LogCapture.h"

namespace
{
// Calls a static test method with raw argument pointers; fails the test when it throws.
MonoObject* CallData(const char* methodName, void** arguments, int parameterCount = -1)
{
    // A count of -1 accepts a method of that name with any number of parameters; pass the real
    // count when a test method gets overloads.
    MonoMethod* method = GetScriptTestMethod("KavraTests", "Data", methodName, parameterCount);
    MonoObject* exception = nullptr;
    // With an exception slot the runtime stores a managed exception there instead of letting it
    // unwind through this native frame.
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one. The caller therefore goes on with whatever result came back.
    EXPECT_EQ(nullptr, exception) << methodName;
    return result;
}

std::string CallDataString(const char* methodName, void** arguments)
{
    // The cast is unchecked, so use this only for test methods that return a string. A null result
    // reads as empty text.
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallData(methodName, arguments)));
}

int32_t UnboxInt(MonoObject* boxed)
{
    // Unboxing needs a real object, so null is turned into -1. No caller in these tests expects
    // -1, which makes a lost result show up as a mismatch.
    return boxed != nullptr ? *static_cast<int32_t*>(mono_object_unbox(boxed)) : -1;
}

void CollectEverything()
{
    // Collecting the highest generation covers the whole heap; a younger generation could leave a
    // dead but promoted object in place.
    mono_gc_collect(mono_gc_max_generation());
}

// The collector scans stacks conservatively: a weak handle's target read in the test's own frame
// would stay there (unoptimised code keeps every value it fetched) and keep the object alive.
// Read here, in a frame that has returned before the collection...
__attribute__((noinline)) bool WeakHandleHasTarget(uint32_t handle)
{
    // Only the bool leaves this frame. Returning the pointer, or letting the call be inlined,
    // would put it back into the frame that has to stay free of it.
    return ScriptingGCHandleGetTarget(handle) != nullptr;
}

// ...and cleared, so no stale copy of the pointer is left below the caller's frame.
__attribute__((noinline)) void ClearStackBelowCaller()
{
    // The stack grows downwards, so these 16 KB overlay the area that earlier, already returned
    // calls used. Volatile keeps the compiler from dropping writes that nobody reads.
    volatile char scratch[16384];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Layouts and wrapper fields

TEST(ScriptingUtility, DataLayoutsMatchTheRuntime)
{
    EXPECT_TRUE(VerifyScriptingDataLayout());
    MonoClass* wrapperClass = mono_class_from_name(GetScriptTestEngineImage(), "KavraEngine", "Object");
    ASSERT_NE(nullptr, wrapperClass);
    // The expected offsets are asked from the runtime by field name, so a field added or moved in
    // the C# class fails here before native code reads the wrong bytes.
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(wrapperClass, "m_InstanceID")),
              gManagedWrapperLayout.instanceIDOffset);
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(wrapperClass, "m_CachedPtr")),
              gManagedWrapperLayout.cachedPtrOffset);
    // The cached pointer is a whole pointer, after the header and the 32-bit instance ID.
    EXPECT_EQ(sizeof(MonoObject), gManagedWrapperLayout.instanceIDOffset);
    // On a 64-bit build the header takes 16 bytes, the ID sits at 16 to 19, and alignment pads to
    // 24 for the pointer. That is why a whole pointer size is added and not the 4 bytes of the ID.
    EXPECT_EQ(sizeof(MonoObject) + sizeof(void*), gManagedWrapperLayout.cachedPtrOffset);
}

TEST(ScriptingUtility, WrapperFieldsAreTheManagedFields)
{
    MonoClass* wrapperClass = mono_class_from_name(GetScriptTestEngineImage(), "KavraEngine", "Object");
    // Allocation alone runs no constructor, so both fields are still zero when they are read for
    // the first time.
    MonoObject* wrapper = CreateScriptingObjectOfClass(wrapperClass);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(0, GetInstanceIDFromManagedWrapper(wrapper));
    EXPECT_EQ(nullptr, GetCachedPtrFromManagedWrapper(wrapper));

    // A negative ID shows that the sign survives the trip through the field.
    SetInstanceIDOnManagedWrapper(wrapper, -123456);
    // A pointer with high bits set: the field holds all 64 bits.
    Object* native = reinterpret_cast<Object*>(uintptr_t(0x7ABC12345678F0ull));
    // The address is made up and is only stored and compared; nothing may dereference it.
    SetCachedPtrOnManagedWrapper(wrapper, native);
    EXPECT_EQ(-123456, GetInstanceIDFromManagedWrapper(wrapper));
    EXPECT_EQ(native, GetCachedPtrFromManagedWrapper(wrapper));

    // Managed code sees the same values.
    void* arguments[] = {wrapper};
    // A reference argument is passed as the object pointer itself, not as the address of a
    // variable holding it.
    EXPECT_EQ(-123456, UnboxInt(CallData("InstanceIDOf", arguments)));
    void* stored = nullptr;
    mono_field_get_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_CachedPtr"), &stored);
    EXPECT_EQ(static_cast<void*>(native), stored);

    // A null wrapper reads as ID 0 and a null pointer, the same answer as a wrapper whose fields
    // were never set.
    EXPECT_EQ(0, GetInstanceIDFromManagedWrapper(nullptr));
    EXPECT_EQ(nullptr, GetCachedPtrFromManagedWrapper(nullptr));
    EXPECT_EQ(nullptr, ScriptingNullObject());
}

// ---------------------------------------------------------------------------------------------
// Strings

TEST(ScriptingUtility, StringsRoundTripThroughTheRuntime)
{
    struct Case
    {
        const char* what;
        std::string utf8;
        // Length in UTF-16 units, which is neither bytes nor characters: an accented letter is two
        // bytes but one unit, while the emoji is four bytes and two units, so with its two
        // neighbours it gives 4.
        int32_t units;
    };
    // The long cases sit on both sides of 256 units, where ScriptingStringToUTF8 changes its
    // behaviour for embedded NULs; plain text must come out the same on either side. 255 letters
    // and an accent make 256 units but 257 bytes, which would expose a limit measured in bytes.
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "Hello, world", 12},
        {"Latin", "h\xc3\xa9llo w\xc3\xb6rld", 11},
        {"CJK", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 3},
        {"surrogate pair", "a\xf0\x9f\x98\x80z", 4},
        {"256 ASCII units", std::string(256, 'k'), 256},
        {"257 ASCII units", std::string(257, 'k'), 257},
        {"255 ASCII units and one accent", std::string(255, 'k') + "\xc3\xa9", 256},
    };
    for (const Case& c : cases)
    {
        MonoString* string = CreateScriptingString(c.utf8.c_str());
        ASSERT_NE(nullptr, string) << c.what;
        // The helper's length is checked against the fixed number and then against the runtime's
        // own function, so the two cannot be wrong together unnoticed.
        EXPECT_EQ(c.units, GetScriptingStringLength(string)) << c.what;
        EXPECT_EQ(c.units, mono_string_length(string)) << c.what;
        EXPECT_EQ(c.utf8, ScriptingStringToUTF8(string)) << c.what;
        EXPECT_EQ(c.utf8, ScriptingStringToStdString(string)) << c.what;
        EXPECT_EQ(c.utf8, ScriptingStringRefToStdString(string)) << c.what;
        // Managed code agrees on the text.
        void* arguments[] = {string};
        EXPECT_EQ(c.utf8, CallDataString("Echo", arguments)) << c.what;
        EXPECT_EQ(c.units, UnboxInt(CallData("Length", arguments))) << c.what;

        MonoString* fromStd = CreateScriptingStringFromStdString(c.utf8);
        EXPECT_EQ(c.utf8, ScriptingStringToUTF8(fromStd)) << c.what;
        // This takes a byte count, not a unit count: the three CJK characters need 9 here although
        // the managed length is 3.
        MonoString* fromBytes = CreateScriptingStringFromBytes(c.utf8.data(), (int32_t)c.utf8.size());
        EXPECT_EQ(c.utf8, ScriptingStringToUTF8(fromBytes)) << c.what;
    }
}

TEST(ScriptingUtility, EmbeddedNulIsKeptByTheDirectCopyOnlyAndCutForArguments)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string toUTF8;  // ScriptingStringToUTF8
        std::string argument; // ScriptingStringRefToStdString
    };
    // 200 + 1 + 55 gives 256 units, the longest text for which the NUL is kept below; one more
    // letter takes it over.
    const std::string longWithNul = std::string(200, 'a') + std::string(1, '\0') + std::string(55, 'b');
    // ScriptingStringToUTF8 keeps what follows a NUL only if the text is pure ASCII and at most
    // 256 units long; with 257 units, or with an accent, it stops at the NUL.
    // ScriptingStringRefToStdString stops there in every case listed. The explicit lengths are
    // needed because a std::string built from a bare literal would itself end at the NUL.
    const Case cases[] = {
        {"short ASCII", std::string("ab\0cd", 5), std::string("ab\0cd", 5), "ab"},
        {"256 units with NUL", longWithNul, longWithNul, std::string(200, 'a')},
        {"257 units with NUL", longWithNul + "c", std::string(200, 'a'), std::string(200, 'a')},
        {"non-ASCII with NUL", std::string("\xc3\xa9\0x", 4), "\xc3\xa9", "\xc3\xa9"},
    };
    for (const Case& c : cases)
    {
        // The variant with a count is used because a plain C string has no way to carry bytes
        // beyond a NUL.
        MonoString* string = CreateScriptingStringFromBytes(c.bytes.data(), (int32_t)c.bytes.size());
        EXPECT_EQ(c.toUTF8, ScriptingStringToUTF8(string)) << c.what;
        EXPECT_EQ(c.argument, ScriptingStringRefToStdString(string)) << c.what;
    }
    // A std::string with a NUL becomes the managed text before it.
    EXPECT_EQ(2, GetScriptingStringLength(CreateScriptingStringFromStdString(std::string("ab\0cd", 5))));
}

TEST(ScriptingUtility, TextTheRuntimeCannotConvertIsEmpty)
{
    // A lone high surrogate, and a lone low surrogate after ASCII: no UTF-8 form exists.
    const uint16_t loneHigh[] = {0xD800, 'a', 0};
    // The final 0 is the terminator that tells the creation call where to stop, which leaves two
    // units in each array.
    const uint16_t loneLow[] = {'x', 0xDC00, 0};
    for (const uint16_t* units : {loneHigh, loneLow})
    {
        MonoString* string = CreateScriptingStringFromUTF16(units);
        ASSERT_NE(nullptr, string);
        // The managed string itself is intact with both units; only the conversion fails, and it
        // gives up the whole text rather than the 'a' or 'x' it could have kept.
        EXPECT_EQ(2, GetScriptingStringLength(string));
        EXPECT_EQ("", ScriptingStringToUTF8(string));
        EXPECT_EQ("", ScriptingStringRefToStdString(string));
    }

    // Creation never gives null: null text, bytes that are not UTF-8, nothing at all.
    for (MonoString* string : {CreateScriptingString(nullptr), CreateScriptingString("\xff\xfe"),
                               CreateScriptingStringFromBytes("\xc3", 1), CreateScriptingStringFromBytes(nullptr, 4),
                               CreateScriptingStringFromUTF16(nullptr)})
    {
        // These must be real, empty strings. The single byte opens a two-byte sequence that never
        // finishes, and the null pointer comes with a count of 4, so a positive count alone does
        // not mean that there is data to read.
        ASSERT_NE(nullptr, string);
        EXPECT_EQ(0, GetScriptingStringLength(string));
    }
    EXPECT_EQ("", ScriptingStringToUTF8(nullptr));
    EXPECT_EQ(0, GetScriptingStringLength(nullptr));
}

TEST(ScriptingUtility, UTF16CreationKeepsTheUnits)
{
    // The last two units are a surrogate pair: 0x3D << 10 plus 0x200 plus 0x10000 gives U+1F600,
    // which takes the four bytes f0 9f 98 80 in UTF-8. The managed side must still see two
    // separate units.
    const uint16_t units[] = {'A', 0xE9, 0xD83D, 0xDE00, 0};
    MonoString* string = CreateScriptingStringFromUTF16(units);
    void* arguments[] = {string};
    EXPECT_EQ("0041 00e9 d83d de00", CallDataString("Units", arguments));
    EXPECT_EQ("A\xc3\xa9\xf0\x9f\x98\x80", ScriptingStringToUTF8(string));
}

TEST(ScriptingUtility, AsciiUnitTests)
{
    // 0 and 127 are the two ends of the ASCII range and both count as ASCII; 128 in the other
    // array is the first value that does not.
    const uint16_t ascii[] = {'a', 'b', 0, 127};
    const uint16_t mixed[] = {'a', 'b', 128, 'c'};
    EXPECT_TRUE(IsAsciiUTF16(ascii, 4));
    EXPECT_FALSE(IsAsciiUTF16(mixed, 4));
    // Only the given number of units is examined, so the 128 at index 2 does not matter here.
    EXPECT_TRUE(IsAsciiUTF16(mixed, 2));
    // The filler makes untouched positions visible. A failed copy is not undone: the units before
    // the bad one are already written, so a caller must not use the buffer after a false result.
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(CopyAsciiUTF16ToChars(out, mixed, 4));
    EXPECT_EQ('a', out[0]);
    EXPECT_EQ('b', out[1]);
    EXPECT_EQ('x', out[2]); // nothing written from the first unit of 128 on
    EXPECT_TRUE(CopyAsciiUTF16ToChars(out, ascii, 4));
    // Compared as raw memory, because a string comparison would stop at the copied NUL and miss
    // the last byte.
    EXPECT_EQ(0, memcmp(out, "ab\0\x7f", 4));
}

// ---------------------------------------------------------------------------------------------
// Arrays

TEST(ScriptingUtility, ArraysOfValuesAndObjects)
{
    MonoArray* numbers = CreateScriptingArray(mono_get_int32_class(), 5);
    ASSERT_NE(nullptr, numbers);
    EXPECT_EQ(5, GetScriptingArrayLength(numbers));
    // The address helper works on untyped storage and needs the element size to step correctly.
    // The values 10 to 50 add up to 150, and index 3 holds 40.
    for (int32_t i = 0; i < 5; ++i)
        *static_cast<int32_t*>(GetScriptingArrayElementAddress(numbers, i, sizeof(int32_t))) = (i + 1) * 10;
    void* sumArguments[] = {numbers};
    EXPECT_EQ(150, UnboxInt(CallData("Sum", sumArguments)));
    EXPECT_EQ(40, GetScriptingArrayElements<int32_t>(numbers)[3]);

    MonoArray* texts = CreateScriptingArray(mono_get_string_class(), 3);
    const char* words[] = {"alpha", "\xc3\xa9t\xc3\xa9", "gamma"};
    // References are stored through the setter, while the integers above could be written straight
    // into the array's memory.
    for (int32_t i = 0; i < 3; ++i)
        SetScriptingArrayElement(texts, i, reinterpret_cast<MonoObject*>(CreateScriptingString(words[i])));
    CollectEverything(); // the stored references survive a collection (the array holds them)
    void* joinArguments[] = {texts};
    EXPECT_EQ("alpha,\xc3\xa9t\xc3\xa9,gamma", CallDataString("Join", joinArguments));
    EXPECT_EQ("gamma", ScriptingStringToUTF8(reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(texts, 2))));

    // Arrays made by managed code.
    MonoArray* doubles = reinterpret_cast<MonoArray*>(CallData("Doubles", nullptr));
    ASSERT_EQ(3, GetScriptingArrayLengthSafe(doubles));
    EXPECT_EQ(2.5, *static_cast<double*>(GetScriptingArrayElementAddress(doubles, 1, sizeof(double))));
    EXPECT_EQ(-4.25, GetScriptingArrayElements<double>(doubles)[2]);
    MonoArray* strings = reinterpret_cast<MonoArray*>(CallData("Strings", nullptr));
    ASSERT_EQ(3, GetScriptingArrayLengthOrZero(strings));
    // The C# array has a null in the middle, and an element that is null must read as null instead
    // of failing.
    EXPECT_EQ(nullptr, GetScriptingArrayObjectElementAlt(strings, 1));
    // This returns the address of the slot, so it takes one more dereference than the getters that
    // return the element.
    EXPECT_EQ("two", ScriptingStringToUTF8(reinterpret_cast<MonoString*>(*GetScriptingArrayElementPtr(strings, 2))));

    // The two tolerant variants answer 0 for a null array, so a loop over a missing array simply
    // does nothing. The cast gives the null a concrete pointer type.
    EXPECT_EQ(0, GetScriptingArrayLengthSafe(static_cast<MonoArray*>(nullptr)));
    EXPECT_EQ(0, GetScriptingArrayLengthOrZero(nullptr));
}

TEST(ScriptingUtility, ArrayCountsAndRangesAreChecked)
{
    MonoArray* array = CreateScriptingArray(mono_get_byte_class(), 4);
    struct Case
    {
        int32_t first, count;
        bool valid;
    };
    // For an array of 4, an empty range is valid even at index 4, one past the last element. The
    // INT32_MAX rows guard against overflow: 2 + 2147483647 does not fit in 32 bits, and a wrapped
    // negative end would pass a simple comparison with the length.
    const Case ranges[] = {{0, 4, true}, {4, 0, true}, {1, 3, true}, {1, 4, false}, {-1, 1, false},
                           {0, -1, false}, {2, INT32_MAX, false}, {INT32_MAX, 1, false}};
    for (const Case& c : ranges)
        EXPECT_EQ(c.valid, IsScriptingArrayRangeValid(array, c.first, c.count)) << c.first << " " << c.count;
    // Without an array even the empty range is invalid, so a true answer also tells the caller
    // that the array exists.
    EXPECT_FALSE(IsScriptingArrayRangeValid(nullptr, 0, 0));
    EXPECT_TRUE(IsScriptingArrayIndexValid(array, 3));
    EXPECT_FALSE(IsScriptingArrayIndexValid(array, 4));
    EXPECT_FALSE(IsScriptingArrayIndexValid(array, -1));
    EXPECT_FALSE(IsScriptingArrayIndexValid(nullptr, 0));

    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(nullptr, CreateScriptingArray(mono_get_byte_class(), -1));
    EXPECT_EQ(nullptr, CreateScriptingArray2D(2, -3, mono_get_int32_class()));
    EXPECT_EQ(nullptr, CreateScriptingArray3D(-1, 2, 2, mono_get_int32_class()));
    EXPECT_EQ(nullptr, CreateScriptingArray(nullptr, 2));
    // Four refusals, three for a negative length and one for a missing class, give four errors in
    // total. None of them reaches the caller as an exception.
    EXPECT_EQ(4, log.Count(LogType::Error));
}

TEST(ScriptingUtility, MultiDimensionalArrays)
{
    // The multi-dimensional creators take the lengths first and the class last, the reverse of
    // CreateScriptingArray.
    MonoArray* flat = CreateScriptingArray2D(2, 3, mono_get_int32_class());
    ASSERT_NE(nullptr, flat);
    void* arguments2[] = {flat};
    // Shape reports the element type, the rank and then the length of each dimension, which proves
    // a true 2 by 3 array rather than a flat one of 6.
    EXPECT_EQ("Int32 2 2 3", CallDataString("Shape", arguments2));
    // The plain length counts the elements over all dimensions, here 2 * 3.
    EXPECT_EQ(6, GetScriptingArrayLength(flat));

    MonoArray* cube = CreateScriptingArray3D(4, 1, 2, mono_get_double_class());
    ASSERT_NE(nullptr, cube);
    void* arguments3[] = {cube};
    EXPECT_EQ("Double 3 4 1 2", CallDataString("Shape", arguments3));

    // A zero length is legal and keeps its rank and its other dimension; only negative lengths are
    // refused.
    MonoArray* empty = CreateScriptingArray2D(0, 5, mono_get_string_class());
    void* argumentsEmpty[] = {empty};
    EXPECT_EQ("String 2 0 5", CallDataString("Shape", argumentsEmpty));
}

// ---------------------------------------------------------------------------------------------
// Classes and types

TEST(ScriptingUtility, ClassQueries)
{
    MonoClass* base = GetScriptTestClass("KavraTests", "MarkedBase");
    MonoClass* derived = GetScriptTestClass("KavraTests", "MarkedDerived");
    MonoClass* marker = GetScriptTestClass("KavraTests", "IMarker");
    MonoClass* unrelated = GetScriptTestClass("KavraTests", "Unrelated");
    MonoClass* longEnum = GetScriptTestClass("KavraTests", "LongEnum");

    EXPECT_STREQ("MarkedDerived", GetScriptingClassName(derived));
    EXPECT_STREQ("KavraTests", GetScriptingClassNamespace(derived));
    EXPECT_EQ(base, GetScriptingClassParent(derived));
    EXPECT_TRUE(IsScriptingClassEnum(longEnum));
    EXPECT_FALSE(IsScriptingClassEnum(base));

    EXPECT_TRUE(ScriptingClassIsSubclassOf(derived, base));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(derived, marker)); // interfaces count
    // A class counts as a subclass of itself, so callers that need a strictly derived class have
    // to compare the two as well.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(base, base));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(base, derived));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(unrelated, base));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(nullptr, base));

    MonoObject* instance = CreateScriptingObjectOfClass(derived);
    EXPECT_EQ(derived, GetScriptingObjectClass(instance));
    EXPECT_EQ(nullptr, GetScriptingObjectClass(static_cast<MonoObject*>(nullptr)));
    // Goes from class to type and back, which must end at the very same class pointer.
    EXPECT_EQ(derived, ScriptingTypeGetClass(mono_class_get_type(derived)));

    // Type objects and back, directly and through the class cache.
    MonoReflectionType* typeObject = GetScriptingTypeObject(derived);
    ASSERT_NE(nullptr, typeObject);
    // The cache is optional: without one the answer must be the same.
    EXPECT_EQ(derived, ScriptingClassFromTypeObject(typeObject, nullptr));
    EXPECT_EQ(derived, ScriptingClassFromTypeObject(typeObject, &GetScriptTestClassCache()));
    EXPECT_EQ(derived, ScriptingClassFromType(reinterpret_cast<MonoObject*>(typeObject), &GetScriptTestClassCache()));
    EXPECT_EQ(nullptr, ScriptingClassFromTypeObject(nullptr, &GetScriptTestClassCache()));
    EXPECT_EQ(nullptr, GetScriptingTypeObject(nullptr));
}

TEST(ScriptingUtility, ListFieldsEnumMessagesAndBoxedBooleans)
{
    MonoClass* holder = GetScriptTestClass("KavraTests", "Holder");
    MonoType* listType = mono_field_get_type(mono_class_get_field_from_name(holder, "numbers"));
    MonoType* arrayType = mono_field_get_type(mono_class_get_field_from_name(holder, "array"));
    MonoType* enumType = mono_field_get_type(mono_class_get_field_from_name(holder, "m_Value"));

    MonoClassField* listField = GetListClassField(mono_type_get_type(listType), listType);
    ASSERT_NE(nullptr, listField);
    // The second field List`1 declares, in the runtime's order.
    MonoClass* listClass = mono_class_from_mono_type(listType);
    // The iterator carries the position between calls. The first call only steps past the first
    // field, so the second one returns the field that is expected.
    void* iterator = nullptr;
    mono_class_get_fields(listClass, &iterator);
    EXPECT_EQ(mono_class_get_fields(listClass, &iterator), listField);
    EXPECT_EQ(nullptr, GetListClassField(mono_type_get_type(arrayType), arrayType));
    // The type kind passed in has to agree as well: a real list type announced as MONO_TYPE_CLASS
    // is turned down.
    EXPECT_EQ(nullptr, GetListClassField(MONO_TYPE_CLASS, listType));

    // The enum is named with its namespace, but the class holding the field without one.
    EXPECT_EQ("Unsupported enum type 'KavraTests.LongEnum' used for field 'm_Value' in class 'Holder'",
              FormatUnsupportedEnumTypeMessage(enumType, mono_class_get_type(holder), "m_Value"));

    EXPECT_TRUE(IsBoxedTrue(CallData("BoxedTrue", nullptr)));
    EXPECT_FALSE(IsBoxedTrue(CallData("BoxedFalse", nullptr)));
    EXPECT_FALSE(IsBoxedTrue(CallData("BoxedOne", nullptr))); // an int 1 is not a Boolean
    EXPECT_FALSE(IsBoxedTrue(nullptr));
}

TEST(ScriptingUtility, MethodQueries)
{
    ScriptMethodCache& cache = GetScriptTestMethodCache();
    MonoClass* derived = GetScriptTestClass("KavraTests", "CacheDerived");
    MonoClass* base = GetScriptTestClass("KavraTests", "CacheBase");
    ScriptMethod* marked = cache.FindMethod(derived, "Marked", 0);
    ScriptMethod* describe = cache.FindMethod(derived, "Describe", 0);
    // Looked up on the base on purpose, so that finding the override further down has something to
    // resolve.
    ScriptMethod* virt = cache.FindMethod(base, "Virt", 0);
    ASSERT_NE(nullptr, marked);
    ASSERT_NE(nullptr, describe);
    ASSERT_NE(nullptr, virt);

    EXPECT_STREQ("Marked", GetScriptingMethodName(marked));
    EXPECT_EQ(2, GetScriptingMethodParameterCount(marked));
    EXPECT_TRUE(ScriptingMethodIsInstance(marked));
    EXPECT_FALSE(ScriptingMethodIsInstance(describe));
    // The parameter class can be resolved through a class cache or, as in the next check, without
    // one.
    EXPECT_EQ(mono_get_string_class(), GetScriptingMethodFirstParameterClass(marked, &GetScriptTestClassCache()));
    EXPECT_EQ(base, GetScriptingMethodFirstParameterClass(describe, nullptr));
    EXPECT_EQ(nullptr, GetScriptingMethodFirstParameterClass(virt, nullptr));
    EXPECT_EQ(mono_get_string_class(), GetScriptingMethodReturnClass(describe));
    EXPECT_EQ(mono_get_int32_class(), GetScriptingMethodReturnClass(virt));

    MonoClass* markerAttribute = GetScriptTestClass("KavraTests", "MarkerAttribute");
    EXPECT_TRUE(ScriptingMethodHasAttribute(marked, markerAttribute));
    EXPECT_FALSE(ScriptingMethodHasAttribute(describe, markerAttribute));

    // The override the object's class runs.
    MonoObject* instance = CreateScriptingObjectOfClass(derived);
    // Starting from the base's method, the lookup follows the class of the object and not the
    // class the method was found on.
    ScriptMethod* actual = FindVirtualScriptingMethod(instance, virt, cache);
    ASSERT_NE(nullptr, actual);
    EXPECT_EQ(derived, mono_method_get_class(actual->method));
    // Comparing pointers is enough, since the cache hands out the same ScriptMethod for the same
    // runtime method.
    EXPECT_EQ(actual, cache.FindMethod(derived, "Virt", kScriptMethodThisClassOnly));

    // The class's own methods in declaration order.
    std::vector<ScriptMethod*> methods;
    CollectScriptingMethods(derived, cache, methods);
    std::vector<std::string> names;
    for (ScriptMethod* m : methods)
        names.push_back(GetScriptingMethodName(m));
    // Constructors are part of the list, and both overloads of Dual appear, so a name alone does
    // not identify an entry.
    EXPECT_EQ((std::vector<std::string>{".ctor", "Shared", "Dual", "Dual", "Virt", "Marked", "Describe"}), names);
}

// ---------------------------------------------------------------------------------------------
// Objects, constructors and GC handles

TEST(ScriptingUtility, ManagedNullDereferenceBecomesAnException)
{
    // The runtime catches the memory fault itself; the process must let it (sanitizers included).
    MonoMethod* method = GetScriptTestMethod("KavraTests", "Data", "LengthOf", 1);
    // Repeated because handling one fault must leave the process able to handle the next.
    for (int i = 0; i < 3; ++i)
    {
        void* arguments[] = {nullptr};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        // Fatal, since the check below reads the class of the exception.
        ASSERT_NE(nullptr, exception);
        EXPECT_STREQ("NullReferenceException", GetScriptingClassName(GetScriptingObjectClass(exception)));
    }
}

TEST(ScriptingUtility, DefaultConstructors)
{
    // One capture spans the whole test, so the counts below are running totals: 0 after the silent
    // cases, 1 at the end.
    LogCapture log(LogCapture::kQuietConsole);
    MonoClass* constructed = GetScriptTestClass("KavraTests", "Constructed");
    MonoClassField* marker = mono_class_get_field_from_name(constructed, "marker");
    MonoObject* object = CreateScriptingObjectOfClass(constructed);
    int32_t value = -1;
    mono_field_get_value(object, marker, &value);
    EXPECT_EQ(0, value); // no constructor ran yet
    // The slot starts with a junk value to prove that the call clears it on success; callers may
    // pass an uninitialised slot.
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    InvokeDefaultConstructor(object, &exception);
    EXPECT_EQ(nullptr, exception);
    mono_field_get_value(object, marker, &value);
    EXPECT_EQ(7, value);

    // Only constructors with parameters: left unconstructed, without a message.
    MonoClass* withParameters = GetScriptTestClass("KavraTests", "OnlyWithParameters");
    MonoObject* unconstructed = CreateScriptingObjectOfClass(withParameters);
    exception = reinterpret_cast<MonoObject*>(1);
    InvokeDefaultConstructor(unconstructed, &exception);
    EXPECT_EQ(nullptr, exception);
    CallDefaultConstructor(unconstructed);
    CallDefaultConstructor(nullptr);
    EXPECT_EQ(0, log.Count());

    // A throwing constructor: the slot gets the exception; CallDefaultConstructor logs it.
    MonoObject* refusing = CreateScriptingObjectOfClass(GetScriptTestClass("KavraTests", "ThrowingConstructor"));
    InvokeDefaultConstructor(refusing, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("ArgumentException", GetScriptingClassName(GetScriptingObjectClass(exception)));
    CallDefaultConstructor(refusing);
    // Both calls ran the throwing constructor, yet there is a single entry:
    // InvokeDefaultConstructor leaves reporting to its caller.
    ASSERT_EQ(1, log.Count());
    EXPECT_EQ(LogType::Exception, log.Entries()[0].Type());
    EXPECT_NE(std::string::npos, log.Entries()[0].text.find("ArgumentException: constructor refused"));
}

TEST(ScriptingUtility, StrongHandlesKeepObjectsAliveAndWeakOnesLetThemGo)
{
    MonoClass* tracked = GetScriptTestClass("KavraTests", "Tracked");
    MonoClassField* valueField = mono_class_get_field_from_name(tracked, "value");
    uint32_t strong = 0, weak = 0, weakOfStrong = 0;

    // Made on a thread that ends, so no stack of a live thread holds the objects.
    std::thread maker([&] {
        // A new std::thread is unknown to the runtime and has to attach before it allocates
        // managed objects.
        void* token = ScriptingAttachCurrentThread(GetScriptRootDomain());
        // A failed ASSERT in here leaves only the lambda. The handles then stay 0, and the checks
        // after the join stop the test itself.
        ASSERT_NE(nullptr, token);
        MonoObject* kept = CreateScriptingObjectOfClass(tracked);
        CallDefaultConstructor(kept);
        strong = ScriptingGCHandleNew(kept);
        weakOfStrong = ScriptingGCHandleNewWeak(kept);
        // The second object is never named and has nothing but a weak handle, so it is garbage as
        // soon as the thread is gone.
        weak = ScriptingGCHandleNewWeak(CreateScriptingObjectOfClass(tracked));
        ScriptingDetachCurrentThread();
    });
    maker.join();
    ASSERT_NE(0u, strong);
    ASSERT_NE(0u, weak);

    // The scan is conservative, so one collection may still meet a leftover pointer. Up to three
    // rounds are allowed, and the loop stops as soon as the target is gone.
    for (int i = 0; i < 3 && WeakHandleHasTarget(weak); ++i)
    {
        // Must come before the collection: the check in the loop condition has just fetched the
        // pointer in a frame below this one.
        ClearStackBelowCaller();
        CollectEverything();
    }
    EXPECT_FALSE(WeakHandleHasTarget(weak));
    // Fetched only after the collections, so that the strong handle alone, and not a pointer on
    // this stack, kept the object alive.
    MonoObject* kept = ScriptingGCHandleGetTarget(strong);
    ASSERT_NE(nullptr, kept);
    int32_t value = 0;
    mono_field_get_value(kept, valueField, &value);
    EXPECT_EQ(42, value);
    EXPECT_EQ(kept, ScriptingGCHandleGetTarget(weakOfStrong));

    ScriptingGCHandleFree(strong);
    ScriptingGCHandleFree(weak);
    ScriptingGCHandleFree(weakOfStrong);
    // Handle 0 means no handle: null yields it, its target is null, and freeing it is accepted, so
    // callers need no check of their own.
    EXPECT_EQ(0u, ScriptingGCHandleNew(nullptr));
    EXPECT_EQ(nullptr, ScriptingGCHandleGetTarget(0));
    ScriptingGCHandleFree(0);
}

// ---------------------------------------------------------------------------------------------
// Class cache

namespace
{
// Sits behind a class cache and answers from the runtime while counting the questions, so a test
// can tell a remembered answer from a fresh one.
class CountingClassFinder : public ScriptClassFinder
{
public:
    MonoClass* FindClass(const char* nameSpace, const char* name) override
    {
        ++findCalls;
        return mono_class_from_name(GetScriptTestImage(), nameSpace, name);
    }
    MonoClass* ClassForTypeKey(MonoType* key) override
    {
        ++typeCalls;
        return mono_class_from_mono_type(key);
    }
    void OnClassCacheCleared() override { ++clears; }
    int findCalls = 0;
    int typeCalls = 0;
    int clears = 0;
};
} // namespace

TEST(ScriptingUtility, ClassCacheRemembersHitsAndMissesUntilCleared)
{
    // Declared before the cache, which is given its address; locals are destroyed in reverse
    // order, so the finder outlives it.
    CountingClassFinder finder;
    ScriptClassCache cache(&finder);
    MonoClass* tracked = cache.FindClass("KavraTests", "Tracked");
    EXPECT_EQ(GetScriptTestClass("KavraTests", "Tracked"), tracked);
    EXPECT_EQ(tracked, cache.FindClass("KavraTests", "Tracked"));
    EXPECT_EQ(nullptr, cache.FindClass("KavraTests", "Missing"));
    EXPECT_EQ(nullptr, cache.FindClass("KavraTests", "Missing"));
    // Namespace and name are separate parts of the key.
    EXPECT_EQ(nullptr, cache.FindClass("KavraTests.Tracked", ""));
    // Five lookups used three different keys, and only the first use of each reached the finder.
    // The two misses are stored as entries too, which spares a repeated search but hides a class
    // that appears later until the cache is cleared.
    EXPECT_EQ(3, finder.findCalls);
    EXPECT_EQ(3u, cache.GetNameEntryCount());

    MonoType* type = mono_class_get_type(tracked);
    EXPECT_EQ(tracked, cache.GetClassForTypeKey(type));
    EXPECT_EQ(tracked, cache.GetClassForTypeKey(type));
    // Types have a table of their own, filled by the first of the two lookups.
    EXPECT_EQ(1, finder.typeCalls);

    cache.Clear();
    EXPECT_EQ(1, finder.clears);
    EXPECT_EQ(nullptr, cache.FindClass("KavraTests", "Missing"));
    EXPECT_EQ(4, finder.findCalls); // asked again after the clear
}

// ---------------------------------------------------------------------------------------------
// Stack traces and exception logging

TEST(ScriptingUtility, StackFrameParsing)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* currentDirectory;
        // True in the cases whose first frame lies outside the project, even if no project frame
        // follows and the first frame is reported after all. False when the first frame is already
        // the right one or when no frame can be parsed.
        bool result;
        const char* file;
        int32_t line;
    };
    // A relative path, or one below the current directory, counts as a project frame; any other
    // absolute path is library code. Backslashes come back as forward slashes, so Game\Player.cs
    // is reported as Game/Player.cs.
    const Case cases[] = {
        {"library frame, then a project frame", "A:B () (at /opt/lib/X.cs:10)\nC:D () (at Game\\Player.cs:42)\n",
         "/work/project", true, "Game/Player.cs", 42},
        {"first frame under the current directory", "A:B () (at /work/project/Assets/A.cs:7)\nC:D () (at Game/P.cs:42)\n",
         "/work/project", false, "/work/project/Assets/A.cs", 7},
        {"first frame relative", "A:B () (at Assets\\Sub\\A.cs:12)\nC:D () (at Other.cs:3)\n", "/work/project", false,
         "Assets/Sub/A.cs", 12},
        {"library frames only", "A:B () (at /opt/lib/X.cs:10)\nC:D () (at /opt/lib/Y.cs:11)\n", "/work/project", true,
         "/opt/lib/X.cs", 10},
        {"no frame", "A:B ()\nC:D ()\n", "/work/project", false, "", -1},
        {"no colon after the frame start", "A:B () (at nowhere)", "/work/project", false, "", -1},
        {"line digits end at the parenthesis", "X (at a.cs:1234)", "/work/project", false, "a.cs", 1234},
    };
    const std::string previous = GetCurrentDirectory();
    for (const Case& c : cases)
    {
        SetCurrentDirectory(c.currentDirectory);
        // Fresh outputs for each case keep a result of the previous one from passing as the answer
        // when no frame is found.
        std::string file;
        int32_t line = -1;
        EXPECT_EQ(c.result, FindProjectFrameInStackTrace(c.text, line, file)) << c.what;
        EXPECT_EQ(c.file, file) << c.what;
        EXPECT_EQ(c.line, line) << c.what;
    }
    // The loop uses only non-fatal checks, so this line is reached even after a mismatch and later
    // tests get their directory back.
    SetCurrentDirectory(previous);

    // Frame by frame: the position moves to each frame's colon.
    const std::string trace = "f (at a.cs:1)\ng (at b\\c.cs:22)\n";
    size_t position = 0;
    std::string file;
    int32_t line = 0;
    ASSERT_TRUE(ParseNextStackFrame(trace, position, line, file));
    EXPECT_EQ("a.cs", file);
    EXPECT_EQ(1, line);
    // The first colon is at index 10. Leaving the position there, past the frame's opening, makes
    // the next call find the second frame instead of the same one again.
    EXPECT_EQ(trace.find(':'), position);
    ASSERT_TRUE(ParseNextStackFrame(trace, position, line, file));
    EXPECT_EQ("b/c.cs", file);
    EXPECT_EQ(22, line);
    EXPECT_FALSE(ParseNextStackFrame(trace, position, line, file));
}

namespace
{
// Calls KavraTests.Throwers.CallThrow(message) and returns the exception it threw.
MonoObject* ThrowFromScript(const char* message)
{
    // CallThrow reaches the throw through a second method, which gives the trace two script frames
    // to look for.
    MonoMethod* method = GetScriptTestMethod("KavraTests", "Throwers", "CallThrow", 1);
    void* arguments[] = {CreateScriptingString(message)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_NE(nullptr, exception);
    return exception;
}
} // namespace

TEST(ScriptingUtility, ExceptionsAreLoggedWithTheirFrame)
{
    // The line is searched for by its marker, so editing the C# file does not break the test. A
    // missing marker gives 0, which the next check rejects.
    const int throwLine = FindScriptTestSourceLine("UtilityScripts.cs", "THROW_SITE");
    ASSERT_GT(throwLine, 0);
    const std::string scriptFile = GetScriptTestSourceFolder() + "/UtilityScripts.cs";

    MonoObject* exception = ThrowFromScript("boom \xc3\xa9");
    ManagedExceptionInfo info;
    ExtractManagedExceptionInfo(exception, info);
    // The message is the class name without its namespace, then the exception's text; the accent
    // shows that it arrives as UTF-8.
    EXPECT_EQ("InvalidOperationException: boom \xc3\xa9", info.message);
    EXPECT_NE(std::string::npos, info.stackTrace.find("KavraTests.Throwers:Throw ()"));
    EXPECT_NE(std::string::npos, info.processedStackTrace.find("KavraTests.Throwers:CallThrow ()"));
    EXPECT_EQ(0, info.errorNum);
    EXPECT_EQ(scriptFile, info.file);
    EXPECT_EQ(throwLine, info.line);

    LogCapture log(LogCapture::kQuietConsole);
    LogScriptingException(exception, 1234, "Prefix: ");
    ASSERT_EQ(1, log.Count());
    // A copy of the entry, taken after the fatal count check has made sure that there is one.
    const LogEntry entry = log.Entries()[0];
    EXPECT_EQ(0x20104, entry.mode);
    EXPECT_EQ(LogType::Exception, entry.Type());
    EXPECT_EQ(1234, entry.instanceID);
    EXPECT_EQ(scriptFile, entry.file);
    EXPECT_EQ(throwLine, entry.line);
    // One entry: the message, then the processed trace.
    EXPECT_EQ(0u, entry.text.find("Prefix: InvalidOperationException: boom \xc3\xa9\n"));
    EXPECT_NE(std::string::npos, entry.text.find("(at " + scriptFile + ":" + std::to_string(throwLine) + ")"));
}

TEST(ScriptingUtility, ExceptionTextWithoutOrWithAFailingUtility)
{
    MonoObject* exception = ThrowFromScript("unreadable");
    // A reference to the shared, published classes: what is assigned here affects every later user
    // until the reset.
    CommonScriptingClasses& common = GetScriptTestCommonClasses();

    // The extraction itself throws: logged, the info keeps what it had.
    common.extractStringFromExceptionInternal =
        GetScriptTestMethodCache().FindMethod("KavraTests", "StackTraceUtility", "ThrowingExtract", 0);
    // A failed lookup would give null, which selects the behaviour without a utility tested
    // further down.
    ASSERT_NE(nullptr, common.extractStringFromExceptionInternal);
    {
        LogCapture log(LogCapture::kQuietConsole);
        ManagedExceptionInfo info;
        // Filled beforehand to tell the two failures apart: an extraction that throws leaves the
        // old text, whereas a missing one overwrites it with empty values.
        info.message = "kept";
        ExtractManagedExceptionInfo(exception, info);
        EXPECT_EQ("kept", info.message);
        EXPECT_EQ(1, log.Count("Couldn't extract exception string from exception (another exception of class "
                               "'NotSupportedException' was thrown while processing the stack trace)"));
    }

    // No utility: empty texts and line -1, still one log entry.
    common.extractStringFromExceptionInternal = nullptr;
    {
        ManagedExceptionInfo info;
        info.message = "old";
        info.line = 5;
        ExtractManagedExceptionInfo(exception, info);
        EXPECT_EQ("", info.message);
        EXPECT_EQ("", info.stackTrace);
        EXPECT_EQ(-1, info.line);
        LogCapture log(LogCapture::kQuietConsole);
        LogScriptingException(exception, 0, "");
        // Even with nothing to say about the exception, it must still leave one entry, so that it
        // is not lost silently.
        EXPECT_EQ(1, log.Count(LogType::Exception));
    }
    // Puts the extraction method back, so the next part runs with only the post-processing
    // missing.
    ResetScriptTestStackTraceUtility();

    // Without the post-processing method the result is left as it was.
    common.postprocessStacktrace = nullptr;
    std::string result = "unchanged";
    PostprocessManagedStackTrace("a (at b.cs:1)", result);
    EXPECT_EQ("unchanged", result);
    // Needed before the last check, which relies on the real post-processing method.
    ResetScriptTestStackTraceUtility();
    // Spaces around the line and the blank line after it are removed, and the kept line ends in
    // one newline. The earlier content of the result is replaced, not appended to.
    PostprocessManagedStackTrace("  a (at b.cs:1)  \n\n", result);
    EXPECT_EQ("a (at b.cs:1)\n", result);
}
