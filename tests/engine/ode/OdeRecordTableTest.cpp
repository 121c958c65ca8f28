// The geoms' record table against a plain map: random insertions,
// look-ups and erasures of clustered addresses, through growth and the
// erasures' moves.
#include "core/Random.h"
#include "ode/OdeLayerRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

dGeomID FakeGeom(uintptr_t address)
{
    return reinterpret_cast<dGeomID>(address);
}

TEST(OdeRecordTable, AgreesWithAPlainMapThroughInsertionsAndErasures)
{
    EngineSrand(11);
    // Addresses 16 apart in runs, as an allocator hands them out, and some
    // far apart.
    std::vector<dGeomID> pool;
    for (uintptr_t i = 1; i <= 1500; ++i)
        pool.push_back(FakeGeom(0x10000 + 16 * i));
    for (uintptr_t i = 1; i <= 500; ++i)
        pool.push_back(FakeGeom(0x7f0000000000 + 4096 * i * i));

    OdeLayer::GeomRecordTable table;
    std::map<dGeomID, OdeLayer::GeomRecord> model;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(nullptr, table.Find(pool[0]));
    auto check = [&] {
        ASSERT_EQ(model.size(), table.size());
        for (dGeomID geom : pool)
        {
            const OdeLayer::GeomRecord* found = table.Find(geom);
            const auto it = model.find(geom);
            ASSERT_EQ(it != model.end(), found != nullptr) << geom;
            if (found)
            {
                EXPECT_EQ(it->second.staticInContacts, found->staticInContacts) << geom;
                EXPECT_EQ(it->second.kind, found->kind) << geom;
            }
        }
    };
    for (int round = 0; round < 6; ++round)
    {
        // Fill up (growing the table), then thin out, then refill.
        const int adds = round % 2 ? 600 : 1800;
        for (int i = 0; i < adds; ++i)
        {
            dGeomID geom = pool[size_t(EngineRand()) % pool.size()];
            OdeLayer::GeomRecord& record = table.FindOrAdd(geom);
            const bool fresh = model.find(geom) == model.end();
            if (fresh)
            {
                // A new record starts empty.
                EXPECT_FALSE(record.staticInContacts);
                EXPECT_EQ(OdeLayer::DATA_NONE, record.kind);
            }
            record.staticInContacts = EngineRand() % 2 == 0;
            record.kind = OdeLayer::GeomDataKind(EngineRand() % 3);
            model[geom] = record;
        }
        check();
        for (int i = 0; i < 1200; ++i)
        {
            dGeomID geom = pool[size_t(EngineRand()) % pool.size()];
            table.Erase(geom);
            model.erase(geom);
        }
        check();
    }
    for (dGeomID geom : pool)
        table.Erase(geom);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(nullptr, table.Find(pool[7]));
}

}  // namespace
