#pragma once
// ModelGeomInfo: one collision shape of a model, relative to the model's
// origin, from which a body's geom is built.
//
// A triangle-mesh shape keeps its vertices and indices in two small
// reference-counted arrays: copying a record shares them (the prototype and
// every body made from it hold the same mesh), destroying or resetting a
// record lets go of its share, and the last share frees the array.
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/Quaternion.h"
#include "core/ref_ptr.h"

#include <cstdint>
#include <vector>

enum ModelGeomKind
{
    MODEL_GEOM_NONE = 0,  // refused when the geoms are built
    MODEL_GEOM_BOX = 1,
    MODEL_GEOM_SPHERE = 2,
    MODEL_GEOM_CCYLINDER = 3,
    MODEL_GEOM_RAY = 4,  // always 1000 long
    MODEL_GEOM_TRIMESH = 5,
};

// A vector that lives as long as someone holds a share of it; the count
// starts at 0, so the first ref_ptr owns it.
template <class T>
class SharedGeomArray
{
public:
    KERNEL_ALLOCATED

    int AddRef() { return ++m_refCount; }
    int Release()
    {
        int left = --m_refCount;
        if (left <= 0)
            delete this;
        return left;
    }
    int GetRefCount() const { return m_refCount; }

    std::vector<T, KernelAllocator<T>> m_data;

private:
    int m_refCount = 0;
};

typedef SharedGeomArray<float> GeomVertexArray;   // x, y, z per vertex
typedef SharedGeomArray<int32_t> GeomIndexArray;  // three per triangle

struct ModelGeomInfo
{
    int32_t m_kind = MODEL_GEOM_NONE;   // ModelGeomKind
    CVector m_position{0, 0, 0};        // shape centre, model units
    Quaternion m_rotation;              // shape orientation, identity by default
    CVector m_sizes{0, 0, 0};           // box: side lengths; capped cylinder: (0, length, 0)
    float m_radius = 0;                 // sphere and capped-cylinder radius
    ref_ptr<GeomVertexArray> m_vertices;
    int32_t m_vertexCount = 0;
    ref_ptr<GeomIndexArray> m_indices;
    int32_t m_indexCount = 0;           // three times the triangles

    // Every default back; both arrays let go.
    void Reset() { *this = ModelGeomInfo(); }
};

typedef std::vector<ModelGeomInfo, KernelAllocator<ModelGeomInfo>> ModelGeomInfos;
