/*
 * Builds a triangle-mesh geom together with its mesh data and tears both down in the order ODE
 * needs.
 */
#include "core/GeomTriMesh.h"

GeomTriMesh* CreateGeomTriMesh(dSpaceID space, const float* vertices, int vertexCount, const int32_t* indices,
                               int indexCount, OdeLayer::dGeomMovedCallback callback, int vertexStride)
{
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    if (!data)
        return nullptr;
    dGeomTriMeshDataBuildSingle(data, vertices, vertexStride < 0 ? 12 : vertexStride, vertexCount, indices,
                                indexCount, 12);
    GeomTriMesh* mesh = MakeGeomWrapper<GeomTriMesh>(
        [&] { return dCreateTriMesh(space, data, nullptr, nullptr, nullptr); }, callback);
    // No wrapper owns the data yet, so it is freed here.
    if (!mesh)
    {
        dGeomTriMeshDataDestroy(data);
        return nullptr;
    }
    mesh->m_data = data;
    return mesh;
}

GeomTriMesh::~GeomTriMesh()
{
    // The mesh geom reads its data while it exists: the geom goes first.
    if (m_geom)
        OdeLayer::dGeomDestroy(m_geom);
    // Cleared so that the base destructor, which runs next, does not destroy the geom again.
    m_geom = nullptr;
    if (m_data)
        dGeomTriMeshDataDestroy(m_data);
}
