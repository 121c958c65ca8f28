#pragma once
// The fixture of what a vehicle knocks over, blows up or runs down: the
// simple objects' level (physics, container, cells, models server, scene
// graph) with prototypes of dummy objects, particle splinters, blast waves
// and walking units, the real classes registered, a host that records the
// camera shakes and the guide lines, and the level's external paths.
//
// Prototypes: "dummy" (a dummy object of the model "crate"), "still" (the
// same without physics and geometry), "particleSplinter", "wave" (radius
// 10, force 100, damage 50, effect "boom"), "quietWave" (no effect),
// "walker" (a unit of the model "crate": 2 m/s, 90 degrees/s, rest up to 4
// s), the breakables "post" (not destroyable), "lamp" (destroyable, with the
// blast wave "bigWave", force 20000, and an effect) and "fence" (destroyable, no wave), the
// light "bulb", the ropes "rope" (model "cable", 4 m along z, breakable),
// "wholeRope" (cannot break) and "blindRope" (a model without skeleton), and
// the broken forms' prototypes.
#include "Base/SimpleObjTestSupport.h"

#include "Server/ExternalPaths.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Objects/BlastWave.h"
#include "Server/Objects/BreakableObject.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/RopeObj.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/ParticleSplinter.h"
#include "Server/Objects/PhysicUnit.h"
#include "Server/Objects/Base/JointedObj.h"
#include "core/XmlTestSupport.h"
#include "support/FakeClock.h"
#include "core/ref_ptr.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

inline PrototypeInfo* CreateStreetInfo(const CStr& className)
{
    if (className == "DummyObject")
        return new DummyObjectPrototypeInfo;
    if (className == "ParticleSplinter")
        return new ParticleSplinterPrototypeInfo;
    if (className == "BlastWave")
        return new BlastWavePrototypeInfo;
    if (className == "PhysicUnit")
        return new PhysicUnitPrototypeInfo;
    if (className == "BreakableObject")
        return new BreakableObjectPrototypeInfo;
    if (className == "RopeObj")
        return new RopeObjPrototypeInfo;
    if (className == "LightObj")
        return new LightObjPrototypeInfo;
    if (PrototypeInfo* info = CreateCompositePrototypeInfo(className))
        return info;
    return CreateSimpleInfo(className);
}

// The model scene's host that also records the camera shakes and lines.
class StreetHost : public ModelSceneHost
{
public:
    struct Shake
    {
        CVector centre;
        float radius;
        float intensity;
    };
    struct Line
    {
        CVector from, to;
        uint32_t colour;
    };
    void StartCameraShake(const CVector& centre, float radius, float intensity) override
    {
        shakes.push_back({centre, radius, intensity});
    }
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override
    {
        lines.push_back({from, to, colour});
    }
    CStr GetLevelName() override { return levelName; }
    std::vector<Shake> shakes;
    std::vector<Line> lines;
    CStr levelName;
};

// What the lamp-post scenario leaves.
struct LampPostResult
{
    uint64_t hash = 1469598103934665603ull;
    int destroyedAt = -1;        // the step the lamp went, -1 never
    int waveCollidedAt = -1;     // the step the wave's sphere joined the main space
    bool ropeBroken = false;
    bool lightsRemoved = false;
    bool vehiclePushed = false;  // its speed changed by more than 0.5 m/s in the wave's frame
};

class StreetObjectsTest : public SimpleObjTest
{
protected:
    StreetObjectsTest()
    {
        for (rtClass* record : {DummyObject::GetStaticClass(), ParticleSplinter::GetStaticClass(),
                                BlastWave::GetStaticClass(), PhysicUnit::GetStaticClass(),
                                BreakableObject::GetStaticClass(), RopeObj::GetStaticClass(),
                                SgNodeObj::GetStaticClass(), LightObj::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterCompositeClasses();
        DummyObject::RegisterPropertyNames();
        PhysicUnit::RegisterPropertyNames();
        street.servers = host.servers;
        street.world.scene = host.world.scene;
        street.world.land = host.world.land;
        street.game = host.game;
        m_previousHost = SetServerHost(&street);
        SetPhysicUnitPathSource(&paths);
        PrototypeManager::SetInfoFactory(CreateStreetInfo);
        // The rope's model: 4 m long along z, with a skeleton.
        AnimatedModel& cable = AddModel("cable");
        cable.m_boxMin = CVector(-0.05f, -0.05f, 0);
        cable.m_boxMax = CVector(0.05f, 0.05f, 4);
        AddBone(cable, "root", -1, CVector(0, 0, 0));
        LoadPrototypes(
            "<Prototypes>\n"
            "<Prototype Class=\"DummyObject\" Name=\"dummy\" ModelFile=\"crate\" Mass=\"4\" />\n"
            "<Prototype Class=\"DummyObject\" Name=\"still\" ModelFile=\"crate\" DisablePhysics=\"1\""
            " DisableGeometry=\"1\" />\n"
            "<Prototype Class=\"ParticleSplinter\" Name=\"particleSplinter\" ModelFile=\"crate\" />\n"
            "<Prototype Class=\"BlastWave\" Name=\"wave\" Radius=\"10\" WaveForceIntensity=\"100\""
            " WaveDamageIntensity=\"50\" Effect=\"boom\" />\n"
            "<Prototype Class=\"BlastWave\" Name=\"quietWave\" Radius=\"10\" WaveForceIntensity=\"100\" />\n"
            "<Prototype Class=\"PhysicUnit\" Name=\"walker\" ModelFile=\"crate\" WalkSpeed=\"2\" TurnSpeed=\"90\""
            " MaxStandTime=\"4\" />\n"
            "<Prototype Class=\"BreakableObject\" Name=\"post\" Size=\"0.5 4 0.5\" CriticalHitEnergy=\"100\""
            " DestroyEffectType=\"BLOW\" />\n"
            "<Prototype Class=\"BreakableObject\" Name=\"lamp\" Size=\"0.5 6 0.5\" Destroyable=\"1\""
            " CriticalHitEnergy=\"50\" BlastWave=\"bigWave\" BreakEffect=\"sparks\" />\n"
            "<Prototype Class=\"BlastWave\" Name=\"bigWave\" Radius=\"10\" WaveForceIntensity=\"20000\""
            " WaveDamageIntensity=\"50\" />\n"
            "<Prototype Class=\"BreakableObject\" Name=\"fence\" Size=\"2 1 0.2\" Destroyable=\"1\" />\n"
            "<Prototype Class=\"LightObj\" Name=\"bulb\" />\n"
            "<Prototype Class=\"RopeObj\" Name=\"rope\" ModelFile=\"cable\" BrokenModel=\"cable\""
            " Size=\"0.1 0.1 1\" />\n"
            "<Prototype Class=\"RopeObj\" Name=\"blindRope\" ModelFile=\"crate\" BrokenModel=\"cable\" />\n"
            "<Prototype Class=\"RopeObj\" Name=\"wholeRope\" ModelFile=\"cable\" Size=\"0.1 0.1 1\" />\n"
            "<Prototype Class=\"GeomObj\" Name=\"Member\" />\n"
            "<Prototype Class=\"JointedObj\" Name=\"RagDoll\" />\n"
            "<Prototype Class=\"JointedObj\" Name=\"brokenRope\" />\n"
            "<Prototype Class=\"CompositeObj\" Name=\"BrokenModel\" />\n"
            "</Prototypes>\n");
    }
    ~StreetObjectsTest() override
    {
        SetPhysicUnitPathSource(nullptr);
        SetServerHost(m_previousHost);
    }

    template <class T>
    T* MakeStreet(const char* prototype, const CVector& at = CVector(64, 5, 64))
    {
        T* object = level->Create<T>(prototype);
        if (object)
            object->SetPosition(at);
        return object;
    }
    // A bone with its rest position and rotation, its id its index.
    static void AddBone(AnimatedModel& model, const char* name, int parent, const CVector& position)
    {
        ModelBone bone = ModelBone();
        std::strncpy(bone.name, name, sizeof bone.name - 1);
        bone.id = int32_t(model.m_bones.size());
        bone.parent = parent;
        bone.position = position;
        bone.rotation = Quaternion();
        model.m_bones.push_back(bone);
        model.m_boneCount = int16_t(model.m_bones.size());
    }
    // The live objects of the class, in slot order.
    template <class T>
    std::vector<T*> LiveObjects()
    {
        std::vector<T*> found;
        const ObjSlotTable& table = level->world.container->GetAllObjects();
        for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
            if (table.IsUsed(slot))
                if (T* object = dynamic_cast<T*>(table.GetRecord(slot).m_object))
                    if (object->IsAlive())
                        found.push_back(object);
        return found;
    }
    // The first element of the text (the document stays in xml).
    ref_ptr<XmlNode> Parsed(const std::string& body, const char* name = "Object")
    {
        xml = test::Parse("<?xml version=\"1.0\" ?>\n" + body);
        ref_ptr<XmlNode> element(xml->CreateNode(XML_NODE_NONE, nullptr));
        xml->FirstChild(element.get(), name);
        return element;
    }
    void AddPath(const char* name, const std::vector<PathPoint>& points)
    {
        paths.SetPath(CStr(name), ExternalPath(points.begin(), points.end()));
    }

    // A 1000 kg box standing in for a vehicle (driving is not built here:
    // it is pushed along +x at 10 m/s) runs into a destroyable lamp post
    // that carries two lights and a rope to a second post; the lamp is
    // destroyed at the touch (the hit handler stands in: its rule is
    // that of the collision callbacks) and sets off its blast wave; a
    // walking unit stands near on a one-point path. Stepped, collided and
    // updated at 100 Hz with the frame counter advancing. The hash covers
    // the box's and the unit's positions to the millimetre and the live
    // counts of lamps, ropes, lights, waves and broken ropes, every step.
    LampPostResult RunLampPostScenario(int steps)
    {
        LampPostResult result;
        test::FakeClock clock;
        AIFrameTime::Set(0.01f, 0);
        BlastWave::BindCollisionHandler();
        level->AddStaticBox(CVector(128, 1, 40), CVector(64, -0.5f, 64), 0, 0);
        GeomObj* vehicle = level->CreateBox(CVector(2, 1, 4), 1000.0f, CVector(52, 1.0f, 64));
        vehicle->SetLinearVelocity(CVector(10, 0, 0));
        vehicle->LinkToCells();
        BreakableObject* lamp = MakeStreet<BreakableObject>("lamp", CVector(60, 0, 64));
        BreakableObject* far = MakeStreet<BreakableObject>("post", CVector(60, 0, 74));
        lamp->SetName(CStr("lamp1"));
        far->SetName(CStr("post2"));
        for (float side : {-1.0f, 1.0f})
        {
            LightObj* light = level->Create<LightObj>("bulb");
            light->SetPosition(lamp->GetPosition() + CVector(side, 5.5f, 0));
            lamp->AddChild(light);
        }
        RopeObj* rope = level->Create<RopeObj>("rope", "wire");
        RopePost post;
        post.m_serverObjName = CStr("lamp1");
        post.m_postTiePos = CVector(60, 5, 64);
        RopePost other = post;
        other.m_serverObjName = CStr("post2");
        other.m_postTiePos = CVector(60, 5, 74);
        rope->GetPosts() = {post, other};
        rope->PostLoadStep2();
        AddPath("corner", {{66, 58}});
        PhysicUnit* unit = MakeStreet<PhysicUnit>("walker", CVector(64, 0, 56));
        unit->SetWalkPathByName(CStr("corner"));
        const int lampId = lamp->GetId(), ropeId = rope->GetId(), unitId = unit->GetId();
        DynamicScene scene;
        ObjContainer& container = *level->world.container;
        float lastSpeed = vehicle->GetLinearVelocity().Length();
        for (int i = 0; i < steps; ++i)
        {
            scene.Collide(0.01f);
            scene.PhysicsStep(0.01f);
            clock.Advance(10);
            container.Update(0.01f, 0, false);
            Obj* standing = container.GetEntityByObjId(lampId);
            if (standing && standing->IsAlive() && vehicle->GetPosition().x + 1.0f >= 59.75f)
            {
                static_cast<BreakableObject*>(standing)->SetDestroyed();
                result.destroyedAt = i;
            }
            const std::vector<BlastWave*> waves = LiveObjects<BlastWave>();
            for (BlastWave* wave : waves)
                if (result.waveCollidedAt < 0 &&
                    dGeomGetSpace(wave->GetPhysicBody()->GetGeom(0)->GetGeom()) == GetRootCollisionSpace())
                    result.waveCollidedAt = i;
            const float speed = vehicle->GetLinearVelocity().Length();
            if (result.waveCollidedAt >= 0 && result.waveCollidedAt + 2 >= i && std::fabs(speed - lastSpeed) > 0.5f)
                result.vehiclePushed = true;
            lastSpeed = speed;
            container.ProcessQueues();
            const CVector v = vehicle->GetPosition();
            Obj* walker = container.GetEntityByObjId(unitId);
            const CVector u = walker ? static_cast<PhysicUnit*>(walker)->GetPosition() : CVector(0, 0, 0);
            for (float value : {v.x, v.y, v.z, u.x, u.z})
                HashValue(result.hash, int64_t(std::lround(value * 1000)));
            HashValue(result.hash, int64_t(LiveObjects<BreakableObject>().size()));
            HashValue(result.hash, int64_t(LiveObjects<RopeObj>().size()));
            HashValue(result.hash, int64_t(LiveObjects<LightObj>().size()));
            HashValue(result.hash, int64_t(waves.size()));
            HashValue(result.hash, int64_t(LiveObjects<JointedObj>().size()));
        }
        result.ropeBroken = container.GetEntityByObjId(ropeId) == nullptr;
        result.lightsRemoved = LiveObjects<LightObj>().empty();
        return result;
    }

    StreetHost street;
    ExternalPaths paths;
    ref_ptr<XmlDocument> xml;

private:
    ServerHost* m_previousHost = nullptr;
};

}  // namespace test
