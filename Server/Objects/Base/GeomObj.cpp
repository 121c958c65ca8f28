// GeomObj: the box, its mass and its place in the collision space and cells.
#include "Server/Objects/Base/GeomObj.h"

#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/Log.h"
#include "landscape/CollisionCell.h"

#include <algorithm>

namespace {

// Fills the factory slot of the class record. The constructor needs a prototype info, so objects
// are made through GeomObjPrototypeInfo::CreateObject instead.
Object* CreateGeomObjDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* GeomObjBase()
{
    return PhysicObj::GetStaticClass();
}

}  // namespace

rtClass GeomObj::s_rtClass = {"GeomObj", sizeof(GeomObj), &CreateGeomObjDirectly, &GeomObjBase, -1, nullptr, 0};

Obj* GeomObjPrototypeInfo::CreateObject()
{
    return new GeomObj(this);
}

Object* GeomObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

GeomObj::GeomObj(const GeomObjPrototypeInfo* info) : PhysicObj(info)
{
    // The mass stays zero until SetBox fills it; before that there is no box either, and SetupGeom
    // returns early.
    dMassSetZero(&m_mass);
}

GeomObj::~GeomObj()
{
    delete m_boxGeom;
    m_boxGeom = nullptr;
}

GeomObjPrototypeInfo* GeomObj::GetPrototypeInfo() const
{
    return static_cast<GeomObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void GeomObj::SyncNode()
{
    // An ODE space is itself a geom, which is what makes this cast valid. When the object owns its
    // space and that space is disabled, nothing is drawn, even if the box is enabled.
    if (m_isSpaceOwner && m_space && !dGeomIsEnabled(reinterpret_cast<dGeomID>(m_space)))
        return;
    if (m_boxGeom && m_boxGeom->IsEnabled())
        DebugDrawGeom(m_boxGeom->GetGeom());
}

void GeomObj::DisableCollision(bool alsoMark)
{
    PhysicObj::DisableCollision(alsoMark);
    if (m_boxGeom)
        m_boxGeom->Disable();
}

void GeomObj::EnableCollision(bool alsoMark)
{
    PhysicObj::EnableCollision(alsoMark);
    if (m_boxGeom)
        m_boxGeom->Enable();
}

void GeomObj::LinkToCells()
{
    if (m_boxGeom)
        m_boxGeom->LinkToCells(GetId(), nullptr);
}

void GeomObj::UnlinkFromCells()
{
    if (m_boxGeom)
        m_boxGeom->UnlinkFromCells(GetId());
}

void GeomObj::RefreshCellLinks()
{
    if (m_boxGeom)
        m_boxGeom->RelinkToCells(GetId());
}

GeomCellRect GeomObj::GetCellRect()
{
    return m_boxGeom ? m_boxGeom->GetCellRect() : GeomCellRect();
}

void GeomObj::SetSpace(dSpaceID space)
{
    if (m_boxGeom)
        m_boxGeom->AddToSpace(space);
    PhysicObj::SetSpace(space);
}

void GeomObj::SetBox(const CVector& size, float mass, float factor, bool boxInertia)
{
    // The old box goes first, so a call can also resize an existing object. If no new box can be
    // made, the pointer is null and SetupGeom does nothing.
    delete m_boxGeom;
    m_boxGeom = CreateGeomBox(nullptr, size, nullptr);
    if (m_boxGeom)
        OdeLayer::dGeomSetObjectData(m_boxGeom->GetGeom(), this);
    // The mass takes the sides the box really got: a side of 0 would make
    // the library divide by a zero mass.
    const CVector sides = m_boxGeom ? m_boxGeom->GetLengths() : size;
    // The factor changes only the inertia, not the total mass. For sides (2, 1, 4) and a factor of
    // 0.5, the box form uses sides (1, 0.5, 2) and the sphere form a radius of 2.
    if (boxInertia)
        dMassSetBoxTotal(&m_mass, mass, sides.x * factor, sides.y * factor, sides.z * factor);
    else
        dMassSetSphereTotal(&m_mass, mass, factor * std::max(sides.x, std::max(sides.y, sides.z)));
    // Must come last, since it uses both the new box and the new mass.
    SetupGeom();
}

void GeomObj::SetupGeom()
{
    if (!m_boxGeom)
        return;
    CreateOwnSpace(false);
    m_boxGeom->AddToSpace(m_space);
    m_boxGeom->SetBody(m_body);
    // The centring is done on a copy, so m_mass keeps the values its creator set.
    dMass working;
    dMassSetZero(&working);
    dMassAdd(&working, &m_mass);
    m_massCenterOffset = CVector(float(working.c[0]), float(working.c[1]), float(working.c[2]));
    // ODE expects a body's mass to be centred on the body's origin. The masses SetBox makes are
    // centred already, so for them the offset and this shift are zero.
    dMassTranslate(&working, -working.c[0], -working.c[1], -working.c[2]);
    // The negated comparison also catches a NaN mass. A mass of 0.0005, for example, is logged and
    // replaced on the body by a sphere of mass 1 and radius 1, while m_mass is left alone.
    if (!(working.mass >= 0.001))
    {
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: mass is too low: %.3f for ", working.mass) + Describe());
        dMassSetSphereTotal(&working, 1, 1);
    }
    dBodySetMass(m_body, &working);
}
