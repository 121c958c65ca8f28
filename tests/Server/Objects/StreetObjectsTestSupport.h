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
// s).
#include "Base/SimpleObjTestSupport.h"

#include "Server/ExternalPaths.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/BlastWave.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/ParticleSplinter.h"
#include "Server/Objects/PhysicUnit.h"
#include "core/XmlTestSupport.h"
#include "core/ref_ptr.h"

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

class StreetObjectsTest : public SimpleObjTest
{
protected:
    StreetObjectsTest()
    {
        for (rtClass* record : {DummyObject::GetStaticClass(), ParticleSplinter::GetStaticClass(),
                                BlastWave::GetStaticClass(), PhysicUnit::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        DummyObject::RegisterPropertyNames();
        PhysicUnit::RegisterPropertyNames();
        street.servers = host.servers;
        street.world.scene = host.world.scene;
        street.world.land = host.world.land;
        street.game = host.game;
        m_previousHost = SetServerHost(&street);
        SetPhysicUnitPathSource(&paths);
        PrototypeManager::SetInfoFactory(CreateStreetInfo);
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

    StreetHost street;
    ExternalPaths paths;
    ref_ptr<XmlDocument> xml;

private:
    ServerHost* m_previousHost = nullptr;
};

}  // namespace test
