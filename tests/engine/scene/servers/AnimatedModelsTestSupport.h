#pragma once
// The animated models server's tests: a host that answers effect ids by
// name, makes effect nodes from ids and keeps the model sound names; draft
// model files built from the draft format's rules; model lists written into
// the test's folder; and a scene around one server.
#include "../SceneTestSupport.h"
#include "../../models/DraftBytes.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/StatGroup.h"
#include "support/TestSupport.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test {

// An effect node: counts Restart and Finish calls, and reports finished
// only when told.
class EffectNode : public SgNode
{
    DECLARE_RTCLASS(EffectNode)
public:
    ~EffectNode() override;
    void Restart() override { ++restarts; }
    void Finish() override { ++finishes; }
    bool IsFinished() override { return finished; }

    int restarts = 0;
    int finishes = 0;
    bool finished = false;
    static std::vector<std::string> s_destroyed;  // names, in order
};

// A recording device whose creations and locks can be made to fail; the
// impostor vertex format is five floats.
class AnimDevice : public RecordingRenderDevice
{
public:
    AnimDevice() { SetFormatStride(21, 20); }
    int CreateResource(int format, int vertexCount, const CStr& name, int flags) override;
    int CreateIndexBuffer(int indexCount, int flags) override;
    int CreateTexture(const char* name, int width, int height, int format) override;
    void* LockVertexBuffer(int buffer, int count, int* first, int flags) override;
    uint16_t* LockIndexBuffer(int buffer, int count, int* first, int flags) override;

    bool failCreate = false;
    bool failLock = false;
};

class AnimHost : public FakeHost
{
public:
    RenderDevice* GetRenderDevice() override { return &animDevice; }
    StatGroupRegistry* GetStatGroups() override { return &groups; }
    int GetItemId(const CStr& name) override;
    // An EffectNode named "fx<id>" with one EffectNode child "fx<id>.part".
    SgNode* CreateNodeFromId(int packedId) override;
    void AddModelSoundName(const CStr& id) override { soundNames.insert(id.c_str()); }

    AnimDevice animDevice;
    StatGroupRegistry groups;
    std::map<std::string, int> effectIds;
    std::set<std::string> soundNames;
    std::vector<int> created;
};

// A scene with the server in the host's animated models slot.
class AnimServerTest : public SceneTest
{
protected:
    AnimServerTest();
    ~AnimServerTest() override;

    std::string Path(const std::string& name) const { return dir.file(name); }
    // Writes an "AnimatedModels" list of the given model elements.
    std::string WriteList(const std::string& name, const std::string& models);
    ResourceServer::ItemRefs Refs(const std::vector<std::string>& ids, const std::string& list,
                                  const std::vector<std::string>& params = {});
    void Load(const std::vector<std::string>& ids, const std::string& list,
              const std::vector<std::string>& params = {});
    // A model node of the item; the node is the root's child.
    SgAnimatedModelNode* AddModelNode(const char* name, int id);
    AnimatedModelItem* Item(int id) { return server->GetItem(id); }
    std::vector<std::string> ItemNames();

    TempDir dir;
    AnimHost animHost;
    std::unique_ptr<AnimatedModelsServer> server;
};

}  // namespace test
