#pragma once
// The static models server's tests: a host over a recording device, model
// files built from the GSM stream format's rules, and StaticModels files
// taken from tests/data/staticmodels with "@DIR@" turned into the test's
// temporary folder.
#include "plugins/RecordingRenderDevice.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "scene/servers/StaticModelsServer.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

class NameIndexRegistry;

namespace test {

// A recording device whose vertex locks (all, or the one after a number
// of good ones) can be made to fail and whose
// highest N-patch level can be set.
class StaticDevice : public RecordingRenderDevice
{
public:
    StaticDevice() { SetFormatStride(StaticModelsServer::kVertexFormat, StaticModelsServer::kVertexBytes); }
    void* LockVertexBuffer(int buffer, int count, int* first, int flags) override;
    float GetMaxNPatchLevel() override;

    bool failVertexLocks = false;
    // Locks that succeed before one fails; -1 never fails.
    int vertexLocksBeforeFailure = -1;
    float maxNPatchLevel = 1.0f;
};

class StaticHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return withDevice ? &device : nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    StatGroupRegistry* GetStatGroups() override { return &groups; }

    StaticDevice device;
    bool withDevice = true;
    SceneServers servers;
    StatGroupRegistry groups;
};

// Sets itself as the server host while it lives.
class ScopedHost
{
public:
    explicit ScopedHost(ServerHost* host) : m_previous(SetServerHost(host)) {}
    ~ScopedHost() { SetServerHost(m_previous); }

private:
    ServerHost* m_previous;
};

// A GSM stream model (version 3) of vertices vertices and triangles
// triangles; vertex i is (i, 2i, 3i) with normal (0, 1, 0) and uv (i, -i),
// triangle t is (3t, 3t+1, 3t+2) modulo the vertex count.
std::string StaticModelBytes(uint32_t vertices, uint32_t triangles);
// The triangles of StaticModelBytes as the model holds them after a load:
// the stream's winding reversed.
std::vector<uint16_t> LoadedIndices(uint32_t vertices, uint32_t triangles);

// The fixture's text with "@DIR@" replaced by dir.
std::string FixtureText(const std::string& name, const std::string& dir);
// Writes the fixture, so replaced, into dir; answers its path.
std::string InstallFixture(const std::string& name, const std::string& dir);

// The engine's log lines since the mark, messages only.
std::vector<std::string> Messages(const KernelLog& log);
bool HasMessage(const KernelLog& log, const std::string& message);

}  // namespace test
