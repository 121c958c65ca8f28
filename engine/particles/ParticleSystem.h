#pragma once
// ParticleSystem: the description of one particle effect (how particles are
// born, move, change size and colour, and are drawn) and its twelve kinds,
// chosen by class name (ParticleSystemKinds.h).
//
// Loading: LoadParticleSystemFile reads a "PSEditor" XML file,
// CreateParticleSystemFromDesc a particle-cache record (ParticleSystemDesc.h);
// both go through CreateParticleSystem. The particles server owns the
// descriptions; instances (ParticleSystemInstance.h) only point to them.
//
// Ownership: a description owns its texts, its attractors, one reference to
// its texture id and one to its effect; the destructor gives all of them
// back. Textures and effects load through the render device set with
// SetRenderDevice; without a device nothing is loaded and the description
// has no texture and no effect.
//
// Errors: an unopenable or unparsable file, and an unknown class name, give
// a base ParticleSystem (it plays its timing and draws nothing) with a log
// line at level 18; a bad ShaderType or an effect that does not load logs
// "Error: PS: " with the description's name and leaves it without an
// effect. Only running out of memory gives null.
//
// Reading a record never trusts it: texts stop at their field's end,
// TrailLen is at most 14, and every float that becomes an int is checked.

#include "particles/ParticleForces.h"
#include "particles/ParticleSystemDesc.h"

#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

class RenderDevice;
class ShaderEffect;
class XmlDocument;
class XmlNode;
struct CMatrix;
struct Particle;
struct ParticleSystemInstance;

class ParticleSystem
{
public:
    KERNEL_ALLOCATED

    static constexpr int kKeyCount = 20;
    static constexpr uint32_t kUnsetColor = 0xFFFFFFFFu;  // also opaque white
    static constexpr int kMaxTrailLen = 14;

    ParticleSystem();
    virtual ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // ---- run time (ParticleSystem_update.cpp, ParticleSystem_render*.cpp)
    // Advances one instance by dt seconds; returns 1.
    virtual int Update(ParticleSystemInstance& instance, float dt, float brightness);
    // Draws one instance under its owner's world transform; returns 1.
    // The base kind draws nothing.
    virtual int Render(const CMatrix& world, ParticleSystemInstance& instance);
    // Resets the instance and starts it again.
    virtual void StartInstance(ParticleSystemInstance& instance);

    // Returns the new "PS" element, already appended to parent (null when
    // the document cannot make elements). name is what is written as Name.
    // The element's wrapper has count 0, as the document's new nodes do:
    // hold it in a ref_ptr (or Release it).
    virtual XmlNode* SaveToXml(XmlDocument* document, XmlNode* parent, const CStr& name) const;
    // Reads a "PS" element; fileName only names the source in messages.
    virtual void ReadFromXml(const CStr& fileName, XmlDocument* document, XmlNode* ps);
    virtual void ReadDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors);
    virtual void WriteDesc(ParticleEffectDesc& desc, AttractorDescArray& attractors) const;
    // How long one run of the effect is thought to last, seconds.
    virtual float GetDurationHint() const { return 40.0f; }
    // Whether particles live in the instance's space (drawn under its
    // transform) rather than in the world.
    virtual bool IsLocalSpace() const { return m_updateXForm; }

    // The particle's colour from the colour keys at its life fraction.
    void UpdateParticleColor(Particle& particle, float brightness) const;
    // The particle's size from the size keys at its life fraction.
    void UpdateParticleSize(Particle& particle) const;
    // One particle born at a world point; nothing at the capacity.
    void EmitParticleAt(ParticleSystemInstance& instance, const CVector& point);
    void EmitParticlesAt(ParticleSystemInstance& instance, const CVector* points, int count);
    // Moves the live particles, in list order, to the world points.
    void SetParticlePositions(ParticleSystemInstance& instance, const CVector* points, int count);
    // The blend state of BlendMode, before every draw.
    void ApplyBlendMode(RenderDevice* device) const;

    // A new description of the same class with every setting copied
    // through a cleared record; null when memory runs out.
    ParticleSystem* Clone() const;

    // Releases the current texture, then loads the named one (empty: none).
    void SetTexture(const CStr& fileName);
    // Fills every unset colour key from its set neighbours (see the .cpp).
    void FillColorKeys();

    // Tool setters. A life fraction (clamped to 0..1) selects key
    // fraction x 20 truncated, at most 19.
    void SetColorKey(float fraction, uint32_t color);
    void SetSizeKey(float fraction, float size);  // size clamped to 0..10
    // index 0..2: birth offset functions, 3..5: start offset functions;
    // omega becomes pi / period.
    void SetAxisFunc(int index, float min, float max, int mode, float period);
    void SetScaleParts(float scale) { m_scaleParts = scale; }
    void SetBlendMode(int mode) { m_blendMode = mode; }
    void SetForceType(int type) { m_forceType = type; }
    // 15 or more becomes 14.
    void SetTrailLen(int length) { m_trailLen = length >= 15 ? kMaxTrailLen : length; }
    void SetMeshShape(float radius, int points)
    {
        m_radius = radius;
        m_points = points;
    }
    int GetKeyCount() const { return kKeyCount; }

    const CStr& GetName() const { return m_name; }
    void SetName(const CStr& name) { m_name = name; }
    const CStr& GetClassName() const { return m_className; }
    void SetClassName(const CStr& name) { m_className = name; }
    int GetTexture() const { return m_texture; }
    const CStr& GetTextureName() const { return m_textureName; }
    ShaderEffect* GetShader() const { return m_shader; }
    typedef std::vector<Attractor*, KernelAllocator<Attractor*>> AttractorList;
    const AttractorList& GetAttractors() const { return m_attractors; }
    // Takes ownership; a null attractor is ignored.
    void AddAttractor(Attractor* attractor);
    void DeleteAttractors();

    // Whether reading fills the colour keys; one setting for every
    // description, on from start-up.
    static void SetFillColorKeys(bool on);
    static bool GetFillColorKeys();
    // The device textures and effects load through; null loads nothing.
    static void SetRenderDevice(RenderDevice* device);
    static RenderDevice* GetRenderDevice();

    // ---- the description's settings
    bool m_specific = false;      // kind switch: Sprite particles lie on the water surface
    bool m_keepTrails = false;    // every particle records a trail (StripAll)
    int32_t m_trailLen = 15;      // samples per trail; reading clamps to at most 14
    bool m_singleStrip = false;   // one particle per update unless EmitLength is 0.1 (StripOne)
    bool m_enable = true;         // an instance builds its own emission point mesh
    float m_radius = 5.0f;        // units, radius of the circular emission mesh; 0 selects the line mesh
    int32_t m_points = 20;        // points of the emission mesh, >= 1
    CVector m_point1 = CVector(0, 0, 0);     // units, first end of the line mesh
    CVector m_point2 = CVector(0, 0, 0);     // units, lower corner of the second end's range
    CVector m_point2Max = CVector(0, 0, 0);  // units, upper corner of that range
    uint32_t m_colorKeys[kKeyCount];  // ARGB at life fractions 0, 0.05, ..., 0.95; kUnsetColor unset
    float m_sizeKeys[kKeyCount];      // units at the same fractions, 0..10; default 0.3
    int32_t m_blendMode = 2;      // blend state, 0..3
    bool m_forv = true;           // emission-point walk forward (GlowQuad: also the height test)
    bool m_back = true;           // emission-point walk backward
    bool m_orient = true;         // forces turn with the instance
    float m_scaleParts = 1.0f;    // scale of birth positions, sizes and forces, > 0
    bool m_updateXForm = false;   // particles live in the instance's local space
    float m_spriteAngle = 0.0f;   // radians per second of sprite spin
    int32_t m_texTiling = 1;      // 0 stretches the texture along ribbons and strips, else repeats it
    int32_t m_shaderType = 0;     // particle effect 0..3 (dust, light, no-fog dust, no-fog light)
    ParticleEmitter m_emitter;    // emission timing
    AxisFunc m_birthFuncs[3];     // units, each new particle's offset ("Force" Min, Max)
    int32_t m_forceType = 0;      // 0 box (per axis), else sphere (polar)
    AxisFunc m_startFuncs[3];     // units, the emitter's offset at an instance start ("Force" PosMin, PosMax)
    float m_parentDependency = 0.0f;  // share of the owner's velocity a new particle inherits, 0..1
    CVector m_bboxMin = CVector(-20, -20, -20);  // units, the item's bounding box
    CVector m_bboxMax = CVector(20, 20, 20);

    // ---- the emission-point walk, shared by all instances
    int32_t m_pointIndex = 0;     // next mesh point
    bool m_walkBackward = false;  // current direction

protected:
    // Steps 2 and 3 of every update: false while the start delay runs.
    bool WaitAndRestart(ParticleSystemInstance& instance, float dt);
    // A particle from the pool at the head of the instance's list, with its
    // life drawn and its birth time set.
    Particle* TakeParticle(ParticleSystemInstance& instance);
    // The attractors' start, the parent velocity, the cleared accelerations,
    // the trail and the origin of a particle just born.
    void FinishBirth(ParticleSystemInstance& instance, Particle& particle, const CMatrix& rotation);
    // The size of key k plus its share of the next one at life fraction f.
    float SizeAt(float fraction) const;

    void ReadForceXml(XmlNode* force);
    void ReadMeshXml(XmlNode* mesh);
    void ReadRenderXml(XmlNode* render);
    // Loads the effect of m_shaderType, releasing the one held.
    void LoadShader();

private:
    CStr m_name;                  // "Name"
    CStr m_className;             // the kind's class name ("Quad", ...)
    int m_texture = -1;           // render device texture id, -1 none
    CStr m_textureName;           // "Texture" file name
    ShaderEffect* m_shader = nullptr;  // the effect of m_shaderType, null none
    AttractorList m_attractors;   // the forces, in "Attr" order
};

// The kind named (case matters), constructed with its defaults; a base
// system, with the log line "New: wrong class name", for any other name;
// null only when memory runs out. A null name is the empty one.
ParticleSystem* CreateParticleSystem(const CStr& className);
ParticleSystem* CreateParticleSystem(const char* className);
// CreateParticleSystem with the record's class name, then ReadDesc.
ParticleSystem* CreateParticleSystemFromDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors);
// The description in a "PSEditor" file, never null while memory lasts.
ParticleSystem* LoadParticleSystemFile(const CStr& fileName);
