/*
 * Keeps two process-wide host settings, answers class flag queries, and finds the managed objects
 * of a filter class that are reachable from static fields or from a given object. A calculation
 * starts with begin, runs walks from statics or roots, and finishes with end, which releases what
 * the state owns. Walks mark references through cached per-class offset tables, hold the objects
 * with handles, report filter matches in batches through the callback, and queue the others on an
 * explicit stack. Running out of memory sets a lasting failed flag that stops further walking, so
 * results are complete only while it is clear.
 */
#include "Runtime/Mono/MonoKavraExtensions.h"

#include <mono/metadata/metadata.h>
#include <string.h>

// ECMA-335 type attributes.
enum
{
    kTypeAttributeInterface = 0x20,
    kTypeAttributeAbstract = 0x80
};

static char s_EmbeddingHostName[64] = "mono";
static mono_bool s_SocketSecurityEnabled = 1;

void mono_kavra_set_embeddinghostname(const char* name)
{
    if (!name)
        name = "";
    // strncpy writes no terminator when the name fills the space, so the last byte is set
    // separately. A name of 100 characters is cut to its first 63.
    strncpy(s_EmbeddingHostName, name, sizeof(s_EmbeddingHostName) - 1);
    s_EmbeddingHostName[sizeof(s_EmbeddingHostName) - 1] = '\0';
}

const char* mono_kavra_get_embeddinghostname(void)
{
    // Points into the shared buffer: the caller must not free it, and a later set changes the text
    // behind the pointer.
    return s_EmbeddingHostName;
}

void mono_kavra_socket_security_enabled_set(mono_bool enabled)
{
    // Stored as exactly 1 or 0, so the getter does not hand back other nonzero values.
    s_SocketSecurityEnabled = enabled ? 1 : 0;
}

mono_bool mono_kavra_socket_security_enabled_get(void)
{
    return s_SocketSecurityEnabled;
}

mono_bool mono_kavra_class_is_abstract(MonoClass* klass)
{
    // A null class counts as not abstract. Interfaces carry the abstract flag in their metadata
    // too, so a caller who wants abstract classes alone must also ask
    // mono_kavra_class_is_interface.
    return klass && (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}

mono_bool mono_kavra_class_is_interface(MonoClass* klass)
{
    return klass && (mono_class_get_flags(klass) & kTypeAttributeInterface) != 0;
}

// --- Liveness of managed references to engine objects ---

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/image.h>
#include <mono/metadata/tokentype.h>
#include <stdint.h>
#include <stdlib.h>

enum
{
    kFieldAttributeStatic = 0x10,
    kFieldAttributeLiteral = 0x40,
    kFieldAttributeHasFieldRVA = 0x100,
    kLivenessBatchSize = 64,
    // Struct statics are copied to the stack (where the collector sees them); larger ones are rare
    // and are skipped.
    kLivenessStructStaticLimit = 4096
};

// Reference offsets of a class's value: from the object for reference classes, from the unboxed
// value for value types.
typedef struct LivenessLayout
{
    MonoClass* klass;
    // Set when the class is the filter or derives from it.
    int isFilter;
    int count;
    // Heap array owned by the table entry. Rebuilding the table copies this pointer and not the
    // array, so a saved offsets pointer outlives a move of the entry.
    int* offsets;
} LivenessLayout;

typedef struct VisitedEntry
{
    uintptr_t address; // 0: empty
    // 1 once the object's own references were walked or queued for walking. It stays 0 for an
    // object that was just reported, which lets a later root call still walk it.
    int walked;
} VisitedEntry;

// One calculation's working set. The visited and layout tables and the handle list grow over
// several walks and are released together at the end, so a second root does not repeat objects
// already seen.
struct MonoKavraLivenessState
{
    MonoClass* filter;
    mono_kavra_liveness_reported_callback callback;
    void* userData;

    VisitedEntry* visited;
    // Bucket count minus one. The count must be a power of two, as the mask replaces a modulo.
    size_t visitedMask;
    size_t visitedCount;

    // One pinned handle per held object, kept until the calculation ends. They make the raw
    // addresses in the visited table, the stack and the batch stay valid.
    uint32_t* handles;
    size_t handleCount;
    size_t handleCapacity;

    MonoObject** stack; // every entry held by a handle
    size_t stackCount;
    size_t stackCapacity;

    MonoObject* batch[kLivenessBatchSize];
    int batchCount;
    int reportedCount;

    LivenessLayout* layouts; // open addressing on the class pointer
    size_t layoutMask;
    size_t layoutCount;

    // Never cleared once set. The marking and walking code tests it and stops, so partial results
    // are not extended after an allocation failed.
    int failed;
};

// Buckets are picked by the low bits, which are alike in aligned addresses; the shifts and the
// multiplication bring the higher bits into them.
static size_t HashPointer(uintptr_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    return (size_t)value;
}

// Makes room for the needed number of elements, without changing the caller's count. An empty
// array starts at 64, and needing 65 gives 128. On failure it returns 0 and leaves array and
// capacity as they were, since realloc keeps the old block.
static int GrowArray(void** array, size_t* capacity, size_t elementSize, size_t needed)
{
    if (needed <= *capacity)
        return 1;
    size_t newCapacity = *capacity != 0 ? *capacity * 2 : 64;
    while (newCapacity < needed)
        newCapacity *= 2;
    void* grown = realloc(*array, newCapacity * elementSize);
    if (!grown)
        return 0;
    *array = grown;
    *capacity = newCapacity;
    return 1;
}

// Creates the table as well as growing it: with no old table the copy loop does not run.
// bucketCount must be a power of two and larger than the number of entries. The old table is freed
// after the copy, so a failed allocation leaves it usable.
static int RebuildVisited(MonoKavraLivenessState* state, size_t bucketCount)
{
    VisitedEntry* entries = (VisitedEntry*)calloc(bucketCount, sizeof(VisitedEntry));
    if (!entries)
        return 0;
    for (size_t i = 0; state->visited && i <= state->visitedMask; ++i)
    {
        if (state->visited[i].address == 0)
            continue;
        // Buckets depend on the mask, so entries are placed anew and not copied by index.
        // Addresses in the old table are unique, so a free bucket is all that has to be found.
        size_t bucket = HashPointer(state->visited[i].address) & (bucketCount - 1);
        while (entries[bucket].address != 0)
            bucket = (bucket + 1) & (bucketCount - 1);
        entries[bucket] = state->visited[i];
    }
    free(state->visited);
    state->visited = entries;
    state->visitedMask = bucketCount - 1;
    return 1;
}

// The entry of the address, added when missing (*added set); null when memory runs out.
static VisitedEntry* FindOrAddVisited(MonoKavraLivenessState* state, MonoObject* object, int* added)
{
    // Keeps at least half the buckets empty, which is what ends the probe loops. With 64 buckets
    // the table holds 32 entries, and the next call doubles it to 128 (33 * 2 > 64). Growing comes
    // before the search because it moves entries; a returned pointer is valid until the next call.
    if ((state->visitedCount + 1) * 2 > state->visitedMask + 1 && !RebuildVisited(state, (state->visitedMask + 1) * 2))
        return NULL;
    const uintptr_t address = (uintptr_t)object;
    size_t bucket = HashPointer(address) & state->visitedMask;
    while (state->visited[bucket].address != 0)
    {
        if (state->visited[bucket].address == address)
        {
            *added = 0;
            return &state->visited[bucket];
        }
        bucket = (bucket + 1) & state->visitedMask;
    }
    state->visited[bucket].address = address;
    state->visited[bucket].walked = 0;
    ++state->visitedCount;
    *added = 1;
    return &state->visited[bucket];
}

static int AddOffset(int** offsets, int* count, size_t* capacity, int offset)
{
    if (!GrowArray((void**)offsets, capacity, sizeof(int), (size_t)*count + 1))
        return 0;
    (*offsets)[(*count)++] = offset;
    return 1;
}

static const LivenessLayout* GetLayout(MonoKavraLivenessState* state, MonoClass* klass);

// Appends the reference offsets of the class's instance fields (and its parents'), shifted by base.
// Offsets of value types' fields count the object header, which their unboxed values lack.
static int CollectFieldOffsets(MonoKavraLivenessState* state, MonoClass* klass, int base, int** offsets, int* count,
                               size_t* capacity)
{
    const int valueType = mono_class_is_valuetype(klass);
    // A value type has no inherited instance fields to collect, so its loop ends after one round;
    // a reference class climbs to the root of its hierarchy.
    for (MonoClass* current = klass; current; current = valueType ? NULL : mono_class_get_parent(current))
    {
        void* iterator = NULL;
        MonoClassField* field;
        while ((field = mono_class_get_fields(current, &iterator)) != NULL)
        {
            if (mono_field_get_flags(field) & kFieldAttributeStatic)
                continue;
            MonoType* type = mono_field_get_type(field);
            int offset = (int)mono_field_get_offset(field) + base;
            // Example with a 16-byte header: a reference reported at offset 24 inside a struct is
            // stored as 8. When that struct is a field at offset 24 of a class, the class gets 24
            // + 8 = 32.
            if (valueType)
                offset -= (int)sizeof(MonoObject);
            // Strings reference nothing.
            if (mono_type_get_type(type) == MONO_TYPE_STRING)
                continue;
            if (mono_type_is_reference(type))
            {
                if (!AddOffset(offsets, count, capacity, offset))
                    return 0;
            }
            else if (mono_type_is_struct(type))
            {
                // Nested structs are flattened into the outer list, so a walk needs no recursion
                // into fields. The recursion here ends because a struct cannot contain itself by
                // value. The inner pointer is used before any further GetLayout call could move
                // the table.
                const LivenessLayout* inner = GetLayout(state, mono_class_from_mono_type(type));
                if (!inner)
                    return 0;
                for (int i = 0; i < inner->count; ++i)
                    if (!AddOffset(offsets, count, capacity, offset + inner->offsets[i]))
                        return 0;
            }
        }
    }
    return 1;
}

static int RebuildLayouts(MonoKavraLivenessState* state, size_t bucketCount)
{
    LivenessLayout* layouts = (LivenessLayout*)calloc(bucketCount, sizeof(LivenessLayout));
    if (!layouts)
        return 0;
    for (size_t i = 0; state->layouts && i <= state->layoutMask; ++i)
    {
        if (!state->layouts[i].klass)
            continue;
        size_t bucket = HashPointer((uintptr_t)state->layouts[i].klass) & (bucketCount - 1);
        while (layouts[bucket].klass)
            bucket = (bucket + 1) & (bucketCount - 1);
        layouts[bucket] = state->layouts[i];
    }
    free(state->layouts);
    state->layouts = layouts;
    state->layoutMask = bucketCount - 1;
    return 1;
}

// The class's layout, computed once per calculation; null when memory runs out.
static const LivenessLayout* GetLayout(MonoKavraLivenessState* state, MonoClass* klass)
{
    size_t bucket = HashPointer((uintptr_t)klass) & state->layoutMask;
    while (state->layouts[bucket].klass)
    {
        if (state->layouts[bucket].klass == klass)
            return &state->layouts[bucket];
        bucket = (bucket + 1) & state->layoutMask;
    }
    // Built in a local and not in a bucket, because collecting the fields can add other layouts
    // and replace the table underneath.
    LivenessLayout layout;
    layout.klass = klass;
    // The last argument leaves interfaces out of the test, so a filter matches itself and its
    // subclasses.
    layout.isFilter = mono_class_is_subclass_of(klass, state->filter, 0) ? 1 : 0;
    layout.count = 0;
    layout.offsets = NULL;
    size_t capacity = 0;
    // Arrays are walked by their elements. Filter objects get a layout too: they are walked when
    // they are roots.
    if (mono_class_get_rank(klass) == 0)
    {
        if (!CollectFieldOffsets(state, klass, 0, &layout.offsets, &layout.count, &capacity))
        {
            free(layout.offsets);
            return NULL;
        }
    }
    // Collecting may have added inner struct layouts: insert afresh.
    if ((state->layoutCount + 1) * 2 > state->layoutMask + 1 && !RebuildLayouts(state, (state->layoutMask + 1) * 2))
    {
        free(layout.offsets);
        return NULL;
    }
    // The bucket found by the first search may be taken or belong to a freed table by now. The
    // class itself was not added meanwhile, so the first empty bucket will do.
    bucket = HashPointer((uintptr_t)klass) & state->layoutMask;
    while (state->layouts[bucket].klass)
        bucket = (bucket + 1) & state->layoutMask;
    // The offsets array passes to the table here and is freed at the end of the calculation. The
    // returned pointer lasts until another layout is added.
    state->layouts[bucket] = layout;
    ++state->layoutCount;
    return &state->layouts[bucket];
}

// Hands the collected filter objects to the callback. The counters are moved first, so a count
// asked for inside the callback is already right. The batch array is reused afterwards, so the
// callback must take what it needs before it returns.
static void FlushBatch(MonoKavraLivenessState* state)
{
    if (state->batchCount == 0)
        return;
    const int count = state->batchCount;
    state->batchCount = 0;
    state->reportedCount += count;
    state->callback(state->batch, count, state->userData);
}

static int HoldObject(MonoKavraLivenessState* state, MonoObject* object)
{
    // Space is secured before the handle is made; otherwise a failed growth would leave a handle
    // that nobody frees.
    if (!GrowArray((void**)&state->handles, &state->handleCapacity, sizeof(uint32_t), state->handleCount + 1))
        return 0;
    // The 1 asks for a pinned handle: the object is kept alive and also stays at its address.
    state->handles[state->handleCount++] = mono_gchandle_new(object, 1);
    return 1;
}

// An explicit stack replaces recursion, so a long linked list of objects costs heap memory and not
// native stack depth.
static int PushObject(MonoKavraLivenessState* state, MonoObject* object)
{
    if (!GrowArray((void**)&state->stack, &state->stackCapacity, sizeof(MonoObject*), state->stackCount + 1))
        return 0;
    state->stack[state->stackCount++] = object;
    return 1;
}

// A reference met during the walk: held, then reported (filter objects) or queued for walking.
// The reference is on this thread's stack until the handle holds it.
static void MarkObject(MonoKavraLivenessState* state, MonoObject* object)
{
    // Does nothing after a failure, so loops that keep calling it for a few more references do no
    // harm.
    if (!object || state->failed)
        return;
    MonoClass* klass = mono_object_get_class(object);
    const LivenessLayout* layout = GetLayout(state, klass);
    if (!layout)
    {
        state->failed = 1;
        return;
    }
    // Objects without references that are not reported need neither holding nor walking.
    if (!layout->isFilter && layout->count == 0 && mono_class_get_rank(klass) == 0)
        return;
    int added;
    VisitedEntry* entry = FindOrAddVisited(state, object, &added);
    if (!entry)
    {
        state->failed = 1;
        return;
    }
    // Also what ends cycles: when A and B refer to each other, the second meeting with A returns
    // here.
    if (!added)
        return;
    if (!HoldObject(state, object))
    {
        state->failed = 1;
        return;
    }
    if (layout->isFilter)
    {
        // A filter object is reported but its references are not followed. If A holds filter
        // object B and B holds C, C is not reached through B until B is passed as a root.
        state->batch[state->batchCount++] = object;
        if (state->batchCount == kLivenessBatchSize)
            FlushBatch(state);
        return;
    }
    // Set when queued, not when walked, so a root call for the same object does not walk it twice.
    // The entry is still valid, as nothing was added to the visited table since it was found.
    entry->walked = 1;
    if (!PushObject(state, object))
        state->failed = 1;
}

// Takes the layout's offsets, not the layout: marking meets new classes, and adding their layouts
// can move the table the layout lives in (the offsets stay where they are).
static void MarkValueFields(MonoKavraLivenessState* state, const char* base, const int* offsets, int count)
{
    for (int i = 0; i < count; ++i)
    {
        MonoObject* reference = *(MonoObject* const*)(base + offsets[i]);
        MarkObject(state, reference);
    }
}

static void WalkObject(MonoKavraLivenessState* state, MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    if (mono_class_get_rank(klass) > 0)
    {
        MonoArray* array = (MonoArray*)object;
        MonoClass* element = mono_class_get_element_class(klass);
        // The total number of elements over all dimensions, so arrays of higher rank are walked as
        // one flat run.
        const uintptr_t length = mono_array_length(array);
        if (!mono_class_is_valuetype(element))
        {
            // Matches the field rule: strings hold no references, so an array of them is skipped
            // whole.
            if (element == mono_get_string_class())
                return;
            for (uintptr_t i = 0; i < length && !state->failed; ++i)
                MarkObject(state, *(MonoObject**)mono_array_addr_with_size(array, sizeof(MonoObject*), i));
            return;
        }
        const LivenessLayout* layout = GetLayout(state, element);
        if (!layout)
        {
            state->failed = 1;
            return;
        }
        if (layout->count == 0)
            return;
        // Copied out of the layout because marking an element may move the layout table during the
        // loop.
        const int* offsets = layout->offsets;
        const int count = layout->count;
        const int size = mono_array_element_size(klass);
        // Elements lie unboxed side by side, so offsets count from the element's start. With a
        // size of 24 and an offset of 8, the reference of element 2 is 2 * 24 + 8 = 56 bytes into
        // the data.
        for (uintptr_t i = 0; i < length && !state->failed; ++i)
            MarkValueFields(state, mono_array_addr_with_size(array, size, i), offsets, count);
        return;
    }
    const LivenessLayout* layout = GetLayout(state, klass);
    if (!layout)
    {
        state->failed = 1;
        return;
    }
    const char* base = (const char*)object;
    // A boxed value has the object header in front, which its layout offsets leave out.
    if (mono_class_is_valuetype(klass))
        base += sizeof(MonoObject);
    MarkValueFields(state, base, layout->offsets, layout->count);
}

static void Drain(MonoKavraLivenessState* state)
{
    // Walks the newest object first, and walking may push more. On failure the rest stays on the
    // stack unwalked.
    while (state->stackCount > 0 && !state->failed)
    {
        MonoObject* object = state->stack[--state->stackCount];
        WalkObject(state, object);
    }
}

MonoKavraLivenessState* mono_kavra_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                              mono_kavra_liveness_reported_callback callback,
                                                              void* user_data)
{
    // Null is returned for a missing filter or callback as well as for lack of memory. A state
    // that is returned belongs to the caller, who must pass it to
    // mono_kavra_liveness_calculation_end.
    if (!filter || !callback)
        return NULL;
    MonoKavraLivenessState* state = (MonoKavraLivenessState*)calloc(1, sizeof(MonoKavraLivenessState));
    if (!state)
        return NULL;
    state->filter = filter;
    state->callback = callback;
    state->userData = user_data;
    size_t buckets = 64;
    // The capacity is a hint for the expected object count, doubled to keep the table half empty:
    // 100 gives 256 buckets. Zero or a negative value gives 64, and the start size stops at 2^24
    // buckets.
    while (capacity > 0 && buckets < (size_t)capacity * 2 && buckets < ((size_t)1 << 24))
        buckets *= 2;
    if (!RebuildVisited(state, buckets) || !RebuildLayouts(state, 64))
    {
        free(state->visited);
        free(state->layouts);
        free(state);
        return NULL;
    }
    return state;
}

// Generic definitions (and classes nested in them) have no statics of their own.
static int IsGenericDefinition(MonoClass* klass)
{
    // Metadata names of generic types end in a backtick and the parameter count. An enumerator
    // nested in a generic list has no such mark itself, so the enclosing classes are checked too.
    for (MonoClass* current = klass; current; current = mono_class_get_nesting_type(current))
        if (strchr(mono_class_get_name(current), '`'))
            return 1;
    return 0;
}

static void WalkClassStatics(MonoKavraLivenessState* state, MonoDomain* domain, MonoClass* klass)
{
    MonoVTable* vtable = NULL;
    void* iterator = NULL;
    MonoClassField* field;
    while ((field = mono_class_get_fields(klass, &iterator)) != NULL && !state->failed)
    {
        const uint32_t flags = mono_field_get_flags(field);
        // Literals are constants without storage, and fields with an RVA are raw data in the
        // image; neither can hold a reference to an object.
        if (!(flags & kFieldAttributeStatic) || (flags & (kFieldAttributeLiteral | kFieldAttributeHasFieldRVA)))
            continue;
        MonoType* type = mono_field_get_type(field);
        if (mono_type_get_type(type) == MONO_TYPE_STRING)
            continue;
        const int reference = mono_type_is_reference(type);
        if (!reference && !mono_type_is_struct(type))
            continue;
        // Fetched once per class, and not before a field needs it, so classes without relevant
        // statics need no vtable.
        if (!vtable && !(vtable = mono_class_vtable(domain, klass)))
            return;
        if (reference)
        {
            MonoObject* value = NULL;
            mono_field_static_get_value(vtable, field, &value);
            MarkObject(state, value);
            continue;
        }
        MonoClass* valueClass = mono_class_from_mono_type(type);
        const LivenessLayout* layout = GetLayout(state, valueClass);
        if (!layout)
        {
            state->failed = 1;
            return;
        }
        uint32_t alignment = 0;
        // The size is tested before the copy, since the buffer below has a fixed size.
        if (layout->count == 0 || mono_class_value_size(valueClass, &alignment) > kLivenessStructStaticLimit)
            continue;
        char buffer[kLivenessStructStaticLimit] __attribute__((aligned(16)));
        mono_field_static_get_value(vtable, field, buffer);
        // The static is copied without an object header, so the buffer itself is the base the
        // value type's offsets count from.
        MarkValueFields(state, buffer, layout->offsets, layout->count);
    }
}

typedef struct ImageList
{
    MonoImage** images;
    size_t count;
    size_t capacity;
} ImageList;

static void CollectImage(void* assembly, void* user_data)
{
    ImageList* list = (ImageList*)user_data;
    MonoImage* image = mono_assembly_get_image((MonoAssembly*)assembly);
    if (image && GrowArray((void**)&list->images, &list->capacity, sizeof(MonoImage*), list->count + 1))
        list->images[list->count++] = image;
}

static int IsFrameworkImage(MonoImage* image)
{
    if (image == mono_get_corlib())
        return 1;
    const char* root = mono_assembly_getrootdir();
    const char* file = mono_image_get_filename(image);
    if (!root || !file)
        return 0;
    const size_t rootLength = strlen(root);
    // The slash matters: for a root of /opt/lib, /opt/lib/mono/x.dll matches, while
    // /opt/library/mono/x.dll does not. An image whose path is unknown counts as not framework and
    // is walked.
    return strncmp(file, root, rootLength) == 0 && strncmp(file + rootLength, "/mono/", 6) == 0;
}

static void WalkFromStatics(MonoKavraLivenessState* state)
{
    if (!state)
        return;
    MonoDomain* domain = mono_domain_get();
    ImageList list = {NULL, 0, 0};
    // Images are listed first and walked afterwards, so no walking happens inside the assembly
    // enumeration.
    mono_assembly_foreach(CollectImage, &list);
    for (size_t i = 0; i < list.count && !state->failed; ++i)
    {
        MonoImage* image = list.images[i];
        if (IsFrameworkImage(image))
            continue;
        const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
        // Metadata rows count from 1; a token with row 0 means no type.
        for (int row = 1; row <= rows && !state->failed; ++row)
        {
            MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row);
            if (!klass || IsGenericDefinition(klass))
                continue;
            WalkClassStatics(state, domain, klass);
            // Emptying the stack after each class keeps it from gathering the references of all
            // statics at once.
            Drain(state);
        }
    }
    free(list.images);
    if (!state->failed)
        FlushBatch(state);
}

// The root itself is not reported, even if it matches the filter, but its references are followed.
// As it enters the visited table, later references back to it do not report it either.
static void WalkFromRoot(MonoObject* root, MonoKavraLivenessState* state)
{
    if (!state || !root || state->failed)
        return;
    int added;
    VisitedEntry* entry = FindOrAddVisited(state, root, &added);
    if (!entry)
    {
        state->failed = 1;
        return;
    }
    // Already walked or queued by an earlier call, so everything reachable from it was handled
    // then.
    if (entry->walked)
        return;
    // A root met before as a reported object is held already.
    if (added && !HoldObject(state, root))
    {
        state->failed = 1;
        return;
    }
    entry->walked = 1;
    WalkObject(state, root);
    Drain(state);
    if (!state->failed)
        FlushBatch(state);
}

// Exported by the runtime, not declared in its installed headers.
extern void* mono_threads_enter_gc_unsafe_region(void** stackdata);
extern void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackdata);

// The walk reads managed memory: the thread must be in the collector's unsafe mode meanwhile (a
// thread in safe mode may sit between runtime calls, and the collector neither stops nor scans it).
// Not instrumented: the runtime copies the stack between the marker and its own frames.
__attribute__((no_sanitize_address)) void mono_kavra_liveness_calculation_from_statics(MonoKavraLivenessState* state)
{
    void* stackdata = NULL;
    void* cookie = mono_threads_enter_gc_unsafe_region(&stackdata);
    // The walk is a separate function so that its early returns still come back here and the
    // region is always left.
    WalkFromStatics(state);
    mono_threads_exit_gc_unsafe_region(cookie, &stackdata);
}

__attribute__((no_sanitize_address)) void mono_kavra_liveness_calculation_from_root(MonoObject* root,
                                                                                    MonoKavraLivenessState* state)
{
    void* stackdata = NULL;
    void* cookie = mono_threads_enter_gc_unsafe_region(&stackdata);
    WalkFromRoot(root, state);
    mono_threads_exit_gc_unsafe_region(cookie, &stackdata);
}

void mono_kavra_liveness_calculation_end(MonoKavraLivenessState* state)
{
    if (!state)
        return;
    // Flushed before the handles go, so the objects are still held while the callback sees them. A
    // batch pending after a failure is dropped.
    if (!state->failed)
        FlushBatch(state);
    // From here on an object that just these handles kept alive can be collected; a caller that
    // wants to keep one needs its own reference.
    for (size_t i = 0; i < state->handleCount; ++i)
        mono_gchandle_free(state->handles[i]);
    // Empty buckets have null offsets, which free accepts.
    for (size_t i = 0; i <= state->layoutMask; ++i)
        free(state->layouts[i].offsets);
    free(state->layouts);
    free(state->handles);
    free(state->stack);
    free(state->visited);
    free(state);
}

mono_bool mono_kavra_liveness_calculation_failed(const MonoKavraLivenessState* state)
{
    // A null state reads as not failed, so a null result from begin has to be checked on its own.
    return state && state->failed ? 1 : 0;
}

int mono_kavra_liveness_calculation_held_count(const MonoKavraLivenessState* state)
{
    // Counts reported objects, walked objects and roots. Objects of a class without references
    // that does not match the filter are not held when met in a walk, so they are missing here.
    return state ? (int)state->handleCount : 0;
}

int mono_kavra_liveness_calculation_reported_count(const MonoKavraLivenessState* state)
{
    // Includes the batch not yet handed over: after 100 matches, 64 were flushed and 36 wait, and
    // the sum is 100 before and after the next flush.
    return state ? state->reportedCount + state->batchCount : 0;
}
