#include "core/GeomObject.h"

#include "ode/OdeLayer.h"

IMPLEMENT_RTCLASS(GeomObject, Object, nullptr)
IMPLEMENT_RTCLASS(GeomObjectWater, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectLandscape, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectStatics, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectPassCell, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectRoad, GeomObject, nullptr)

Object* GeomObject::Clone()
{
    return new GeomObject;
}

Object* GeomObjectWater::Clone()
{
    return new GeomObjectWater;
}

Object* GeomObjectLandscape::Clone()
{
    return new GeomObjectLandscape;
}

Object* GeomObjectStatics::Clone()
{
    return new GeomObjectStatics;
}

Object* GeomObjectPassCell::Clone()
{
    return new GeomObjectPassCell;
}

Object* GeomObjectRoad::Clone()
{
    return new GeomObjectRoad;
}

void GeomObject::SetGeom(dGeomID geom)
{
    m_geom = geom;
    if (!geom)
        return;
    dGeomSetCategoryBits(geom, 1);
    dGeomSetCollideBits(geom, 0xFFFFFFFEu);
    OdeLayer::dGeomSetObjectData(geom, this);
    if (m_userCount == 0)
        dGeomDisable(geom);
}

void GeomObject::AddUser()
{
    if (m_userCount == 0)
        EnableGeom();
    ++m_userCount;
}

void GeomObject::RemoveUser()
{
    if (--m_userCount == 0)
        DisableGeom();
}

void GeomObject::SetCellBounds(int x0, int y0, int x1, int y1)
{
    m_cellRect[0] = x0;
    m_cellRect[1] = y0;
    m_cellRect[2] = x1;
    m_cellRect[3] = y1;
}

void GeomObject::Release()
{
    if (m_releaseGeom)
    {
        // The mesh geom refers to its data: the geom goes first.
        if (m_geom)
            OdeLayer::dGeomDestroy(m_geom);
        if (m_triMeshData)
            dGeomTriMeshDataDestroy(m_triMeshData);
        m_geom = nullptr;
        m_triMeshData = nullptr;
    }
    KFree(m_vertices);
    KFree(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
}

int GeomUserData::Release()
{
    int left = --m_refCount;
    if (left <= 0)
        delete this;
    return left;
}

void GeomUserData::Clear()
{
    delete m_sphere;
    delete m_box;
    m_sphere = nullptr;
    m_box = nullptr;
}

AABB GeomUserData::GetAABB() const
{
    AABB box;
    if (m_sphere)
        box = m_sphere->GetAABB();
    if (m_box)
    {
        if (m_sphere)
            box.Merge(m_box->GetAABB());
        else
            box = m_box->GetAABB();
    }
    return box;
}

void ToPhysicsQuaternion(const Quaternion& q, dQuaternion out)
{
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

Quaternion FromPhysicsQuaternion(const dQuaternion q)
{
    return Quaternion(float(q[1]), float(q[2]), float(q[3]), float(q[0]));
}
