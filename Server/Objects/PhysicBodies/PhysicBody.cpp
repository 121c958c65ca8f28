// PhysicBody: construction and destruction, the class and its family, the
// geoms' spaces, switches and collision cells.
#include "Server/Objects/PhysicBodies/PhysicBody.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/BoxyBody.h"
#include "Server/Objects/PhysicBodies/GenericBody.h"
#include "Server/Objects/PhysicBodies/PhysicBodyPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/RayBody.h"
#include "Server/Objects/PhysicBodies/SphericBody.h"
#include "core/Assert.h"
#include "core/GeomTransform.h"
#include "core/Kernel.h"

IMPLEMENT_ABSTRACT_RTCLASS(PhysicBody, Obj, nullptr)

PhysicBody::PhysicBody(const PhysicBodyPrototypeInfo* info) : Obj(info)
{
    dMassSetZero(&m_mass);
    if (info)
    {
        m_modelName = info->m_modelFile;
        m_geomInfos = info->m_geomInfos;
        m_trimeshAllowed = info->m_trimeshAllowed;
    }
    // A single transform stands in, however many records were copied; CreateGeoms later replaces
    // it with one per record.
    if (GeomTransform* transform = CreateGeomTransform(GetRootCollisionSpace(), &OnGeomMoved))
        m_geoms.push_back(transform);
}

PhysicBody::PhysicBody() : PhysicBody(CStr("BOX")) {}

PhysicBody::PhysicBody(const CStr& modelName) : m_modelName(modelName)
{
    dMassSetZero(&m_mass);
    // The default record matches the one transform made below. Its kind is MODEL_GEOM_NONE, so
    // building geoms from it would log and assert.
    m_geomInfos.resize(1);
    if (GeomTransform* transform = CreateGeomTransform(nullptr, &OnGeomMoved))
        m_geoms.push_back(transform);
}

PhysicBody::~PhysicBody()
{
    // The geoms go first because mesh geoms read the arrays held by m_geomInfos; that member is
    // destroyed only after this destructor's body has run.
    DestroyGeoms();
    DeleteCurrentNode();
}

rtClass* PhysicBody::GetFamilyClass() const
{
    return PhysicBody::GetStaticClass();
}

bool PhysicBody::CanHaveChild(const rtClass*) const
{
    return false;
}

void PhysicBody::RegisterClasses()
{
    if (!g_Kernel)
        return;
    rtClass* records[] = {PhysicBody::GetStaticClass(), SimplePhysicBody::GetStaticClass(),
                          BoxyBody::GetStaticClass(),   SphericBody::GetStaticClass(),
                          GenericBody::GetStaticClass(), RayBody::GetStaticClass()};
    // A class whose name the kernel already knows is passed over, so a second call registers
    // nothing twice.
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}

// ---- owner

Obj* PhysicBody::GetOwnerObj() const
{
    return m_owner;
}

int PhysicBody::GetOwnerId() const
{
    return m_owner ? m_owner->GetId() : -1;
}

void PhysicBody::SetOwner(PhysicObj* owner)
{
    // Setting the same owner again does nothing. If that owner has since received another physics
    // body, AttachGeomsToOwner has to be called directly.
    if (owner == m_owner)
        return;
    // The owner is stored before attaching because AttachGeomsToOwner reads it. A null owner
    // leaves the geoms with a null body.
    m_owner = owner;
    AttachGeomsToOwner();
}

float PhysicBody::GetMass()
{
    return float(m_mass.mass);
}

// ---- spaces and switches

void PhysicBody::AddGeomsToSpace(dSpaceID space)
{
    for (GeomTransform* geom : m_geoms)
        geom->AddToSpace(space);
}

void PhysicBody::DisableGeoms()
{
    for (GeomTransform* geom : m_geoms)
        geom->Disable();
}

void PhysicBody::EnableGeoms()
{
    for (GeomTransform* geom : m_geoms)
        geom->Enable();
}

void PhysicBody::SetGeomsStaticInContacts()
{
    for (GeomTransform* geom : m_geoms)
        geom->SetStaticInContacts();
}

// ---- collision cells

void PhysicBody::LinkGeomsToCells()
{
    // The owner's id is read at each call, here and when unlinking. Geoms linked under one owner
    // must therefore be unlinked before the owner changes, or the unlink would name another id.
    const int id = GetOwnerId();
    for (GeomTransform* geom : m_geoms)
        geom->LinkToCells(id, nullptr);
}

void PhysicBody::UnlinkGeomsFromCells()
{
    const int id = GetOwnerId();
    for (GeomTransform* geom : m_geoms)
        geom->UnlinkFromCells(id);
}

void PhysicBody::RelinkGeomsToCells()
{
    const int id = GetOwnerId();
    for (GeomTransform* geom : m_geoms)
        geom->RelinkToCells(id);
}

GeomCellRect PhysicBody::GetCellRect()
{
    // A body's cells are its owner's.
    AssertFailed("0", __FILE__, __LINE__);
    return GeomCellRect();
}
