#pragma once
// Binding of legacy curves by text: (path, class, attribute, script) addresses become direct
// targets in a table of BoundCurves, one per distinct address, at its dense index.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/BoundCurve.h"

class GameObject;
class MonoScript;
class Object;
class Transform;
class TypeTree;

// Bound types of the legacy binding (bits 0-3; blend shapes carry the channel above, material
// properties the name ID in bits 4-23 and the component in bits 28-31).
enum LegacyBoundType : int32_t
{
    kBindNone = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindFloat = 5,
    kBindBool = 6,
    kBindBlendShape = 7,
    kBindGameObjectActive = 8,
    kBindMaterialPPtr = 9,
    kBindSpritePPtr = 10,
    kBindMaterialFloat = 11,
    kBindMaterialColor = 12,
    kBindMaterialScaleOffset = 13,
};

struct CurveID
{
    std::string path;
    int32_t classID = -1;
    std::string attribute;
    MonoScript* script = nullptr;
    uint32_t hash = 0;

    CurveID() {}
    CurveID(const std::string& p, int32_t c, const std::string& a, MonoScript* s)
        : path(p), classID(c), attribute(a), script(s)
    {
        ComputeHash();
    }
    void ComputeHash();
    bool operator==(const CurveID& other) const
    {
        return hash == other.hash && classID == other.classID && path == other.path && attribute == other.attribute &&
               script == other.script;
    }
};

uint32_t ComputeCurveIDHash(const std::string& path, const std::string& attribute);

// Open addressing over a power-of-two table with triangular probing; dense indices follow
// insertion order.
class CurveIDSet
{
public:
    CurveIDSet() { Reset(); }
    // No keys, 4096 buckets (1024 keys fit without growing).
    void Reset();
    int32_t Insert(const CurveID& id);
    // -1 when absent.
    int32_t Find(const CurveID& id) const;
    int32_t size() const { return (int32_t)m_Keys.size(); }
    int32_t GetBucketCount() const { return (int32_t)m_Slots.size(); }
    // Keys in bucket order, with their indices.
    template<class F>
    void ForEach(F&& f) const
    {
        for (int32_t index : m_Slots)
            if (index >= 0)
                f(m_Keys[(size_t)index], index);
    }

private:
    void Grow();
    int32_t Probe(const CurveID& id, bool& found) const;
    // A bucket holds the dense index of its key (-1 when free); the keys lie in insertion order,
    // so a fresh set clears a small table instead of constructing thousands of empty keys.
    std::vector<int32_t> m_Slots;
    std::vector<CurveID> m_Keys;
};

// Type trees by class, generated on first use; script trees are never kept.
class CurveBinder
{
public:
    ~CurveBinder();
    const TypeTree* GetTypeTree(Object& object, TypeTree*& temporary);

private:
    std::map<int32_t, TypeTree*> m_Trees;
};
CurveBinder& GetCurveBinder();
void CleanupCurveBinder();

int32_t ClassifyPropertyType(const TypeTree& node);
// Whether the address lies in the managed instance of a script component (fields of nested class
// objects live in objects of their own and do not count).
bool IsInsideScriptInstance(Object& target, const void* address);
bool BindProperty(CurveBinder& binder, int32_t classID, Object& target, const std::string& attribute, void*& outTarget,
                  int32_t& outType);
// Binds every key of the set under the root; transforms lists the topmost animated transform of
// each branch, mask gets 1 position, 2 rotation, 8 scale.
void BindCurves(CurveBinder& binder, const CurveIDSet& set, Transform& root, std::vector<BoundCurve>& table,
                std::vector<Transform*>& transforms, uint32_t& mask);
void BindCurves(CurveBinder& binder, const CurveIDSet& set, GameObject& root, std::vector<BoundCurve>& table);
bool BindCurve(CurveBinder& binder, const CurveID& id, BoundCurve& bound, Transform& root);
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
void NotifyBoundCurveWritten(const BoundCurve& bound);
