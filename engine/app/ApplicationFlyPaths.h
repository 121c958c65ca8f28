#pragma once
// The camera paths the game logic's cinematic mover flies: copies of the
// application's paths, taken through the server host's CopyCameraPath (the
// application's cinematic reads "camera_paths.xml" when it lacks the name).
// One shared source, set by Application::SetHosts.
#include "Cinematic/CameraPath.h"
#include "Server/Objects/CinematicMover.h"
#include "core/KernelAlloc.h"

class ApplicationFlyPath : public CinematicFlyPath
{
public:
    KERNEL_ALLOCATED

    bool IsEmpty() const override { return m_path.IsEmpty(); }
    void StartFrom(const CVector& position, const Quaternion& rotation, float totalTime) override;
    float GetTotalTime() const override { return m_path.FullTime; }
    void Evaluate(float time, CVector& position, Quaternion& rotation) const override;
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const override;
    // The points with their saved timing, then "FullTime" and
    // "FullLength" (which the camera path's own reader leaves alone).
    bool LoadFromXml(XmlNode* node) override;
    void StartAtSpeed(const CVector& position, const Quaternion& rotation, float speed) override;
    void TimeBySpeed(float speed) override;
    float GetLength() const override { return m_path.FullLength; }

    CameraPath& GetCameraPath() { return m_path; }

private:
    CameraPath m_path;
};

class ApplicationFlyPaths : public CinematicFlyPaths
{
public:
    // Null without a server host or for a name it does not know.
    CinematicFlyPath* CopyPath(const CStr& name) override;
    CinematicFlyPath* NewPath() override;

    static ApplicationFlyPaths& Shared();
};
