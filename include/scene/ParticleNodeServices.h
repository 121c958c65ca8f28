#pragma once
// ParticleNodeServices: the particles server's operations on the running
// instance of one particles node (user word 1), implemented by the
// particles server beside ResourceServer. A node without an instance makes
// every operation a no-op and answers a live count of 0.
#include "core/CVector.h"

#include <cstdint>

class SgNode;
struct ParticleSystemInstance;

// The points of properties 9474 and 9475.
struct ParticlePoints
{
    const CVector* points;
    int32_t count;
};

class ParticleNodeServices
{
public:
    virtual ~ParticleNodeServices() {}
    virtual void EmitAt(SgNode* node, const CVector& point) = 0;
    virtual void PlaceParticles(SgNode* node, const ParticlePoints& points) = 0;
    virtual void EmitAtPoints(SgNode* node, const ParticlePoints& points) = 0;
    // All the instance's particles go back to their pool and it starts
    // again; answers the instance, null when the node has none.
    virtual ParticleSystemInstance* ResetNodeInstance(SgNode* node) = 0;
    virtual int GetLiveCount(SgNode* node) = 0;
    // New particles are emitted only while the live count is below it.
    virtual void SetParticleLimit(SgNode* node, int limit) = 0;
};
