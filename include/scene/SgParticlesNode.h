#pragma once
// SgParticlesNode and SgParticlesOpaqueNode: a particle system of the
// particles server, drawn in the transparent and in the opaque pass. The
// node is registered with its server and in the updating set for its whole
// life; the server keeps the running instance in user word 1 and offers
// its operations through ParticleNodeServices.
#include "scene/SgNode.h"

class ParticleNodeServices;

class SgParticlesNode : public SgNode
{
    DECLARE_RTCLASS(SgParticlesNode)
public:
    SgParticlesNode();
    SgParticlesNode(const SgParticlesNode& other);
    ~SgParticlesNode() override;

    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool IsFinished() override;
    void Finish() override;
    void Restart() override;
    int Update(int elapsed, int now) override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    int32_t m_lastUpdateTime = -1000;
    int32_t m_emitterMeshCount = -1;  // "psNumEmitterMesh"
    int32_t m_idleChecks = 0;

private:
    void Register();
    void Reregister();
    ParticleNodeServices* Services();
};

class SgParticlesOpaqueNode : public SgParticlesNode
{
    DECLARE_RTCLASS(SgParticlesOpaqueNode)
public:
    SgParticlesOpaqueNode() {}
    SgParticlesOpaqueNode(const SgParticlesOpaqueNode& other) : SgParticlesNode(other) {}

    Object* Clone() override;
};
