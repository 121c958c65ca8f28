/*
 * Gives the simple bodies one shared family class and lets their constructors put a geom of their
 * own into the body's first transform.
 */
#include "Server/Objects/PhysicBodies/SimplePhysicBody.h"

#include "core/GeomTransform.h"

IMPLEMENT_ABSTRACT_RTCLASS(SimplePhysicBody, PhysicBody, nullptr)

rtClass* SimplePhysicBody::GetFamilyClass() const
{
    return SimplePhysicBody::GetStaticClass();
}

void SimplePhysicBody::ReplaceFirstShape(Geom* shape)
{
    if (m_geoms.empty())
    {
        delete shape;
        return;
    }
    m_geoms.front()->SetGeom(shape);
}
