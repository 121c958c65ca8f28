#pragma once
// The complex objects' fixture: the vehicle parts' level with a resource
// tree, models built in code whose load points (bones) stand at known
// places, and the prototypes of tests/data/Server/complex/complex.xml:
// a tank whose description tree is HULL -> TURRET -> GUN (with SIDE and a
// load-point-less REAR on the hull), parts of each kind (the test classes
// of ComplexTestClasses.h) and the "vehicleSplinter" prototype.
#include "ComplexTestClasses.h"
#include "../PhysicBodies/VehiclePartTestSupport.h"

#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/ResourceManager.h"
#include "core/XmlFile.h"
#include "models/AnimatedModelInstance.h"

#include <cmath>
#include <string>
#include <vector>

namespace test {

// Bone b of the model at the position, turned by the rotation.
inline void PlaceBone(AnimatedModel& model, int bone, const CVector& position, const Quaternion& rotation = Quaternion())
{
    model.m_bones[size_t(bone)].position = position;
    model.m_bones[size_t(bone)].rotation = rotation;
}

// Where the part stands in the object's frame: its geoms are shifted by the
// object's mass offset, since the body sits at the mass centre.
inline CVector PlaceInObject(const ComplexPhysicObj* object, const VehiclePart* part)
{
    return part->GetGeomOrigin() + object->GetMassCenterOffset();
}

inline Quaternion TurnAboutY(float angle)
{
    Quaternion q;
    q.FromAxisAngle(CVector(0, 1, 0), angle);
    return q;
}

// The message host that also keeps the nodes it made, newest last.
class NodeNotingHost : public MessageHost
{
public:
    SgNode* CreateNodeFromId(int id) override
    {
        SgNode* node = MessageHost::CreateNodeFromId(id);
        if (node)
            created.push_back(node);
        return node;
    }
    std::vector<SgNode*> created;  // not owned; valid only while their owners keep them
};

inline PrototypeInfo* CreateComplexTestInfo(const CStr& className)
{
    PrototypeInfo* info = CreateComplexClassInfo(className);
    return info ? info : CreatePartInfo(className);
}

class ComplexLevelTest : public PartLevelTest
{
protected:
    ComplexLevelTest() : m_previousResources(g_ResourceManager)
    {
        RegisterComplexTestClasses();
        SimplePhysicObj::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateComplexTestInfo);
        resources.LoadResourceTypes(DataPath("resourcetypes.xml").c_str());
        g_ResourceManager = &resources;
        AddComplexModels();
        const std::string prototypes = DataPath("complex.xml");
        level->prototypes.LoadPrototypes(prototypes.c_str());
        level->prototypes.RefreshPrototypes(prototypes.c_str());
        m_previousHost = messages.TakeOver(host);
    }
    ~ComplexLevelTest() override
    {
        level->world.container->RemoveAllObjects(true);
        SetServerHost(m_previousHost);
        g_ResourceManager = m_previousResources;
    }

    static std::string DataPath(const char* name)
    {
        return std::string(PV_TEST_DATA) + "/Server/complex/" + name;
    }
    // The hull carries the turret 2 m up and the side part 3 m ahead, a
    // quarter turned; the turret carries the gun 1.5 m ahead, its turning
    // limits stored for the z axis.
    void AddComplexModels()
    {
        hullModel = &AddModel("hull");
        BuildGroupModel(*hullModel, {1}, {"root", "LP_TURRET", "LP_SIDE"});
        PlaceBone(*hullModel, 0, CVector(0, 0, 0));
        PlaceBone(*hullModel, 1, CVector(0, 2, 0));
        PlaceBone(*hullModel, 2, CVector(1, 0, 3), TurnAboutY(1.5707964f));
        turretModel = &AddModel("turret");
        BuildGroupModel(*turretModel, {1}, {"root", "LP_GUN", "LP_GUN2"});
        PlaceBone(*turretModel, 0, CVector(0, 0, 0));
        PlaceBone(*turretModel, 1, CVector(0, 0, 1.5f));
        PlaceBone(*turretModel, 2, CVector(0.5f, 0, 1.5f));
        JointLimit limit;
        limit.id = 1;
        limit.lower = CVector(0, 0, -1.0f);
        limit.upper = CVector(0, 0, 0.2f);
        turretModel->m_rotationLimits[1] = limit;
        for (const char* name : {"gun", "barrel", "box", "splinter", "ET_PS_HARD_BLOW"})
        {
            AnimatedModel& model = AddModel(name);
            BuildGroupModel(model, {1});
            PlaceBone(model, 0, CVector(0, 0, 0));
            model.m_skins.resize(4);
            blowModel = &model;
        }
        // Four skins each, so that a skin number reaches the parts' nodes.
        hullModel->m_skins.resize(4);
        turretModel->m_skins.resize(4);
    }

    TestComplex* Tank(const char* prototype = "tank") { return level->Create<TestComplex>(prototype); }
    template <class T = VehiclePart>
    T* Part(const char* prototype)
    {
        return level->Create<T>(prototype);
    }
    int Count() const { return level->world.container->size(); }
    int CountMessages(int type) const
    {
        int count = 0;
        for (const auto& message : messages.messages)
            count += message.type == type;
        return count;
    }
    std::vector<TestSplinter*> Splinters() const
    {
        std::vector<TestSplinter*> found;
        const ObjSlotTable& all = level->world.container->GetAllObjects();
        for (int slot = all.GetHead(); slot >= 0; slot = all.GetRecord(slot).m_next)
            if (TestSplinter* splinter = dynamic_cast<TestSplinter*>(all.GetRecord(slot).m_object))
                if (!splinter->IsRemoved())
                    found.push_back(splinter);
        return found;
    }

    ResourceManager resources;
    NodeNotingHost messages;
    AnimatedModel* hullModel = nullptr;
    AnimatedModel* turretModel = nullptr;
    AnimatedModel* blowModel = nullptr;  // the default blow effect's

private:
    ResourceManager* m_previousResources;
    ServerHost* m_previousHost = nullptr;
};

}  // namespace test
