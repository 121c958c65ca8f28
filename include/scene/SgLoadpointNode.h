#pragma once
// SgLoadpointNode: follows marker point m_itemId of its parent's model. It
// has no server; it is updated while its parent is, and never saved.
#include "scene/SgNode.h"

class SgLoadpointNode : public SgNode
{
    DECLARE_RTCLASS(SgLoadpointNode)
public:
    SgLoadpointNode();
    SgLoadpointNode(const SgLoadpointNode& other);

    Object* Clone() override;
    int Update(int elapsed, int now) override;

private:
    void Register();
};
