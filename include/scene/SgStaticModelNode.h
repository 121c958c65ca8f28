#pragma once
// SgStaticModelNode: draws an item of the static models server. Its box
// is the item's; without an item it draws nothing and its box is empty.
// Property 4360 is the item id; reading 12295 forwards the item's snapshot.
#include "scene/SgNode.h"

class SgStaticModelNode : public SgNode
{
    DECLARE_RTCLASS(SgStaticModelNode)
public:
    SgStaticModelNode() {}
    SgStaticModelNode(const SgStaticModelNode& other) : SgNode(other) {}

    Object* Clone() override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;
};
