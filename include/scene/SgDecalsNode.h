#pragma once
// SgDecalsNode: carries the decal pool in which the decals server builds
// the marks of one decal kind. Reading 10496 answers the pool's address;
// 10497 and 10498 are handed to the server with the node.
#include "scene/DecalPool.h"
#include "scene/SgNode.h"

class SgDecalsNode : public SgNode
{
    DECLARE_RTCLASS(SgDecalsNode)
public:
    SgDecalsNode();
    // A copy starts with an empty pool of its own.
    SgDecalsNode(const SgDecalsNode& other);
    ~SgDecalsNode() override;

    Object* Clone() override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    DecalPool m_decals;
};
