#pragma once
// The twelve kinds of particle system. They share every setting, the XML
// and the cache record of ParticleSystem and differ in how they draw; the
// overrides here are the answers that differ and, for Skin, Model and
// PhysicModel, what they own. CreateParticleSystem makes them by class name.

#include "ParticleSystem.h"

class AnimatedModel;
class AnimatedModelInstance;

#include <cstdint>

class QuadParticleSystem : public ParticleSystem
{
public:
    // Ten times the longer particle life.
    float GetDurationHint() const override;
};

class GlowQuadParticleSystem : public ParticleSystem
{
public:
    float GetDurationHint() const override { return 1.0f; }
};

class SpriteParticleSystem : public ParticleSystem
{
public:
    float GetDurationHint() const override { return 10.0f; }
};

class PolyParticleSystem : public ParticleSystem
{
};

class Poly1ParticleSystem : public ParticleSystem
{
};

// Every particle records a trail; trails are kept in world space.
class StripAllParticleSystem : public ParticleSystem
{
public:
    StripAllParticleSystem() { m_keepTrails = true; }
    bool IsLocalSpace() const override { return false; }
};

class StripOneParticleSystem : public ParticleSystem
{
public:
    StripOneParticleSystem() { m_singleStrip = true; }
    bool IsLocalSpace() const override { return false; }
};

// Draws the instance's meshes; the per-mesh index pointers are filled when
// an instance's index buffers are made and freed with the description.
class SkinParticleSystem : public ParticleSystem
{
public:
    ~SkinParticleSystem() override;

    uint16_t** m_meshIndices = nullptr;  // per mesh, kernel memory
};

class LandSpriteParticleSystem : public ParticleSystem
{
public:
    float GetDurationHint() const override { return 10.0f; }
    bool IsLocalSpace() const override { return false; }
};

class RainParticleSystem : public ParticleSystem
{
};

// The two kinds that carry a model name: their "Model" element and the
// record's model name field.
class ModelNameParticleSystem : public ParticleSystem
{
public:
    XmlNode* SaveToXml(XmlDocument* document, XmlNode* parent, const CStr& name) const override;
    void ReadFromXml(const CStr& fileName, XmlDocument* document, XmlNode* ps) override;
    void ReadDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors) override;
    void WriteDesc(ParticleEffectDesc& desc, AttractorDescArray& attractors) const override;

    const CStr& GetModelName() const { return m_modelName; }

protected:
    // The name the "Model" element gave (empty when absent).
    virtual void TakeXmlModelName(const CStr& name) = 0;

    CStr m_modelName;  // the "Name" of the "Model" element
};

// An animated model at every particle. The description owns the model it
// loads by name and one instance bound to it; an empty name in a file keeps
// the model it had, an empty name in a record drops it.
class ModelParticleSystem : public ModelNameParticleSystem
{
public:
    ~ModelParticleSystem() override;
    void ReadDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors) override;

    AnimatedModel* GetModel() const { return m_model; }
    AnimatedModelInstance* GetModelInstance() const { return m_instance; }

protected:
    void TakeXmlModelName(const CStr& name) override;

private:
    // Deletes the model and instance held, then loads m_modelName when it
    // is not empty (a model that fails to load stays, empty, as the reader
    // leaves it).
    void ReloadModel();

    AnimatedModel* m_model = nullptr;
    AnimatedModelInstance* m_instance = nullptr;
};

// Every particle is a physical game object that loads the model itself.
class PhysicModelParticleSystem : public ModelNameParticleSystem
{
protected:
    void TakeXmlModelName(const CStr& name) override { m_modelName = name; }
};
