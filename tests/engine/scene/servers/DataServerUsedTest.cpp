/*
 * Checks that SaveUsedServers writes just the items in use: static models are found through the
 * scene's nodes, animated models through the id set passed in.
 */
#include "SceneTestSupport.h"
#include "ServerTestSupport.h"
#include "scene/servers/DataServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using test::BoxNode;

namespace {

class DataServerUsedTest : public test::SceneTest
{
};

TEST_F(DataServerUsedTest, OnlyTheModelItemsNodesUseAreWrittenEachOnce)
{
    server.AddItem("file:rock.xml", "rock");
    server.AddItem("file:tree.xml", "tree");
    server.AddItem("file:bush.xml", "bush");
    test::ListServer animated;
    animated.Append("tank", "tank.xml");
    animated.Append("truck", "truck.xml");
    host.servers.staticModels = &server;
    host.servers.animatedModels = &animated;

    // Rock, tree and bush have ids 0, 1 and 2, so the nodes use bush twice and rock once, tree not
    // at all; -1 stands for no item.
    BoxNode* a = Add<BoxNode>("a");
    a->m_itemId = 2;
    Add<BoxNode>("b")->m_itemId = 0;
    Add<BoxNode>("under a", a)->m_itemId = 2;  // the same item again, deeper
    Add<BoxNode>("none")->m_itemId = -1;

    DataServer data(host);
    test::TempDir dir;
    std::string target = dir.file("used.xml");
    // 7 names no animated item: it is left out, not read past the end.
    EXPECT_TRUE(data.SaveUsedServers(target.c_str(), DataServer::IdSet{1, 7}));
    EXPECT_EQ(test::ReadFile(test::DataFile("used_models.xml")), test::ReadFile(target));
    // animated dies with this test body while the host lives on in the fixture, so the slots are
    // emptied first.
    host.servers.staticModels = nullptr;
    host.servers.animatedModels = nullptr;
}

}  // namespace
