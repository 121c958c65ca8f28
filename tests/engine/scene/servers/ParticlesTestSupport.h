#pragma once
// The particles server's tests: a particle system that records what the
// server asks of it, a model server that answers the mesh binding as the
// animated models server does, cache bytes built from the format's rules,
// and a scene around one particles server whose cache lives in the test's
// own folder.
#include "../SceneTestSupport.h"
#include "particles/ParticleSystem.h"
#include "scene/SgParticlesNode.h"
#include "scene/servers/ParticlesServer.h"
#include "scene/servers/StatGroup.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Records Update, Render, StartInstance, ReadDesc and WriteDesc into the
// recording device's log ("FakeSystem::<call>" with its name first), so the
// calls stand in order among the device's own. Its cache record is the
// bytes it was read from (or given), written back as they are.
class FakeSystem : public ParticleSystem
{
public:
    // shaderType 0..3 loads that particle effect through the device; -1 none.
    FakeSystem(const std::string& name, int shaderType);

    int Update(ParticleSystemInstance& instance, float dt, float brightness) override;
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    void StartInstance(ParticleSystemInstance& instance) override;
    void ReadDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors) override;
    void WriteDesc(ParticleEffectDesc& desc, AttractorDescArray& attractors) const override;

    std::string name;
    ParticleEffectDesc record;
    AttractorDescArray attractorRecords;

    // The device the calls are logged into; null logs nothing.
    static RecordingRenderDevice* s_device;
    // path -> shader type of the systems the file maker makes (-1 when the
    // path is not listed).
    static std::map<std::string, int> s_shaders;
    // A FakeSystem named after the path.
    static ParticleSystem* FromFile(const CStr& path);
    // A FakeSystem for class "Fake", a real kind for any other class.
    static ParticleSystem* FromDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors);
};

// Answers 0x4007 with three meshes as the animated models server does (new
// kernel arrays, the lists resized) and frees them on 0x4008.
class FakeModelServer : public FakeServer
{
public:
    bool QueryItem(int id, int code, void* out) override;
    bool SetItemParam(int id, int code, const void* value) override;

    struct Link
    {
        int id;
        int32_t mesh;
        SgNode* modelNode;
        uint8_t** linkKey;
    };
    std::vector<Link> queries;  // 0x4007 as asked (mesh on the way in)
    std::vector<Link> frees;    // 0x4008
    uint8_t** lastLinkKey = nullptr;
};

class ParticlesWorld : public FakeWorld
{
public:
    uint32_t GetAmbientColor() override { return ambient; }
    uint32_t GetDiffuseColor() override { return diffuse; }
    float GetReduceDistFactor() override { return reduce; }

    uint32_t ambient = 0;
    uint32_t diffuse = 0xFFFFFF;
    float reduce = 1.0f;
};

class ParticlesHost : public FakeHost
{
public:
    StatGroupRegistry* GetStatGroups() override { return &groups; }
    StatGroupRegistry groups;
};

// Little-endian pieces of a cache file.
void PutI32(std::string& out, int32_t v);
void PutF32(std::string& out, float v);
// A text field of size bytes: the text, then zeros (cut at size).
std::string Field(const std::string& text, size_t size);
// One effect record: name field, the 620-byte description, A and the
// attractor records (each 216 bytes).
std::string EffectRecord(const std::string& name, const std::string& desc,
                         const std::vector<std::string>& attractors = {});
// A description record of class className with every other byte b.
std::string PatternDesc(const std::string& className, uint8_t b);
std::string CacheFile(int32_t version, const std::vector<std::string>& records);
std::string CacheFile(int32_t version, int32_t count, const std::string& body);

// A scene whose host has the particles server and the fake model server in
// their slots, the cache in a folder of the test's own, and the fake
// system makers set.
class ParticlesTest : public SceneTest
{
protected:
    ParticlesTest();
    ~ParticlesTest() override;

    static const char* CachePath() { return "data/models/effects.bps"; }
    void WriteCache(const std::string& bytes);
    std::string ReadCache() const;
    // A new server with the fake makers, in the host's slot.
    void NewServer();
    // "file:<path>" references with the given ids.
    ResourceServer::ItemRefs Refs(const std::vector<std::pair<std::string, std::string>>& idAndRef);
    std::vector<std::string> ItemNames() const;
    // A particles node of item id under parent (the root when null).
    SgParticlesNode* AddEffect(const char* name, int id, SgNode* parent = nullptr);
    ParticleSystemInstance* InstanceOf(SgNode* node);
    // "Render <system>" and "Set <effect file> <parameter>" in log order.
    // Effects are named by the loads the log held at an earlier call too.
    std::vector<std::string> Draws() const;
    RecordingRenderDevice& Device() { return particlesHost.device; }

    TempDir dir;
    WorkingDir workingDir;
    ParticlesHost particlesHost;
    ParticlesWorld particlesWorld;
    FakeModelServer models;
    std::unique_ptr<ParticlesServer> particles;
    KernelLog log;
    mutable std::map<int64_t, std::string> m_effectFiles;  // effect id -> file name
};

}  // namespace test
