#pragma once
// What the object fuzz targets share: one fixture model answered for every
// name, a small world, the scene host over them, a player whose vehicle is
// an object's id, an assertion hook that only counts, the input's first
// element of a name, and the run-time states of a list of objects saved.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

namespace fuzz {

// Every name is the one model the target builds.
class FixtureModels : public test::ModelItemServer
{
public:
    AnimatedModel model;

protected:
    bool FindModel(int, AnimatedModel*& found) override
    {
        found = &model;
        return true;
    }
};

class FixtureWorld : public SceneWorld
{
public:
    int GetLandSize() override { return 16; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    SceneTerrain* GetLandscape() override { return nullptr; }
    SceneGraph* GetSceneGraph() override { return nullptr; }
};

// A recording device, the world above, live counters and the server slots;
// a target that needs more of the application derives from it.
class FixtureHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return &world; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice device;
    FixtureWorld world;
    NameIndexRegistry statistics;
    SceneServers servers;
};

class Player : public Obj, public IPlayer
{
public:
    Player() : Obj(nullptr) {}
    Obj* GetVehicle() const override { return theObjects ? theObjects->GetEntityByObjId(vehicleId) : nullptr; }
    int vehicleId = -1;
};

// Fatal data errors are what the inputs are for: they are counted, never
// acted on.
inline int& AssertionCount()
{
    static int count = 0;
    return count;
}

inline void CountAssertion(const char*, const char*, int)
{
    ++AssertionCount();
}

// The document's first top-level element of the name; null when there is
// none (or no document).
inline ref_ptr<XmlNode> FirstElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> element(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!element || !doc->FirstChild(element.get(), name) || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

// A new object of the level's prototype, as the level's container makes
// one; its id, or -1.
inline int CreateObject(test::PhysicsLevel& level, const char* prototype, int belong)
{
    return level.world.container->CreateNewObject(level.prototypes.GetPrototypeId(CStr(prototype)), CStr(), -1,
                                                  belong);
}

// The run-time state of each object of the ids still alive, an "Object"
// element each, appended to saved.
template <typename Ids>
void SaveRuntimeStates(ObjContainer* objects, const Ids& ids, XmlDocument* saved)
{
    for (int id : ids)
        if (Obj* object = objects->GetEntityByObjId(id))
        {
            ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
            saved->AppendChild(state.get());
            object->SaveRuntimeToXML(saved, state.get());
        }
}

}  // namespace fuzz
