#pragma once
// Intersection queries: which game objects and obstacles a sphere overlaps,
// found through the landscape's collision cells without a physics step.
//
// The walk: every cell under the query geom's box, the intersection spheres
// of the objects linked to it and its obstacle records, each tested by a
// sphere-against-sphere check (squared distances, no roots); each overlap
// goes to a collector in the form of an ODE near callback, which gathers
// the owners' collision proxies into a result set through a class filter.
// Dangling ids, objects that are not physical and null obstacle entries
// are logged (level 24) and skipped. Four counters of the host's table
// measure the cost per frame.
//
// The query sphere geoms: a query sphere lives in the query space,
// which the collision pass never collides; its passive or active kind
// decides its category and collide bits, it carries the collision proxy it
// senses for (none allowed) and, for look spheres, the classes the query
// collects.
#include "core/GeomSphere.h"
#include "core/KernelAlloc.h"

#include <ode/ode.h>
#include <set>

class GeomUserData;
class Geom;
struct rtClass;

typedef std::set<const rtClass*, std::less<const rtClass*>, KernelAllocator<const rtClass*>> ClassFilter;

class QuerySphereGeom : public GeomSphere
{
public:
    using GeomSphere::GeomSphere;

    GeomUserData* m_owner = nullptr;  // the proxy sensed for; not referenced
    ClassFilter m_classes;            // what a look sphere's query collects
};

// A sphere of radius max(radius, 0.1) in the query space (in no space while
// the physics world is not there). kind != 0: category bits 0, collide bits
// 1; kind 0: category 1, collide 0. The geom's data is the owner proxy when
// there is one. Null when memory runs out.
QuerySphereGeom* CreateSphereGeom(int kind, GeomUserData* owner, float radius);

// Collision proxies, each held by one reference while in the set.
class GeomUserDataSet
{
public:
    KERNEL_ALLOCATED

    GeomUserDataSet() = default;
    ~GeomUserDataSet() { Clear(); }
    GeomUserDataSet(const GeomUserDataSet&) = delete;
    GeomUserDataSet& operator=(const GeomUserDataSet&) = delete;

    // A record already in the set is not referenced again.
    void Insert(GeomUserData* record);
    void Clear();
    bool Contains(GeomUserData* record) const { return m_records.count(record) != 0; }
    bool empty() const { return m_records.empty(); }
    size_t size() const { return m_records.size(); }

    typedef std::set<GeomUserData*, std::less<GeomUserData*>, KernelAllocator<GeomUserData*>> Records;
    Records::const_iterator begin() const { return m_records.begin(); }
    Records::const_iterator end() const { return m_records.end(); }

private:
    Records m_records;
};

// What a collector gathers into; the query hands it to the collector as
// the callback's data.
struct IntersectionTarget
{
    GeomUserDataSet* result = nullptr;
    const ClassFilter* filter = nullptr;
};

// The counters' names.
extern const char* const kIntersectionCounterNames[4];

class IntersectionManager
{
public:
    // (data, geom 1, geom 2): data is an IntersectionTarget.
    typedef void (*Collector)(void* data, dGeomID g1, dGeomID g2);

    // The four counters in the host's table, each an integer counter at 0.
    static void RegisterCounters();
    static void ResetCounters();

    // Fills result (emptied first) with the proxies of what the query geom
    // overlaps, as the collector accepts them; a null query leaves result
    // untouched. exact: an obstacle with a detailed geom counts only when
    // the physics library finds a contact with it.
    static void GetIntersectedObjects(GeomUserDataSet& result, Geom* query, const ClassFilter& filter,
                                      Collector collector, bool exact);
    // With the exact-class collector: an empty filter takes every owner.
    static void CollectIntersected(GeomUserDataSet& result, Geom* query, const ClassFilter& filter, bool exact);
    // With the kind-of collector: an empty filter takes nothing.
    static void CollectIntersectedKindOf(GeomUserDataSet& result, Geom* query, const ClassFilter& filter,
                                         bool exact);
    // Nothing found by CollectIntersected with exact obstacle tests.
    static bool IsGeomFree(Geom* query, const ClassFilter& filter);
    // Counts one test; true (and one overlap) when the spheres overlap by
    // more than touching.
    static bool SphereIntersectionTest(const CVector& a, float radiusA, const CVector& b, float radiusB);

    // The two collectors.
    static void CollectExactClass(void* data, dGeomID g1, dGeomID g2);
    static void CollectKindOf(void* data, dGeomID g1, dGeomID g2);
};

// Every hunt quest's kill handler, told the belong of the destroyed
// vehicle.
void NotifyHuntQuestsOfKill(int belong);
