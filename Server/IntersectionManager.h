#pragma once
// Intersection queries: which game objects and obstacles a sphere overlaps,
// found through the landscape's collision cells without a physics step.
//
// Here: the query sphere geoms. A query sphere lives in the query space,
// which the collision pass never collides; its passive or active kind
// decides its category and collide bits, it carries the collision proxy it
// senses for (none allowed) and, for look spheres, the classes the query
// collects.
#include "core/GeomSphere.h"
#include "core/KernelAlloc.h"

#include <set>

class GeomUserData;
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
