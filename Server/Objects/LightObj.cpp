/*
 * Gives or takes the scene nodes of all light objects in one sweep, following the shadow flag of
 * the server's world. SwitchAllByDayTime reads the flag once, gathers the lights from the object
 * table, then builds or deletes their nodes in a second pass. The remaining code ties the class to
 * its prototype, base class and property table.
 */
#include "Server/Objects/LightObj.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "core/Assert.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <vector>

Obj* LightObjPrototypeInfo::CreateObject()
{
    return new LightObj(this);
}

namespace {

Object* CreateLightObjDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* LightObjBase()
{
    return SgNodeObj::GetStaticClass();
}

bool ShadowsVisible()
{
    SceneWorld* world = ServerWorld();
    // Without a world shadows count as visible, so a sweep then deletes the nodes.
    return world ? world->IsShadowVisible() : true;
}

}  // namespace

rtClass LightObj::s_rtClass = {"LightObj", sizeof(LightObj), &CreateLightObjDirectly, &LightObjBase, -1, nullptr, 0};

PropertyTable LightObj::s_properties(&SgNodeObj::s_properties);

LightObj::LightObj(const LightObjPrototypeInfo* info) : SgNodeObj(info) {}

LightObj::~LightObj() {}

Object* LightObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

LightObjPrototypeInfo* LightObj::GetPrototypeInfo() const
{
    return dynamic_cast<LightObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void LightObj::RegisterPropertyNames() {}

void LightObj::SwitchAllByDayTime()
{
    if (!theObjects)
        return;
    const bool shadows = ShadowsVisible();
    // Collected first: building a node must not walk a table it may touch.
    std::vector<LightObj*> lights;
    const ObjSlotTable& table = theObjects->GetAllObjects();
    // The links are slot numbers, and a negative one ends the walk.
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
        if (LightObj* light = dynamic_cast<LightObj*>(table.GetRecord(slot).m_object))
            lights.push_back(light);
    for (LightObj* light : lights)
    {
        if (shadows)
            light->DeleteNode();
        else
            light->BuildNode();
    }
}
