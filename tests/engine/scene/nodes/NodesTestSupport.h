#pragma once
// Node kinds' fixture: a recording resource server (every call the nodes
// make, as text), a host that answers screen sizes, obstacles and the sound
// device, and the scene fixture of the scene graph tests around them.
#include "../SceneTestSupport.h"
#include "plugins/RecordingSoundDevice.h"
#include "core/Client.h"
#include "core/GeomObject.h"
#include "scene/NodeRecords.h"

#include <functional>
#include <string>
#include <vector>

class AnimatedModel;

namespace test {

// The host keeps one reference of every proxy it made, so a test sees how
// many a node still holds (the node's reference is the second).
class NodesHost : public FakeHost
{
public:
    ~NodesHost() override;
    float ProjectedScreenSize(const CVector&, float) override { return screenSize; }
    GeomUserData* CreateNodeObstacle(SgNode*) override;
    SoundDevice* GetSoundDevice() override { return &sound; }
    // The proxies made that something besides the host holds.
    int HeldObstacles() const;

    float screenSize = 0;
    bool physics = true;
    int obstaclesMade = 0;
    std::vector<GeomUserData*> obstacles;
    RecordingSoundDevice sound;
};

// Records "OnNodeAdded name", "OnNodeRemoved name", "SetItemParam id code
// action [list]", "UpdateItem id elapsed", "RenderItem id ..." and
// "QueryItem id code"; answers the box, model and per-code queries set.
class RecordingServer : public FakeServer
{
public:
    bool QueryItem(int id, int code, void* out) override;
    bool SetItemParam(int id, int code, const void* value) override;
    void RenderItem(int id, void* params) override;
    void UpdateItem(int id, void* params) override;
    void OnNodeAdded(SgNode* node) override;
    void OnNodeRemoved(SgNode* node) override;

    std::vector<std::string> calls;
    NodeBox box{{-1, -2, -3, 1, 2, 3}};
    AnimatedModel* model = nullptr;
    std::vector<std::pair<int, int32_t>> answers;  // (code, value)
    // Reads RenderItem's record while it is alive.
    std::function<void(void*)> renderRecord;
};

class NodesTest : public SceneTest
{
protected:
    NodesTest();
    ~NodesTest() override;

    // Drops the calls recorded so far.
    void Reset() { servers.calls.clear(); }
    void SetFrame(uint32_t frame);
    bool Switch(ConsoleVar Client::*var, bool on);

    NodesHost nodesHost;
    RecordingServer servers;  // every slot answers this one server
    uint32_t m_savedFrame = 0;
    std::vector<std::pair<ConsoleVar Client::*, bool>> m_switches;
};

}  // namespace test
