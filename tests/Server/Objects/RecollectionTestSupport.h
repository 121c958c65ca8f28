#pragma once
// The fixture of the recollection, the NPC motion controller and the
// cinematic mover: the vehicles' level of tests/data/vehicles with the three
// classes registered, their prototypes ("someRecollection",
// "npcController", "mover"), vehicles whose recollection a test can name
// (the vehicle issue's own bookkeeping sets it in the game), a player
// driving a vehicle of the test's choice, and a host that records the
// debug crosses and lines besides the vehicles' messages and answers the
// camera-path copies from a cinematic of the test's own over
// tests/data/cinematic/mover (the application's fly paths read them).
#include "VehicleTestSupport.h"

#include "Cinematic/Cinematic.h"
#include "Server/Objects/CinematicMover.h"
#include "app/ApplicationFlyPaths.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/NPCMotionController.h"
#include "Server/Objects/VehicleRecollection.h"
#include "core/Random.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A vehicle that can be told the id of its recollection.
class RememberingVehicle : public Vehicle
{
public:
    using Vehicle::Vehicle;
    void RememberWith(int recollectionId) { m_recollectionId = recollectionId; }
};

class RememberingVehicleInfo : public VehiclePrototypeInfo
{
public:
    Obj* CreateObject() override { return new RememberingVehicle(this); }
};

inline PrototypeInfo* CreateRecollectionLevelInfo(const CStr& className)
{
    if (className == "Vehicle")
        return new RememberingVehicleInfo;
    return CreateVehicleInfo(className);
}

inline std::string Numbers3(const CVector& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", v.x, v.y, v.z);
    return text;
}

inline std::string Hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", colour);
    return text;
}

// The vehicles' message host that also writes down the debug drawing:
// "cross x y z half colour" and "line x y z  x y z colour".
class DrawingHost : public VehicleMessageHost
{
public:
    void DrawCross(const CVector& point, float halfSize, uint32_t colour) override
    {
        char half[32];
        std::snprintf(half, sizeof half, "%.3f", halfSize);
        draws.push_back("cross " + Numbers3(point) + " " + half + " " + Hex(colour));
    }
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override
    {
        draws.push_back("line " + Numbers3(from) + "  " + Numbers3(to) + " " + Hex(colour));
    }
    // The application's answer, over the test's cinematic.
    bool CopyCameraPath(const CStr& name, CameraPath& out) override
    {
        return cinematic ? cinematic->CopyPath(name, out) : false;
    }
    std::vector<std::string> draws;
    Cinematic* cinematic = nullptr;
};

class RecollectionLevelTest : public VehicleLevelTest
{
protected:
    RecollectionLevelTest()
        : m_savedMult(g_GlobalProperties.m_gameTimeMult), m_savedLevels(g_GlobalProperties.m_difficultyLevels)
    {
        PrototypeManager::SetInfoFactory(CreateRecollectionLevelInfo);
        for (rtClass* record : {VehicleRecollection::GetStaticClass(), NPCMotionController::GetStaticClass(),
                                CinematicMover::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        LoadVehicleFile("vehicles.xml");
        const std::string path = dir.file("recollection.xml");
        WriteFile(path, "<Prototypes>"
                        "<Prototype Class=\"VehicleRecollection\" Name=\"someRecollection\" />"
                        "<Prototype Class=\"NPCMotionController\" Name=\"npcController\" />"
                        "<Prototype Class=\"CinematicMover\" Name=\"mover\" />"
                        "</Prototypes>");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        drawing.TakeOver(host);
        g_GlobalProperties.m_gameTimeMult = 1.0f;
        // The application's camera paths, over the fixture's
        // "camera_paths.xml", read when a name is first asked for.
        cinematic.SetFolder(CStr((std::string(PV_TEST_DATA) + "/cinematic/mover").c_str()));
        drawing.cinematic = &cinematic;
        m_previousFlyPaths = CinematicMover::SetFlyPaths(&ApplicationFlyPaths::Shared());
    }
    ~RecollectionLevelTest() override
    {
        SetGlobalPlayer(nullptr);
        CinematicMover::SetFlyPaths(m_previousFlyPaths);
        level->world.container->RemoveAllObjects(true);
        // The drawing host goes before the level's: the vehicles' host
        // stands again for the rest of the teardown.
        SetServerHost(&messages);
        g_GlobalProperties.m_gameTimeMult = m_savedMult;
        g_GlobalProperties.m_difficultyLevels = m_savedLevels;
    }

    int Create(const char* prototype)
    {
        return level->world.container->CreateNewObject(level->prototypes.GetPrototypeId(CStr(prototype)), CStr(),
                                                       -1, OBJ_DEFAULT_BELONG);
    }
    VehicleRecollection* NewRecollection(Obj* vehicle)
    {
        VehicleRecollection* recollection = dynamic_cast<VehicleRecollection*>(
            level->world.container->GetEntityByObjId(Create("someRecollection")));
        if (recollection && vehicle)
            recollection->SetVehicle(vehicle);
        return recollection;
    }
    RememberingVehicle* Truck(const CVector& at = CVector(64, 2, 64))
    {
        return dynamic_cast<RememberingVehicle*>(MakeVehicle("truck", at));
    }
    // The player, driving the vehicle.
    VehicleTestDriver* Drive(Obj* vehicle)
    {
        if (!driver)
        {
            const PrototypeInfo* info =
                level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing")));
            driver = new VehicleTestDriver(info);
            level->world.container->AddObject(driver);
            SetGlobalPlayer(driver);
        }
        driver->vehicle = vehicle;
        return driver;
    }
    // Seconds of the container's game clock.
    void AdvanceClock(float seconds) { level->world.container->GetGameTime().Advance(seconds); }
    float Now() const { return float(level->world.container->GetGameTime().GetElapsedSeconds()); }
    void SetDifficulty(float shootingDelay)
    {
        DifficultyLevel difficulty;
        difficulty.m_name = "test";
        difficulty.m_enemyShootingDelay = shootingDelay;
        g_GlobalProperties.m_difficultyLevels.assign(1, difficulty);
    }

    Cinematic cinematic;
    DrawingHost drawing;
    VehicleTestDriver* driver = nullptr;

private:
    CinematicFlyPaths* m_previousFlyPaths = nullptr;
    float m_savedMult;
    GlobalProperties::DifficultyLevels m_savedLevels;
};

}  // namespace test
