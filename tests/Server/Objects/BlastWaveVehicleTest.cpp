// A blast wave against a vehicle: every part it touches takes its share of
// the damage and of the push, so a vehicle touched with all its parts gets
// them whole and one touched with half of them gets half.
#include "VehicleTestSupport.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "support/TestSupport.h"

#include "Server/Objects/BlastWave.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class BlastWaveVehicleTest : public test::VehicleLevelTest
{
protected:
    BlastWaveVehicleTest()
    {
        if (!g_Kernel->FindClass(CStr("BlastWave")))
            g_Kernel->RegisterClass(BlastWave::GetStaticClass());
        LoadVehicleFile("vehicles.xml");
        const std::string path = dir.file("waves.xml");
        test::WriteFile(path, "<Prototypes>\n<Prototype Class=\"BlastWave\" Name=\"wave\" Radius=\"10\""
                              " WaveForceIntensity=\"300\" WaveDamageIntensity=\"80\" />\n</Prototypes>\n");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        AIFrameTime::Set(0.01f, 0);
    }
    std::vector<VehiclePart*> Parts(Vehicle* vehicle)
    {
        std::vector<VehiclePart*> parts;
        for (const auto& entry : vehicle->GetParts())
            if (entry.second)
                parts.push_back(entry.second);
        return parts;
    }
    // The force the touches of the given parts leave on the vehicle.
    CVector PushOf(BlastWave* wave, Vehicle* vehicle, const std::vector<VehiclePart*>& touched)
    {
        dBodySetForce(vehicle->GetBody(), 0, 0, 0);
        for (VehiclePart* part : touched)
        {
            dContact contact;
            std::memset(&contact, 0, sizeof contact);
            contact.geom.normal[1] = 1;
            int count = 1;
            EXPECT_EQ(BlastWave::CollideBlastWave(wave, part, &contact, count, false), 0);
        }
        const dReal* f = dBodyGetForce(vehicle->GetBody());
        return CVector(float(f[0]), float(f[1]), float(f[2]));
    }
};

TEST_F(BlastWaveVehicleTest, AllPartsTouchedGiveTheWholePushHalfOfThemHalf)
{
    Vehicle* truck = MakeVehicle("truck", CVector(64, 2, 64));
    ASSERT_NE(truck, nullptr);
    const std::vector<VehiclePart*> parts = Parts(truck);
    ASSERT_GE(parts.size(), 2u);
    BlastWave* wave = level->Create<BlastWave>("wave");
    ASSERT_NE(wave, nullptr);
    wave->SetPosition(CVector(60, 2, 64));
    // The parts stand at different distances: the whole push is the sum of
    // each part's share at its own distance.
    CVector whole(0, 0, 0);
    for (VehiclePart* part : parts)
    {
        const CVector away = part->GetPosition() - wave->GetPosition();
        const CVector u = (away.GetNormalized() + CVector(0, 0.1f, 0)).GetNormalized();
        whole += u * (wave->GetForceAtDistance(away.Length()) / float(parts.size()) / 0.01f);
    }
    const CVector all = PushOf(wave, truck, parts);
    EXPECT_NEAR((all - whole).Length() / whole.Length(), 0.0f, 1e-3f);
    EXPECT_EQ(truck->GetLastDamageSource(), wave->GetId()) << "the wave is the damage's source";

    const std::vector<VehiclePart*> half(parts.begin(), parts.begin() + parts.size() / 2);
    CVector expected(0, 0, 0);
    for (VehiclePart* part : half)
    {
        const CVector away = part->GetPosition() - wave->GetPosition();
        const CVector u = (away.GetNormalized() + CVector(0, 0.1f, 0)).GetNormalized();
        expected += u * (wave->GetForceAtDistance(away.Length()) / float(parts.size()) / 0.01f);
    }
    EXPECT_NEAR((PushOf(wave, truck, half) - expected).Length() / expected.Length(), 0.0f, 1e-3f);
}

// The wave names each touched part by its part name, as every other hit
// does: the vehicle loses health in the frame that applies the hits, and
// no hit is refused for a part of no name.
TEST_F(BlastWaveVehicleTest, TheTouchedPartsLoseHealthInTheNextFrame)
{
    Vehicle* truck = MakeVehicle("truck", CVector(64, 2, 64));
    ASSERT_NE(truck, nullptr);
    BlastWave* wave = level->Create<BlastWave>("wave");
    ASSERT_NE(wave, nullptr);
    wave->SetPosition(CVector(60, 2, 64));
    const float before = truck->GetHealth();
    ASSERT_GT(before, 0.0f);
    test::KernelLog log;
    PushOf(wave, truck, Parts(truck));
    level->world.container->Update(0.01f, 0, false);
    EXPECT_FALSE(log.Contains("vehicle part with empty name damaged"));
    EXPECT_LT(truck->GetHealth(), before);
}

}  // namespace
