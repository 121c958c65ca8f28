#pragma once
// RayBody: a simple body that is one ray, with the mass of a unit sphere
// whatever its length.
#include "Server/Objects/PhysicBodies/SimplePhysicBody.h"

class RayBody : public SimplePhysicBody
{
    DECLARE_RTCLASS(RayBody)
public:
    // A ray of that length carrying the body geoms' moved-callback.
    explicit RayBody(float length);
    // The same under the model name of the prototype that makes it.
    RayBody(float length, const CStr& modelName);
    // Refused.
    RayBody();
    RayBody(const RayBody& other);
    ~RayBody() override;
    Object* Clone() override;

    // Refused: a ray has no volume to mass (assertion "0"); the mass stays.
    void SetTotalMass(float totalMass) override;
};
