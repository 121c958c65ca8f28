/*
 * Runs a particles server among fakes and gathers what it does in one device log. The fixture
 * points the host at its own world, model server and device, then creates the server with makers
 * that return FakeSystem objects, whose calls land in the log between the device's own. Cache
 * tests build their bytes with the small writers here and pass them to WriteCache, which also
 * registers the file with the kernel. The host, the render device and the fake's tables are
 * global, so the destructor must undo them, and it does so after the nodes have left and the
 * server is gone.
 */
#include "ParticlesTestSupport.h"

#include "core/DataSources.h"
#include "core/KernelAlloc.h"
#include "scene/SgParticlesNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ModelLinkRecord.h"

#include <sys/stat.h>

#include <cstring>

namespace test {

// Static because the server gets the makers as bare functions, with no object to carry the device
// or the table.
RecordingRenderDevice* FakeSystem::s_device = nullptr;
std::map<std::string, int> FakeSystem::s_shaders;

FakeSystem::FakeSystem(const std::string& systemName, int shaderType) : name(systemName)
{
    SetName(CStr(systemName.c_str()));
    SetClassName("Fake");
    // The class name goes into the record so that a description written to the cache is recognised
    // as "Fake" by FromDesc when it is read back.
    record.SetText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField, "Fake");
    m_shaderType = shaderType;
    // LoadShader takes no argument, so m_shaderType has to be set before it. A negative type skips
    // the load and leaves the system without an effect.
    if (shaderType >= 0)
        LoadShader();
}

int FakeSystem::Update(ParticleSystemInstance& instance, float dt, float brightness)
{
    if (s_device)
        s_device->Log().Add("FakeSystem::Update").T(name.c_str()).F(dt).F(brightness);
    instance.updated = true;
    return 1;
}

int FakeSystem::Render(const CMatrix& world, ParticleSystemInstance&)
{
    if (s_device)
        s_device->Log().Add("FakeSystem::Render").T(name.c_str()).F(world.m[3][0]);
    return 1;
}

void FakeSystem::StartInstance(ParticleSystemInstance& instance)
{
    if (s_device)
        s_device->Log().Add("FakeSystem::StartInstance").T(name.c_str());
    // The base still starts the instance; the override only adds the log entry.
    ParticleSystem::StartInstance(instance);
}

void FakeSystem::ReadDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors)
{
    if (s_device)
        s_device->Log().Add("FakeSystem::ReadDesc").T(name.c_str());
    // Replaces the whole record, including the class name the constructor wrote.
    record = desc;
    attractorRecords = attractors;
}

void FakeSystem::WriteDesc(ParticleEffectDesc& desc, AttractorDescArray& attractors) const
{
    if (s_device)
        s_device->Log().Add("FakeSystem::WriteDesc").T(name.c_str());
    desc = record;
    attractors = attractorRecords;
}

ParticleSystem* FakeSystem::FromFile(const CStr& path)
{
    // Looked up with find, since operator[] would add an unlisted path with type 0, which is a
    // real shader type.
    auto it = s_shaders.find(path.c_str());
    return new FakeSystem(path.c_str(), it == s_shaders.end() ? -1 : it->second);
}

ParticleSystem* FakeSystem::FromDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors)
{
    if (desc.GetText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField) != CStr("Fake"))
        return CreateParticleSystemFromDesc(desc, attractors);
    // Systems read from a description get type -1, even when s_shaders lists their name. ReadDesc
    // then logs its call, so a load from the cache can be seen in the log.
    FakeSystem* system = new FakeSystem(desc.GetText(ParticleEffectDesc::NAME, ParticleEffectDesc::kNameField).c_str(), -1);
    system->ReadDesc(desc, attractors);
    return system;
}

// ---- model server

bool FakeModelServer::QueryItem(int id, int code, void* out)
{
    if (code != AMODEL_QUERY_MESH_LINK)
        return FakeServer::QueryItem(id, code, out);
    ModelLinkRecord* r = static_cast<ModelLinkRecord*>(out);
    // Recorded before mesh is overwritten with the count, so the entry keeps the value that the
    // caller passed in.
    queries.push_back(Link{id, r->mesh, r->modelNode, nullptr});
    const int n = 3;
    r->mesh = n;
    // The arrays come from KAlloc because SetItemParam gives them back with KFree; the two must
    // stay paired.
    r->linkKey = static_cast<uint8_t**>(KAlloc(n * sizeof(uint8_t*)));
    r->word1 = static_cast<int*>(KAlloc(n * sizeof(int)));
    r->word2 = static_cast<uint16_t**>(KAlloc(n * sizeof(uint16_t*)));
    r->word3 = static_cast<int*>(KAlloc(n * sizeof(int)));
    r->word4 = static_cast<const CMatrix**>(KAlloc(n * sizeof(CMatrix*)));
    r->scratch = static_cast<uint8_t*>(KAlloc(n));
    for (int j = 0; j < n; ++j)
    {
        r->linkKey[j] = nullptr;
        r->word1[j] = 0;
        r->word2[j] = nullptr;
        r->word3[j] = 0;
        r->word4[j] = nullptr;
        r->scratch[j] = 0;
    }
    r->listA.assign(n, 7);
    r->listB.assign(n, 32);
    // Kept so that a test can check that the pointer handed back in frees is the one given out
    // here.
    lastLinkKey = r->linkKey;
    return true;
}

bool FakeModelServer::SetItemParam(int id, int code, const void* value)
{
    if (code != AMODEL_PARAM_FREE_MESH_LINK)
        return FakeServer::SetItemParam(id, code, value);
    ModelLinkRecord* r = static_cast<ModelLinkRecord*>(const_cast<void*>(value));
    // Recorded before the pointers are cleared. The saved linkKey is for comparing only, as its
    // memory is freed on the next line.
    frees.push_back(Link{id, r->mesh, r->modelNode, r->linkKey});
    KFree(r->linkKey);
    KFree(r->word1);
    KFree(r->word2);
    KFree(r->word3);
    KFree(const_cast<CMatrix**>(r->word4));
    r->linkKey = nullptr;
    r->word1 = nullptr;
    r->word2 = nullptr;
    r->word3 = nullptr;
    r->word4 = nullptr;
    return true;
}

// ---- cache bytes

void PutI32(std::string& out, int32_t v)
{
    // Shifting an unsigned copy keeps negative values well defined: -1 gives four FF bytes, and
    // 0x01020304 gives 04 03 02 01.
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((u >> (8 * i)) & 0xFF));
}

void PutF32(std::string& out, float v)
{
    uint32_t u;
    // Copies the bits instead of converting the number: 1.0f is 0x3F800000 and comes out as 00 00
    // 80 3F.
    std::memcpy(&u, &v, 4);
    PutI32(out, int32_t(u));
}

std::string Field(const std::string& text, size_t size)
{
    // A text of size bytes or more fills the field with no closing zero; "abc" in a field of 5
    // becomes abc and two zeros.
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

std::string EffectRecord(const std::string& name, const std::string& desc, const std::vector<std::string>& attractors)
{
    // The lengths of desc and the attractors are taken as given. With a 620-byte description and
    // no attractors a record is 50 + 620 + 4 = 674 bytes.
    std::string out = Field(name, 50) + desc;
    PutI32(out, int32_t(attractors.size()));
    for (const std::string& a : attractors)
        out += a;
    return out;
}

std::string PatternDesc(const std::string& className, uint8_t b)
{
    std::string desc(620, char(b));
    // The class name takes bytes 50 to 99, zeros included, so b remains in bytes 0 to 49 and 100
    // to 619.
    desc.replace(50, 50, Field(className, 50));
    return desc;
}

std::string CacheFile(int32_t version, const std::vector<std::string>& records)
{
    std::string body;
    for (const std::string& r : records)
        body += r;
    return CacheFile(version, int32_t(records.size()), body);
}

// The count is written as given and not checked against the body, so a test can build a file whose
// header disagrees with its contents.
std::string CacheFile(int32_t version, int32_t count, const std::string& body)
{
    std::string out;
    PutI32(out, version);
    PutI32(out, count);
    return out + body;
}

// ---- fixture

ParticlesTest::ParticlesTest() : workingDir(dir.path())
{
    // The parent comes first, because mkdir makes one level at a time.
    mkdir((dir.path() + "/data").c_str(), 0755);
    mkdir((dir.path() + "/data/models").c_str(), 0755);
    particlesWorld.scene = scene.get();
    particlesWorld.landscape = landscape;
    particlesHost.world = &particlesWorld;
    particlesHost.servers.animatedModels = &models;
    SetServerHost(&particlesHost);
    FakeSystem::s_device = &particlesHost.device;
    FakeSystem::s_shaders.clear();
    ParticleSystem::SetRenderDevice(&particlesHost.device);
    // Clears server state that lives outside the server object and would otherwise carry over from
    // an earlier test. It must come before the new server is made.
    ResetParticlesServerState();
    NewServer();
}

ParticlesTest::~ParticlesTest()
{
    // The nodes leave the servers before they go.
    scene->Clear();
    // The server goes while the host, the device and the model server are still in place.
    particles.reset();
    particlesHost.servers.particles = nullptr;
    particlesHost.servers.animatedModels = nullptr;
    ParticleSystem::SetRenderDevice(nullptr);
    FakeSystem::s_device = nullptr;
    g_Kernel->GetDataSources()->ForgetFile(CachePath());
    ResetParticlesServerState();
    // The base fixture's own host goes back in before the base destructor runs and before
    // particlesHost is destroyed.
    SetServerHost(&host);
}

void ParticlesTest::NewServer()
{
    // The slot is emptied first so that the host does not point at a server being destroyed. The
    // replacement is constructed before reset deletes the old one, so both exist for a moment.
    particlesHost.servers.particles = nullptr;
    particles.reset(new ParticlesServer);
    // The makers are set before the server enters the slot, so no item can be made with the real
    // ones.
    particles->SetSystemMakers(ParticleSystemMakers{FakeSystem::FromFile, FakeSystem::FromDesc});
    particlesHost.servers.particles = particles.get();
}

void ParticlesTest::WriteCache(const std::string& bytes)
{
    // The file is on disk before the kernel is told of it.
    WriteFile(dir.file(CachePath()), bytes);
    g_Kernel->GetDataSources()->AddFile(CachePath());
}

std::string ParticlesTest::ReadCache() const
{
    return ReadFile(dir.file(CachePath()));
}

ResourceServer::ItemRefs ParticlesTest::Refs(const std::vector<std::pair<std::string, std::string>>& idAndRef)
{
    ResourceServer::ItemRefs refs;
    for (const auto& p : idAndRef)
    {
        ResourceItemRef ref;
        ref.id = p.first.c_str();
        ref.fileRef = p.second.c_str();
        refs.push_back(ref);
    }
    return refs;
}

std::vector<std::string> ParticlesTest::ItemNames() const
{
    std::vector<std::string> out;
    for (int id = 0; id < particles->GetItemCount(); ++id)
        out.push_back(particles->GetItemName(id).c_str());
    return out;
}

SgParticlesNode* ParticlesTest::AddEffect(const char* name, int id, SgNode* parent)
{
    SgParticlesNode* node = Add<SgParticlesNode>(name, parent);
    // The property is passed by address, so the id goes through a local of fixed width.
    int32_t item = id;
    node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
    return node;
}

ParticleSystemInstance* ParticlesTest::InstanceOf(SgNode* node)
{
    ParticleNodeHandle* handle = ParticlesServer::GetHandle(node);
    return handle ? handle->instance : nullptr;
}

std::vector<std::string> ParticlesTest::Draws() const
{
    std::vector<std::string> out;
    // A reference to the mutable member, so names learned in one call are still known after the
    // log is cleared.
    std::map<int64_t, std::string>& effects = m_effectFiles;
    for (const RecordedCall& c : particlesHost.device.Log().Calls())
        if (c.name == "LoadShader" && c.hasResult)
            effects[c.result] = c.Text(0).substr(c.Text(0).rfind('/') + 1);
        else if (c.name == "FakeSystem::Render")
            out.push_back("Render " + c.Text(0));
        else if (c.name == "ShaderEffect::SetParameterVector")
            out.push_back("Set " + effects[c.Int(0)] + " " + std::to_string(c.Int(1)));
    return out;
}

}  // namespace test
