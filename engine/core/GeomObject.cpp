/*
 * Ties physics geoms to engine objects. GeomObject registers itself as the object data of its geom
 * and uses a user count to switch that geom on and off. GeomUserData is a reference-counted holder
 * of an optional box and sphere, each pointing back to it as proxy data, and answers queries about
 * radius, position and bounds from them. MatrixFromAxes stands apart and packs three vectors into
 * a matrix.
 */
#include "core/GeomObject.h"

#include "core/GeomBox.h"
#include "core/GeomSphere.h"
#include "ode/OdeLayer.h"

#include <cmath>

IMPLEMENT_RTCLASS(GeomObject, Object, nullptr)
IMPLEMENT_RTCLASS(GeomObjectWater, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectLandscape, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectStatics, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectPassCell, GeomObject, nullptr)
IMPLEMENT_RTCLASS(GeomObjectRoad, GeomObject, nullptr)

Object* GeomObject::Clone()
{
    // A clone is a fresh default object of the same class: geom, mesh data and users are not
    // carried over.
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
    // The category is bit 0 and the collide mask holds every bit but that one, so two geoms set up
    // here do not pair with each other.
    dGeomSetCategoryBits(geom, 1);
    dGeomSetCollideBits(geom, 0xFFFFFFFEu);
    OdeLayer::dGeomSetObjectData(geom, this);
    // The ray queries keep copies of still geometry's boxes: they hear of
    // every move of it, and of this geom taking a record's place.
    OdeLayer::dGeomWatchPlacement(geom);
    if (m_userCount == 0)
        dGeomDisable(geom);
}

void GeomObject::AddUser()
{
    // Only the step from 0 to 1 enables the geom; further users just raise the count.
    if (m_userCount == 0)
        EnableGeom();
    ++m_userCount;
}

void GeomObject::RemoveUser()
{
    // Each call must match an earlier AddUser: an extra one takes the count to -1, and the next
    // AddUser would then not enable the geom.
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
    // Without this flag the geom and mesh data are left alone and their pointers stay set, while
    // the vertex and index arrays are freed either way.
    if (m_releaseGeom)
    {
        // The mesh geom refers to its data: the geom goes first.
        if (m_geom)
            OdeLayer::dGeomDestroy(m_geom);
        if (m_triMeshData)
            dGeomTriMeshDataDestroy(m_triMeshData);
        // Cleared so that a second Release does not destroy them again.
        m_geom = nullptr;
        m_triMeshData = nullptr;
    }
    KFree(m_vertices);
    KFree(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
}

namespace {

SensorSphereMaker g_sensorSphereMaker = nullptr;

}  // namespace

SensorSphereMaker GeomUserData::SetSensorSphereMaker(SensorSphereMaker maker)
{
    // The former maker is handed back so the caller can reinstall it later.
    SensorSphereMaker previous = g_sensorSphereMaker;
    g_sensorSphereMaker = maker;
    return previous;
}

int GeomUserData::Release()
{
    // The count is kept in a local because the object may be gone by the return.
    int left = --m_refCount;
    if (left <= 0)
        delete this;
    return left;
}

void GeomUserData::Init()
{
    m_ownerId = -1;
    m_owner = nullptr;
    m_ownerKind = GEOM_OWNER_NONE;
}

void GeomUserData::Clear()
{
    delete m_sphere;
    delete m_box;
    m_sphere = nullptr;
    m_box = nullptr;
}

void GeomUserData::Enable()
{
    if (m_sphere)
        m_sphere->Enable();
    if (m_box)
        m_box->Enable();
    // The state is recorded even when neither shape exists.
    m_enabled = true;
}

void GeomUserData::Disable()
{
    if (m_sphere)
        m_sphere->Disable();
    if (m_box)
        m_box->Disable();
    m_enabled = false;
}

float GeomUserData::GetRadius() const
{
    return m_sphere ? float(dGeomSphereGetRadius(m_sphere->GetGeom())) : 0.0f;
}

CVector GeomUserData::GetPosition() const
{
    if (!m_sphere)
        return CVector(0, 0, 0);
    const dReal* p = dGeomGetPosition(m_sphere->GetGeom());
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

Quaternion GeomUserData::GetRotation() const
{
    return m_sphere ? m_sphere->GetQuaternion() : Quaternion();
}

AABB GeomUserData::GetAABB() const
{
    AABB box;
    if (m_sphere)
        box = m_sphere->GetAABB();
    if (m_box)
    {
        // With no sphere the box's bounds replace the default AABB instead of being merged into
        // it, so its initial contents cannot affect the result.
        if (m_sphere)
            box.Merge(m_box->GetAABB());
        else
            box = m_box->GetAABB();
    }
    return box;
}

bool GeomUserData::MakeSphere(float radius)
{
    // An installed maker takes precedence over the plain sphere. The pointer is overwritten
    // without a delete, so an existing sphere has to go through Clear first.
    m_sphere = g_sensorSphereMaker ? g_sensorSphereMaker(1, this, radius) : CreateGeomSphere(nullptr, nullptr, radius);
    if (m_sphere)
        OdeLayer::dGeomSetProxyData(m_sphere->GetGeom(), this);
    return m_sphere != nullptr;
}

void GeomUserData::MakeBoxAndSphere(const CVector& sides, const CVector& position, const Quaternion& rotation)
{
    m_box = CreateGeomBox(nullptr, sides, nullptr);
    if (!m_box)
        return;
    OdeLayer::dGeomSetProxyData(m_box->GetGeom(), this);
    OdeLayer::dGeomSetPosition(m_box->GetGeom(), position.x, position.y, position.z);
    m_box->SetQuaternion(rotation);
    // Lengths are read back because thin sides were raised. Half the diagonal reaches the corners:
    // sides 2, 3 and 6 give a radius of 3.5.
    const CVector real = m_box->GetLengths();
    if (MakeSphere(0.5f * std::sqrt(real.LengthSq())))
        OdeLayer::dGeomSetPosition(m_sphere->GetGeom(), position.x, position.y, position.z);
}

CMatrix MatrixFromAxes(const CVector& a0, const CVector& a1, const CVector& a2)
{
    CMatrix m;
    const CVector* axes[3] = {&a0, &a1, &a2};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        // Each axis fills a column: a1 = (4, 5, 6) puts 4, 5 and 6 into m[0][1], m[1][1] and
        // m[2][1]. The fourth row and column stay 0, m[3][3] included.
        m.m[0][j] = axes[j]->x;
        m.m[1][j] = axes[j]->y;
        m.m[2][j] = axes[j]->z;
    }
    return m;
}
