#pragma once
// What the object fuzz targets share: one fixture model answered for every
// name, a small world, the scene host over them, a player whose vehicle is
// an object's id, an assertion hook that only counts, the input's first
// element of a name, and the run-time states of a list of objects saved.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "FuzzSupport.h"
#include "Server/DynamicScene.h"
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

#include <cstdio>
#include <string>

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

// A bone of the model at the point, unturned, under the parent (-1 for
// the root).
inline void AddBone(AnimatedModel& model, const char* name, const CVector& at, int parent)
{
    ModelBone bone{};
    bone.position = at;
    bone.rotation = Quaternion();
    std::snprintf(bone.name, sizeof bone.name, "%s", name);
    bone.id = int32_t(model.m_bones.size());
    bone.parent = parent;
    model.m_bones.push_back(bone);
    model.m_boneCount = int16_t(model.m_bones.size());
}

// A unit box and one sequence per action 0 .. 5, frames long: no meshes,
// so the parts' triangle data stays out.
inline void AddBoxAndActions(AnimatedModel& model, int frames)
{
    CollisionPrimitive box;
    box.position = CVector(0, 0, 0);
    box.size = CVector(1, 1, 1);
    model.m_collisionPrimitives.push_back(box);
    for (int16_t& entry : model.m_actionTable)
        entry = -1;
    for (int action = 0; action < 6; ++action)
    {
        ModelSequence sequence;
        sequence.frameCount = int16_t(frames);
        sequence.ticksPerFrame = 1;
        sequence.actionId = action;
        model.m_sequences.push_back(sequence);
        model.m_actionTable[action] = int16_t(action);
    }
    model.m_sequenceCount = 6;
}

// The player, driving a plain body of belong 1 at the point with its body
// off (none when the level has no "plain" prototype), made the global
// player.
inline Player* AddPlayerInPlainVehicle(test::PhysicsLevel& level, const CVector& at)
{
    PhysicObj* vehicle = level.Create<PhysicObj>("plain");
    Player* player = new Player;
    level.world.container->AddObject(player);
    if (vehicle)
    {
        vehicle->SetBelong(1);
        vehicle->SetPosition(at);
        vehicle->DisableBody();
        player->vehicleId = vehicle->GetId();
    }
    SetGlobalPlayer(player);
    return player;
}

// The saved states written through a real file at path, then the level
// emptied for the next input: no player, no objects, no events.
inline void SaveAndClear(test::PhysicsLevel& level, XmlDocument* saved, const std::string& path)
{
    SaveFuzzDocument(saved, path);
    SetGlobalPlayer(nullptr);
    level.world.container->RemoveAllObjects(true);
    level.world.events.Init();
}

// One input on a level that lives across inputs: the bytes read as a
// document through a real file and handed to exercise, then the level
// emptied, its container checked whole and its events dropped.
template <class Level, class Exercise>
void RunLevelInput(Level& level, const char* tag, const unsigned char* data, size_t size, Exercise exercise)
{
    const std::string& path = FuzzFile(tag);
    WriteFuzzFile(path, data, size);
    if (ref_ptr<XmlDocument> doc = ReadFuzzDocument(path))
        exercise(doc.get());
    theObjects->RemoveAllObjects(true);
    FuzzCheck(theObjects->Validate(), "the container is inconsistent");
    level.events.Init();
    std::remove(path.c_str());
}

}  // namespace fuzz
