#pragma once
// ParticleSplinter: the dummy object a particle effect throws. It tumbles
// in the splinter space (a sub-space of the main collision space), comes to
// rest for good (on the ground also without collision, on an object with
// it), and is removed once it sinks more than 2 below the water surface.
//
// SpawnParticleSplinter is the game server's answer to the particle run
// time's splinter request: the object made from the record's prototype.
#include "Server/Objects/DummyObject.h"

struct ParticleSplinterSpawn;

// The same prototype description as a dummy object's; it makes splinters.
class ParticleSplinterPrototypeInfo : public DummyObjectPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class ParticleSplinter : public DummyObject
{
    DECLARE_RTCLASS(ParticleSplinter)
public:
    explicit ParticleSplinter(const ParticleSplinterPrototypeInfo* info);
    ~ParticleSplinter() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    ParticleSplinterPrototypeInfo* GetPrototypeInfo() const override;

    // The simple object's update, then the rest and water checks.
    void Update(float frameTime, int updateMode) override;
};

// Creates the record's object through the container and gives it, in this
// order, the model, the scale (the mass with it), the dead timer of the
// lifetime (off screen only), the mass, the position, the rotation and both
// velocities. False when nothing was made (no such prototype, no container,
// or an object that is no dummy object).
bool SpawnParticleSplinter(const ParticleSplinterSpawn& record);
