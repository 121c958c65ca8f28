// The level start's barricades: drawn for once the level's scene is loaded,
// and reloaded from the level's own scene file.
#include "LevelTestSupport.h"

#include "Server/Objects/Barricade.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Random.h"

#include <gtest/gtest.h>

namespace test {
namespace {

const char kBarricadeScene[] = "/levels/barricades/DynamicScene.xml";

// The live barricade of the level file's entry; null when it went.
Barricade* LiveBarricade(const char* name)
{
    Barricade* fence = dynamic_cast<Barricade*>(theObjects->GetEntityByObjName(CStr(name)));
    return fence && !fence->IsRemoved() ? fence : nullptr;
}

int LiveBarricades()
{
    int count = 0;
    const ObjSlotTable& table = theObjects->GetAllObjects();
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
        if (Barricade* fence = dynamic_cast<Barricade*>(table.GetRecord(slot).m_object))
            count += !fence->IsRemoved();
    return count;
}

TEST_F(ServerLevelTest, ALevelStartDrawsForItsBarricadesAgainAfterTheReload)
{
    UseLevel("barricades");
    Init();
    EngineSrand(1);
    server->LoadDynamicSceneFile((Root() + kBarricadeScene).c_str(), false);
    // Probability 0: every draw above 0 removes it, the reloaded one too;
    // the sure one stays, once.
    EXPECT_EQ(nullptr, LiveBarricade("roadblock"));
    ASSERT_NE(nullptr, LiveBarricade("wall"));
    EXPECT_EQ(1, LiveBarricades());
}

TEST_F(ServerLevelTest, ARestoredGameKeepsTheReloadedBarricades)
{
    UseLevel("barricades");
    Init();
    EngineSrand(1);
    theObjects->SetRuntimeMode(1);
    server->LoadDynamicSceneFile((Root() + kBarricadeScene).c_str(), false);
    Barricade* fence = LiveBarricade("roadblock");
    ASSERT_NE(nullptr, fence);
    EXPECT_EQ(2, LiveBarricades());
    EXPECT_EQ(900, fence->GetId());
    EXPECT_FLOAT_EQ(0.0f, fence->GetProbability());
    theObjects->SetRuntimeMode(0);
}

}  // namespace
}  // namespace test
