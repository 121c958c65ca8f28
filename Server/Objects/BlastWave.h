#pragma once
// BlastWave: the short-lived sphere of an explosion. It shows its effect
// and shakes the camera, takes part in exactly one collision pass (the
// frame after it was made) and removes itself the frame after that. What
// its sphere touches in that pass takes damage and a push that both fall
// off as exp(-2.3 d / R) with the distance d from the centre; R is the
// prototype's "Radius", which the sphere keeps throughout.
//
// Until its collision frame the wave's geoms wait in a space that is never
// collided. A wave read from a saved game removes itself at once.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Colliders/CollisionCallbackTable.h"

#include <cstdint>

class SgNode;

class BlastWavePrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, then "WaveForceIntensity",
    // "WaveDamageIntensity" and "Effect"; the body is a sphere of "Radius".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    // From another wave's info: the simple object's description (the
    // prototype fields, collision kind and shapes, "CollisionTrimeshAllowed",
    // "ModelFile", size, radius and mass), then the intensities and the
    // effect. False for an info of another kind.
    bool CopyFrom(const PrototypeInfo& other) override;

    float m_waveForceIntensity = 0.0f;   // push at the centre
    float m_waveDamageIntensity = 0.0f;  // damage at the centre
    CStr m_effect;                       // explosion effect; none when empty
};

// The ids of the wave's properties (no names are registered for them).
enum BlastWavePropertyId
{
    BLASTWAVE_PROPERTY_FORCE = 68,
    BLASTWAVE_PROPERTY_DAMAGE = 69,
};

class BlastWave : public SimplePhysicObj, public IBlastWave
{
    DECLARE_RTCLASS(BlastWave)
public:
    explicit BlastWave(const BlastWavePrototypeInfo* info);
    ~BlastWave() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    BlastWavePrototypeInfo* GetPrototypeInfo() const override;

    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static PropertyTable s_properties;

    // The effect and the shake once, then by frames since creation: 0
    // nothing, 1 into the main space, anything else removed.
    void Update(float frameTime, int updateMode) override;
    // Explosions are never restored: the wave removes itself.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;

    float GetDamageAtDistance(float distance) const;
    float GetForceAtDistance(float distance) const;
    // A shell's gun prototype's explosion type; nothing for -1 or a shell
    // without one.
    void SetSourceGun(int shellId) override;

    // ---- IBlastWave
    void SetDamageSource(int objectId) override { m_damageSource = objectId; }
    void SetGunValue(int value) override { m_explosionType = int16_t(value); }
    float GetForceIntensity() const override { return m_forceIntensity; }
    int GetDamageSource() const override { return m_damageSource; }

    float GetDamageIntensity() const { return m_damageIntensity; }
    int GetExplosionType() const { return m_explosionType; }
    int GetCreationFrame() const { return m_creationFrame; }
    bool HasEffectNode() const { return m_effectNode != nullptr; }
    float GetRadius() const;

    // The pair handler of the wave and what it touches; binds it into the
    // process's handler set (before the dynamic scene is made).
    static int CollideBlastWave(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
    static void BindCollisionHandler();

private:
    float m_forceIntensity = 0.0f;
    float m_damageIntensity = 0.0f;
    int m_creationFrame = 0;
    int16_t m_explosionType = 0;
    // The scene graph's (it deletes the node once finished): only compared
    // with null, never followed.
    SgNode* m_effectNode = nullptr;
    bool m_effectTried = false;  // the effect and the shake happen once
    int m_damageSource = -1;
};
