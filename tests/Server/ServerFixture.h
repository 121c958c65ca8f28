#pragma once
// Game-server tests' fixture: an application host with statistics groups,
// counters, a world and a record of posted messages; the game classes
// registered; a server that is g_Server while it lives (shut down first
// when its managers were made).
#include "Server/Server.h"
#include "SizedWorld.h"

#include "scene/NameIndexRegistry.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

class ServerTestHost : public ServerHost
{
public:
    struct Posted
    {
        int type, p1, p2, p3, p4;
    };
    ServerTestHost() : m_previous(SetServerHost(this)) {}
    ~ServerTestHost() override { SetServerHost(m_previous); }
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return world; }
    NameIndexRegistry* GetStatistics() override { return counters; }
    SceneServers& GetServers() override { return servers; }
    StatGroupRegistry* GetStatGroups() override { return groups; }
    void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr&, const AIParam&) override
    {
        posted.push_back({type, p1, p2, p3, p4});
    }

    StatGroupRegistry ownGroups;
    NameIndexRegistry ownCounters;
    StatGroupRegistry* groups = &ownGroups;
    NameIndexRegistry* counters = &ownCounters;
    SceneWorld* world = nullptr;
    SceneServers servers;
    std::vector<Posted> posted;

private:
    ServerHost* m_previous;
};

class ServerTest : public ::testing::Test
{
protected:
    ServerTest() { RegisterServerClasses(); }
    ~ServerTest() override { Destroy(); }

    // A new server as g_Server.
    Server& Make()
    {
        Destroy();
        m_server.reset(new Server);
        g_Server = m_server.get();
        return *m_server;
    }
    Server& MakeWithManagers()
    {
        Make().CreateManagers();
        m_managers = true;
        return *m_server;
    }
    void Shutdown()
    {
        if (m_server && m_managers)
            m_server->Shutdown();
        m_managers = false;
    }
    void Destroy()
    {
        Shutdown();
        m_server.reset();
        g_Server = nullptr;
    }

    ServerTestHost host;
    std::unique_ptr<Server> m_server;
    bool m_managers = false;
};

}  // namespace test
