/*
 * Builds a small level in which launchers and shells can be fired and their effects read back. The
 * constructor of ShellsLevelTest installs the prototype factory and registers the classes before
 * it loads the prototype files, which depend on both. A test then places guns, enemies and sinks,
 * drives them through SetFiring and Update, and collects the resulting shells from the container
 * by class. The relationship table and the grouping angle are global state: the fixture replaces
 * them while it lives and puts the earlier values back when it ends.
 */
#pragma once
// The launchers' and shells' fixture: the guns' level with the real
// launcher, shell, pusher, mine and location classes registered and the
// prototypes of tests/data/guns/guns.xml (the gun truck) and shells.xml; a
// box that adds up the damage dealt to it; a barrel of four fire points
// ("quadgun"), a tracer effect model, a node that journals the point
// properties set on it, a relationship where belongs 1 and 2 are enemies,
// and lookups of the objects of a class in the container.
#include "GunTestSupport.h"
#include "../VectorExpect.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/BlastWave.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Guns/Bullet.h"
#include "Server/Objects/Guns/BulletLauncher.h"
#include "Server/Objects/Guns/EngineOilLocation.h"
#include "Server/Objects/Guns/LocationPusher.h"
#include "Server/Objects/Guns/Mine.h"
#include "Server/Objects/Guns/MinePusher.h"
#include "Server/Objects/Guns/Mortar.h"
#include "Server/Objects/Guns/MortarShell.h"
#include "Server/Objects/Guns/MortarVolleyLauncher.h"
#include "Server/Objects/Guns/NailLocation.h"
#include "Server/Objects/Guns/PlasmaBunch.h"
#include "Server/Objects/Guns/PlasmaBunchLauncher.h"
#include "Server/Objects/Guns/Rocket.h"
#include "Server/Objects/Guns/RocketLauncher.h"
#include "Server/Objects/Guns/RocketVolleyLauncher.h"
#include "Server/Objects/Guns/SmokeScreenLocation.h"
#include "Server/Objects/Guns/Thunderbolt.h"
#include "Server/Objects/Guns/ThunderboltLauncher.h"
#include "Server/Objects/Guns/TurboAccelerationPusher.h"
#include "Server/Objects/VehicleSplinter.h"
#include "Server/Relationship.h"
#include "Server/Server.h"
#include "scene/ParticleNodeServices.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace test {

// Remembers the point lists of properties 9474 and 9475.
class PointsNode : public SgNode
{
public:
    bool SetPropertyRaw(int id, const void* value) override
    {
        // Other properties go on to the real node. The two recorded ones stop here and are
        // reported as accepted, so the base node does not see them.
        if (id != 9474 && id != 9475)
            return SgNode::SetPropertyRaw(id, value);
        const ParticlePoints& points = *static_cast<const ParticlePoints*>(value);
        // The passed struct only points at its array, so the points are copied; the journal stays
        // valid after the caller reuses its buffer.
        calls.push_back({id, std::vector<CVector>(points.points, points.points + points.count)});
        return true;
    }
    struct Call
    {
        int id;
        std::vector<CVector> points;
    };
    // One entry per call, in the order the calls came.
    std::vector<Call> calls;
};

// A target that adds up the damage dealt to it.
class DamageSink : public SimplePhysicObj
{
public:
    static rtClass* GetStaticClass()
    {
        // A function-local static gives one record for the whole process, so registration and
        // GetClass share the same address. The parent is given as a function and not as a pointer.
        static rtClass record = {"DamageSink", sizeof(DamageSink), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit DamageSink(const SimplePhysicObjPrototypeInfo* info) : SimplePhysicObj(info) {}
    // Nothing is passed on to the base class: the sink only keeps the tally, so a test can compare
    // the total with the damage expected, whatever its size.
    void Damage(const DamageInfo& damage) override
    {
        total += damage.m_damage;
        ++hits;
        last = damage;
    }
    float total = 0;
    int hits = 0;
    // A copy of the latest hit, overwritten by the next one.
    DamageInfo last;

private:
    static rtClass* Base() { return SimplePhysicObj::GetStaticClass(); }
};

class SinkInfo : public SimplePhysicObjPrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override
    {
        if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
            return false;
        // Set after the base class has loaded, so the box replaces whatever kind that load left.
        SetCollisionKind(SIMPLE_COLLISION_BOX);
        return true;
    }
    Obj* CreateObject() override { return new DamageSink(this); }
};


// These are the classes whose prototypes the server's own factory makes. A shell class absent from
// this list falls through to the guns' factory in CreateShellInfo. The array is static, so the
// returned pointer stays valid, and the count follows its size.
inline const char* const* ShellClassNames(int& count)
{
    static const char* const names[] = {
        "Bullet",       "BulletLauncher",      "Rocket",           "RocketLauncher", "RocketVolleyLauncher",
        "MortarShell",  "Mortar",              "MortarVolleyLauncher", "PlasmaBunch", "PlasmaBunchLauncher",
        "Thunderbolt",  "ThunderboltLauncher", "TurboAccelerationPusher", "LocationPusher", "MinePusher",
        "Mine",         "EngineOilLocation",   "SmokeScreenLocation", "NailLocation", "VehicleSplinter",
        "BlastWave",
    };
    count = int(sizeof names / sizeof names[0]);
    return names;
}

// The live objects of the class in the container, in slot order.
template <class T>
std::vector<T*> LiveObjectsOf(ObjContainer* objects)
{
    std::vector<T*> found;
    // Objects of derived classes are found too, since the test is a dynamic_cast. An object that
    // is removed but still occupies its slot is left out, which lets a test count what is still in
    // play. The order is that of the slots, not a recorded order of creation.
    const ObjSlotTable& table = objects->GetAllObjects();
    for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
        if (table.IsUsed(slot))
            if (T* object = dynamic_cast<T*>(table.Find(table.IdOf(slot))))
                if (!object->IsRemoved())
                    found.push_back(object);
    return found;
}

// Tries three sources in turn: the server's factory for the listed names, the test's own sink, and
// last the guns' factory, which covers trucks and other classes of the gun tests.
inline PrototypeInfo* CreateShellInfo(const CStr& className)
{
    int count = 0;
    const char* const* names = ShellClassNames(count);
    for (int i = 0; i < count; ++i)
        if (className == names[i])
            return Server::CreatePrototypeInfo(className);
    if (className == "DamageSink")
        return new SinkInfo;
    return CreateGunInfo(className);
}

// The launchers', shells' and locations' classes, in this order, each that
// the process has not registered yet (the order numbers them), with the
// property names the launchers and locations publish.
inline void RegisterShellClasses()
{
    // Each test constructs the fixture anew and comes through here again, so the lookup by name
    // keeps a class from being registered twice. Inserting a class in the middle shifts the
    // numbers of those after it.
    for (rtClass* record :
         {Bullet::GetStaticClass(), BulletLauncher::GetStaticClass(), Rocket::GetStaticClass(),
          RocketLauncher::GetStaticClass(), RocketVolleyLauncher::GetStaticClass(), MortarShell::GetStaticClass(),
          Mortar::GetStaticClass(), MortarVolleyLauncher::GetStaticClass(), PlasmaBunch::GetStaticClass(),
          PlasmaBunchLauncher::GetStaticClass(), Thunderbolt::GetStaticClass(), ThunderboltLauncher::GetStaticClass(),
          TurboAccelerationPusher::GetStaticClass(), LocationPusher::GetStaticClass(), MinePusher::GetStaticClass(),
          Mine::GetStaticClass(), TemporaryLocation::GetStaticClass(), Location::GetStaticClass(),
          EngineOilLocation::GetStaticClass(), SmokeScreenLocation::GetStaticClass(), NailLocation::GetStaticClass(),
          DummyObject::GetStaticClass(), VehicleSplinter::GetStaticClass(), BlastWave::GetStaticClass(),
          Shell::GetStaticClass(), DamageSink::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    // These two calls are outside the lookup and run for each fixture.
    BulletLauncher::RegisterPropertyNames();
    Location::RegisterPropertyNames();
}

class ShellsLevelTest : public GunLevelTest
{
protected:
    ShellsLevelTest()
    {
        PrototypeManager::SetInfoFactory(CreateShellInfo);
        RegisterShellClasses();
        AnimatedModel& quad = AddModel("quadgun");
        BuildGroupModel(quad, {1}, {"root", "LP_GUN"});
        AnimatedModel& barrel = AddModel("quadgunGun");
        // Bone 0 is the root, so the fire points are bones 1 to 4, which is why the loop below
        // starts at 1.
        BuildGroupModel(barrel, {1}, {"root", "LP_FIRE01", "LP_FIRE02", "LP_FIRE03", "LP_FIRE04"});
        // Two components of sqrt(0.5) have squares that sum to 1, which makes a unit quaternion
        // for a quarter turn.
        const float h = std::sqrt(0.5f);
        for (int i = 1; i <= 4; ++i)
        {
            barrel.m_bones[i].rotation = Quaternion(h, 0, 0, h);
            // The points sit side by side at x = -0.3, -0.1, 0.1 and 0.3, centred on the barrel.
            barrel.m_bones[i].position = CVector(0.2f * float(i) - 0.5f, 0, 1);
        }
        BuildGroupModel(AddModel("tracer"), {1});
        // The scattering guns group within 10 degrees.
        g_GlobalProperties.m_maxGroupingAngle = 10 * 0.017453292f * 0.5f;
        LoadGunFile("guns.xml");
        LoadGunFile("shells.xml");
        const std::string path = folder.file("relationship.xml");
        // An entry holds for one direction only, so the enmity is written twice. Pairs that are
        // not listed get the neutral default.
        WriteFile(path, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"3\" DefaultTolerance=\"neutral\">"
                        "<set who=\"1\" forwhom=\"2\" tolerance=\"enemy\"/>"
                        "<set who=\"2\" forwhom=\"1\" tolerance=\"enemy\"/></relationship>");
        relationship.Load(path.c_str());
        relationship.Reload(path.c_str());
        m_previousRelationship = g_Relationship;
        g_Relationship = &relationship;
    }
    ~ShellsLevelTest() override
    {
        // The global points at a member of this fixture, which is destroyed right after this body.
        // It has to be put back here, before the base class takes down the level.
        g_Relationship = m_previousRelationship;
        g_GlobalProperties.m_maxGroupingAngle = m_previousMaxGrouping;
    }

    template <class T>
    T* Make(const char* prototype, const CVector& at = CVector(64, 2, 64))
    {
        // Objects without a physical body are returned as made, with the position ignored. A
        // failed creation passes through the cast as null and is returned as null.
        T* object = level->Create<T>(prototype);
        if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
            physic->SetPosition(at);
        return object;
    }
    // The live objects of the class in the container, in slot order.
    template <class T>
    std::vector<T*> All()
    {
        return LiveObjectsOf<T>(level->world.container);
    }
    // A gun truck of belong 1 with the gun in its front slot, the gun free
    // to turn all round.
    template <class T>
    T* TruckGun(const char* prototype, Vehicle** truck = nullptr, const CVector& at = CVector(64, 2, 64))
    {
        // Returns null if the truck cannot be made or has no such part in the slot. The out
        // parameter is written once the truck exists, even if the gun is then missing.
        Vehicle* made = GunTruck({{"GUN_FRONT", prototype}});
        if (!made)
            return nullptr;
        made->SetPosition(at);
        made->SetBelong(1);
        if (truck)
            *truck = made;
        T* gun = PartOf<T>(made, "GUN_FRONT");
        // In radians 4 is more than pi, so the two limits together cover the full circle.
        if (gun)
            gun->SetStopAngles(-4, 4);
        return gun;
    }
    Vehicle* Enemy(const CVector& at)
    {
        // Belong 2 is what makes it a target: the fixture's relationship table sets it against the
        // truck's belong 1.
        Vehicle* enemy = MakeVehicle("plain_vehicle", at);
        if (enemy)
            enemy->SetBelong(2);
        return enemy;
    }

    TempDir folder;
    Relationship relationship;

private:
    Relationship* m_previousRelationship = nullptr;
    // Initialised before the constructor body runs, so it holds the value from before the fixture
    // writes its own.
    float m_previousMaxGrouping = g_GlobalProperties.m_maxGroupingAngle;
};

// The unnamed parameter is the text of the tolerance, which the predicate macro passes as well.
// The coordinates are checked one by one, so the distance may reach sqrt(3) times the tolerance. A
// NaN coordinate fails, because its comparison is false.
inline ::testing::AssertionResult VectorsNear(const char* a, const char* b, const char*, const CVector& u,
                                             const CVector& v, float tolerance)
{
    if (std::fabs(u.x - v.x) <= tolerance && std::fabs(u.y - v.y) <= tolerance && std::fabs(u.z - v.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " = (" << u.x << ", " << u.y << ", " << u.z << "), " << b << " = ("
                                         << v.x << ", " << v.y << ", " << v.z << ")";
}

inline AIParam FloatParam(float value)
{
    AIParam param;
    param.SetFloat(value);
    return param;
}

// The angle is in radians; the vectors need not be unit length but must not be zero. Rounding can
// push the cosine just past 1, where acos gives NaN, hence the clamp. Near zero the result is
// coarse: the next float below 1 already gives about 3.5e-4.
inline float AngleBetween(const CVector& a, const CVector& b)
{
    const float c = DotProduct(a, b) / (a.Length() * b.Length());
    return std::acos(std::max(-1.0f, std::min(1.0f, c)));
}

}  // namespace test

// Each coordinate within the tolerance.
#define EXPECT_VECTOR_NEAR(a, b, tolerance) EXPECT_PRED_FORMAT3(test::VectorsNear, a, b, tolerance)
