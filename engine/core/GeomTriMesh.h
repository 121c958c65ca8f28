#pragma once
// A triangle-mesh wrapper over mesh data of its own. The vertex and index
// buffers stay the caller's and must outlive the wrapper (the library reads
// them in place).
#include "core/GeomRay.h"

class GeomTriMesh : public Geom
{
public:
    GeomTriMesh(dGeomID geom, OdeLayer::dGeomMovedCallback callback) : Geom(geom, callback) {}
    // The geom, then its mesh data.
    ~GeomTriMesh() override;

    dTriMeshDataID m_data = nullptr;  // owned
};

// Vertices are float triples stride bytes apart (12 when the stride is
// negative), indices 32-bit ints, three per triangle. Null, and nothing
// kept, when memory runs out.
GeomTriMesh* CreateGeomTriMesh(dSpaceID space, const float* vertices, int vertexCount, const int32_t* indices,
                               int indexCount, OdeLayer::dGeomMovedCallback callback, int vertexStride);
