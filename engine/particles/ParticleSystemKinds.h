#pragma once
// The twelve kinds of particle system. They share every setting, the XML
// and the cache record of ParticleSystem and differ in how they draw; the
// overrides here are the answers that differ and, for Skin, Model and
// PhysicModel, what they own. CreateParticleSystem makes them by class name.

#include "particles/ParticleSystem.h"

class AnimatedModel;
class AnimatedModelInstance;

#include <cstdint>

// The texture matrix (row vectors) that maps a world point to
// u = 0.5 + cos a sx (x - cx) + sin a sz (z - cz),
// v = 0.5 - sin a sx (x - cx) + cos a sz (z - cz); the height does not count.
CMatrix MakeProjectionTexMatrix(float sx, float sz, float cx, float cz, float angle);

class QuadBatch;
// Appends one strip quad to the batch: p0 - side0, p0 + side0, p1 + side1,
// p1 - side1, the sides facing the camera from the two view points and
// scaled by the half-widths; a continued segment starts with the end side
// of the previous call.
void BuildStripSegment(QuadBatch* batch, const CVector& view0, const CVector& view1, const CVector& p0,
                       const CVector& p1, float halfWidth0, float halfWidth1, uint32_t colour0, uint32_t colour1,
                       const CVector& camera, float uMinus, float vStart, float uPlus, float vEnd, bool continued);

class QuadParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    // Ten times the longer particle life.
    float GetDurationHint() const override;
};

class GlowQuadParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    float GetDurationHint() const override { return 1.0f; }
};

class SpriteParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    float GetDurationHint() const override { return 10.0f; }
};

class PolyParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
};

class Poly1ParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
};

// Every particle records a trail; trails are kept in world space.
class StripAllParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    StripAllParticleSystem() { m_keepTrails = true; }
    bool IsLocalSpace() const override { return false; }
};

class StripOneParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    StripOneParticleSystem() { m_singleStrip = true; }
    bool IsLocalSpace() const override { return false; }
};

// Draws the instance's meshes; the per-mesh index pointers are filled when
// an instance's index buffers are made and freed with the description.
class SkinParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    int Update(ParticleSystemInstance& instance, float dt, float brightness) override;
    void StartInstance(ParticleSystemInstance& instance) override;
    ~SkinParticleSystem() override;

    uint16_t** m_meshIndices = nullptr;  // per mesh, kernel memory
    int m_meshIndexCount = 0;            // entries of m_meshIndices
};

class LandSpriteParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
    float GetDurationHint() const override { return 10.0f; }
    bool IsLocalSpace() const override { return false; }
};

class RainParticleSystem : public ParticleSystem
{
public:
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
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
    int Render(const CMatrix& world, ParticleSystemInstance& instance) override;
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
public:
    int Update(ParticleSystemInstance& instance, float dt, float brightness) override;
    int Render(const CMatrix&, ParticleSystemInstance&) override { return 1; }
protected:
    void TakeXmlModelName(const CStr& name) override { m_modelName = name; }
};
