#pragma once
// The physic bodies' fixture: the physics level of the physical objects
// (physics world, container, a 4 x 4 cell landscape) together with the
// model scene of the helpers (a models server with test models, a scene
// graph and node creation through a game client), one host answering both.
//
// BodyOwner is a physical object owning one body and handing it the node
// hooks and its cell refreshes, as the simple physical objects do.
#include "ModelSceneSupport.h"
#include "../Base/PhysicTestSupport.h"

#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "core/GeomTransform.h"

#include <memory>

namespace test {

// A body of the base class alone, as the bodies' own operations see it.
class PlainBody : public PhysicBody
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"PlainBody", sizeof(PlainBody), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    PlainBody() {}
    explicit PlainBody(const PhysicBodyPrototypeInfo* info) : PhysicBody(info) {}

private:
    static rtClass* Base() { return PhysicBody::GetStaticClass(); }
};

class BodyOwner : public TestPhysic
{
public:
    explicit BodyOwner(const PhysicObjPrototypeInfo* info) : TestPhysic(info) {}
    ~BodyOwner() override { delete body; }

    void UpdateNodeTransform() override
    {
        if (body)
            body->UpdateNodeTransform();
    }
    void UpdateNodeInScene() override
    {
        if (body)
            body->UpdateNodeInScene();
    }
    void RefreshCellLinks() override
    {
        ++cellRefreshes;
        PhysicObj::RefreshCellLinks();
        if (body)
            body->RelinkGeomsToCells();
    }

    PhysicBody* body = nullptr;  // owned
    int cellRefreshes = 0;
};

inline ModelGeomInfo ShapeRecord(int kind, const CVector& position = CVector(0, 0, 0),
                                 const Quaternion& rotation = Quaternion())
{
    ModelGeomInfo record;
    record.m_kind = kind;
    record.m_position = position;
    record.m_rotation = rotation;
    return record;
}

inline ModelGeomInfo BoxShape(const CVector& sides, const CVector& position = CVector(0, 0, 0))
{
    ModelGeomInfo record = ShapeRecord(MODEL_GEOM_BOX, position);
    record.m_sizes = sides;
    return record;
}

inline CVector InnerPosition(const GeomTransform* transform)
{
    const dReal* p = dGeomGetPosition(transform->GetInner()->GetGeom());
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

class BodyLevelTest : public ModelSceneTest
{
protected:
    BodyLevelTest()
    {
        level.reset(new PhysicsLevel);
        // The level's hosts made themselves current: this one answers both.
        SetServerHost(&host);
        host.world.land = level->land;
        PhysicBody::RegisterClasses();
        InitNodeRelinkStat();
    }
    ~BodyLevelTest() override
    {
        level.reset();
        host.world.land = nullptr;
    }

    // A physical object owning body (null: none yet), in the container.
    BodyOwner* AddOwner(const CVector& at, PhysicBody* body = nullptr)
    {
        const int id = level->prototypes.GetPrototypeId(CStr("plain"));
        BodyOwner* owner = new BodyOwner(static_cast<PhysicObjPrototypeInfo*>(level->prototypes.GetPrototypeInfo(id)));
        level->world.container->AddObject(owner);
        owner->SetPosition(at);
        owner->body = body;
        if (body)
            body->SetOwner(owner);
        return owner;
    }
    uint32_t NodeRelinks()
    {
        StatCounter* counter = host.statistics.Find("node relinks in server");
        return counter ? counter->value : 0;
    }

    std::unique_ptr<PhysicsLevel> level;
};

}  // namespace test
