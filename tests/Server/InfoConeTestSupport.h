#pragma once
// The info cone's level for its tests and bench: the physical objects'
// level with a scene graph whose every cell is in view, the recording
// render device as the host's with the camera at kEye looking along +x on
// an 800 x 600 screen, a cursor, and boxes of any class drawn in the
// previous frame.
#include "Objects/Base/PhysicTestSupport.h"
#include "Objects/Base/VehicleKindStub.h"
#include "Server/InfoCone.h"
#include "Server/ObjectInterfaces.h"
#include "core/Client.h"
#include "core/Timer.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"

namespace test {

// A box of a named class whose visibility node the test draws; a trailer
// when the test says so.
class ConeBox : public test::PhysicVehicleStub<GeomObj>
{
public:
    ConeBox(rtClass* record, const GeomObjPrototypeInfo* info) : PhysicVehicleStub(info), m_record(record) {}
    rtClass* GetClass() const override { return m_record; }
    SgNode* GetVisibilityNode() const override { return const_cast<SgNode*>(&node); }
    void SetGamePositionOnGround(const CVector&, bool) override {}

    SgNode node;

private:
    rtClass* m_record;
};

// The level's world with a land size the test may set larger than the
// landscape's grid.
class ConeWorld : public test::LevelWorld
{
public:
    int GetLandSize() override { return landSize > 0 ? landSize : LevelWorld::GetLandSize(); }
    int landSize = 0;
};

// The game host: the recording device, a cursor and the level.
class ConeHost : public test::RecordingGameHost
{
public:
    RenderDevice* GetRenderDevice() override { return withDevice ? &device : nullptr; }
    SceneWorld* GetWorld() override { return &world; }
    bool HasCursor() override { return cursor; }
    void GetCursorPosition(int& x, int& y) override
    {
        x = cursorX;
        y = cursorY;
    }

    RecordingRenderDevice device;
    ConeWorld world;
    bool withDevice = true;
    bool cursor = true;
    int cursorX = 400, cursorY = 300;
};

const CVector kEye(20, 10, 64);
const int kDrawnFrame = 100;

// A level of cells a side, the camera at kEye looking along +x on an 800 x
// 600 screen with the identity projection (a cursor 200 pixels right of the
// centre sees 26.6 degrees off the view direction), every cell in view and
// the cursor over the point (400, 10, 64).
class ConeLevel
{
public:
    explicit ConeLevel(int cells = 4) : level(cells)
    {
        host.world.land = level.land;
        host.world.scene = &scene;
        CMatrix view;
        view.LookAt(kEye, kEye + CVector(1, 0, 0), CVector(0, 1, 0));
        host.device.SetViewMatrix(view);
        host.device.SetViewport(0, 0, 800, 600, 0, 1);
        SetCursorPoint(CVector(400, 10, 64));
        m_previousFrame = g_Kernel->GetTimer()->m_frameCount;
        g_Kernel->GetTimer()->m_frameCount = kDrawnFrame + 1;
        scene.BuildRingTable();
        ShowCells(0, 0, cells, cells);
    }
    ~ConeLevel()
    {
        g_Kernel->GetTimer()->m_frameCount = m_previousFrame;
        g_Kernel->GetClient()->lsViewDistanceDivider.SetFloat(1.0f, true);
    }
    ConeLevel(const ConeLevel&) = delete;
    ConeLevel& operator=(const ConeLevel&) = delete;

    void SetCursorPoint(const CVector& point) { host.device.SetCursorPoint(&point); }
    // Only the cells from (x0, z0) up to but not including (x1, z1) in view.
    void ShowCells(int x0, int z0, int x1, int z1)
    {
        scene.ClearVisibleMask();
        const float box[6] = {128.0f * x0, 0, 128.0f * z0, 128.0f * x1, 0, 128.0f * z1};
        scene.MarkCellRect(box, scene.GetVisibleBit(), 0);
    }
    // A 4 m box of the class at the point, linked to its cells and drawn in
    // the previous frame.
    ConeBox* Box(rtClass* record, const CVector& at, bool link = true)
    {
        ConeBox* box = new ConeBox(record, BoxInfo());
        level.world.container->AddObject(box);
        box->SetBox(CVector(4, 4, 4), 1, 1, true);
        box->SetPosition(at);
        if (link)
            box->LinkToCells();
        box->node.m_drawnFrame = kDrawnFrame;
        return box;
    }
    // A still box of the level's statics, held by the cell under it.
    void Wall(const CVector& size, const CVector& at)
    {
        level.AddStaticBox(size, at, int(at.x / 128), int(at.z / 128));
    }
    // Update with that owner, then FindTarget; -2 when Update refuses.
    int Target(int owner = -1) { return cone.Update(owner) ? cone.FindTarget() : -2; }
    void WideCone() { host.cursorX = 600; }

    struct LandscapeClasses
    {
        LandscapeClasses() { RegisterLandscapeClasses(); }
    } classes;
    test::PhysicsLevel level;
    SceneGraph scene;
    ConeHost host;
    InfoCone cone;

private:
    const GeomObjPrototypeInfo* BoxInfo() const
    {
        return static_cast<const GeomObjPrototypeInfo*>(
            level.prototypes.GetPrototypeInfo(level.prototypes.GetPrototypeId(CStr("box"))));
    }

    uint32_t m_previousFrame = 0;
};

}  // namespace test
