#pragma once
// BulletLauncher: the gun of machine guns, cannons and shotguns. Each shot
// makes NumBulletsInShot bullets, hit-scan rays of the firing range
// scattered within the grouping cone; every TracerRange-th bullet of the gun
// (counted across shots) draws a tracer effect from the barrel.
//
// The grouping angle is kept as the cone's half-angle in radians; its
// "Accuracy" (property 31) maps [max, 0] onto [0, 100].
#include "Server/Objects/Guns/Gun.h"

class BulletLauncherPrototypeInfo : public GunPrototypeInfo
{
public:
    // The gun's keys, then the bullets' own; a grouping angle outside
    // [0, the global maximum] stops the load.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    // Damage shared by the bullets of one shot (0 for no bullets).
    float GetShellDamage() const override;

    uint32_t m_numBulletsInShot = 1;  // "NumBulletsInShot": bullets per shot, 0 or more
    float m_groupingAngle = 0.0f;     // "GroupingAngle": degrees in the file, half-angle radians here
    int m_tracerRange = 1;            // "TracerRange": every n-th bullet a tracer; 0 or less none
    CStr m_tracerEffect;              // "TracerEffect": the tracer's effect name; empty none
};

class BulletLauncher : public Gun
{
    DECLARE_RTCLASS(BulletLauncher)
public:
    explicit BulletLauncher(const BulletLauncherPrototypeInfo* info);
    ~BulletLauncher() override;

    BulletLauncherPrototypeInfo* GetPrototypeInfo() const override;
    void Fire() override;
    float GetShellDamage() override;

    // ---- "Accuracy" 31; the gun's ids fall through to Gun
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static void RegisterPropertyNames();
    static PropertyTable s_properties;

    // Clamped into [0, maximum] and [0, 100].
    float GetGroupingAngle() const;
    float GetAccuracy() const;
    // With a maximum of 0 every angle is accuracy 100 (and the reverse 0).
    static float AccuracyFromAngle(float angle);
    static float AngleFromAccuracy(float accuracy);

    uint32_t GetNumBulletsInShot() const { return m_numBulletsInShot; }
    int GetTracerCounter() const { return m_tracerCounter; }

private:
    void AttachTracer(class Bullet& bullet);

    uint32_t m_numBulletsInShot;
    float m_groupingAngle;    // half-angle, radians
    int m_tracerCounter = 0;  // bullets since the last tracer
};
