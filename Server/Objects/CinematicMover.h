#pragma once
// CinematicMover: flies one physical object along a named camera path of
// the level's camera-path file over a given time, then removes itself.
// Scripts stage scenes with it. The path is a copy of the application's
// path of that name whose first point is replaced by the object's pose,
// so the flight starts where the object stands.
//
// The camera paths belong to the application's cinematic, above the game
// logic: the mover asks for its copies through CinematicFlyPaths, set once
// by the application (tests set their own). Without one, or for a path
// name the file lacks (or a path without points), the mover logs the error
// and keeps no path: it then does nothing, as with a vanished object. The
// object is kept by id and resolved at every frame. Made only through the
// prototype (the class record's create function and Clone refuse with an
// assertion).
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/scoped_ptr.h"
#include "core/stringqel.h"

#include <cmath>
#include <set>

// A copy of one camera path, as the mover flies it.
class CinematicFlyPath
{
public:
    virtual ~CinematicFlyPath() {}
    virtual bool IsEmpty() const = 0;
    // Point 0 becomes the pose with zoom 1, speed 1 and fly time 0, the
    // path lasts totalTime seconds, and its timing is rebuilt.
    virtual void StartFrom(const CVector& position, const Quaternion& rotation, float totalTime) = 0;
    virtual float GetTotalTime() const = 0;
    // The pose becomes a new first point (zoom 1, speed 1) before the
    // others, so a flight starts where the object is, and the length is
    // measured again from it; answers that length.
    virtual float InsertStart(const CVector& position, const Quaternion& rotation) = 0;
    // The path lasts totalTime seconds, its timing rebuilt over the length
    // measured last.
    virtual void SetTotalTime(float totalTime) = 0;
    // The pose at the time; position and rotation come in as the object's.
    virtual void Evaluate(float time, CVector& position, Quaternion& rotation) const = 0;
    // The camera-path form: "FullTime", "FullLength" and the "Point"
    // children with their timing, read back as they were written.
    virtual bool SaveToXml(XmlDocument* doc, XmlNode* node) const = 0;
    virtual bool LoadFromXml(XmlNode* node) = 0;
    // InsertStart, then the path timed to last length / speed seconds: 0
    // for a speed that is not positive, so its flyer holds its place.
    void StartAtSpeed(const CVector& position, const Quaternion& rotation, float speed)
    {
        const float length = InsertStart(position, rotation);
        const float time = speed > 0.0f ? length / speed : 0.0f;
        SetTotalTime(std::isfinite(time) ? time : 0.0f);
    }
    // The length measured again from the first point and the total time
    // made length / speed (0 for a speed that is not positive); the points
    // keep their timing. For a read path, whose file keeps neither.
    virtual void TimeBySpeed(float speed) = 0;
    virtual float GetLength() const = 0;
};

// Where the copies come from: the application's cinematic.
class CinematicFlyPaths
{
public:
    virtual ~CinematicFlyPaths() {}
    // A new copy of the named path; null when the name stays unknown.
    virtual CinematicFlyPath* CopyPath(const CStr& name) = 0;
    // A new path without points, for a saved one to be read into.
    virtual CinematicFlyPath* NewPath() = 0;

    // CopyPath for a flyer that asks again at every lap: a name the source
    // does not know is asked for once (each ask may read the paths file
    // anew), logged once naming who asked first, and then answered null
    // without asking, until ForgetUnknownPaths.
    CinematicFlyPath* CopyPathOnce(const CStr& name, const CStr& who);
    // A new level may bring the names: they are asked for again.
    void ForgetUnknownPaths() { m_unknownNames.clear(); }

private:
    std::set<CStr> m_unknownNames;
};

class CinematicMoverPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class CinematicMover : public Obj
{
    DECLARE_RTCLASS(CinematicMover)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    explicit CinematicMover(const PrototypeInfo* info);
    ~CinematicMover() override;

    Object* Clone() override;
    CinematicMoverPrototypeInfo* GetPrototypeInfo() const override;
    // Sets the object on the path at the time flown, then advances it;
    // removes the mover once the total time is reached. The end point is
    // not forced: the last pose is the one evaluated below the total time.
    void Update(float frameTime, int updateMode) override;
    // "FlyPathName", "CurrentFlyTime", "ControlledObjId" and, while there
    // is a path, its "CurrentFlyPath" child.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Restarts: the old path goes, the object and the name are kept, the
    // time is 0. A missing object leaves no path; one that is not physical
    // is an assertion and leaves none.
    void SetObjAndPath(int controlledObjId, const CStr& pathName, float totalTime);

    const CStr& GetFlyPathName() const { return m_flyPathName; }
    const CinematicFlyPath* GetPath() const { return m_path.get(); }
    float GetCurrentFlyTime() const { return m_currentFlyTime; }
    int GetControlledObjId() const { return m_controlledObjId; }

    // Answers the previous source; null removes it.
    static CinematicFlyPaths* SetFlyPaths(CinematicFlyPaths* paths);
    static CinematicFlyPaths* GetFlyPaths();

    // The run-time keys of a flight along a path, for every object that
    // flies one: "FlyPathName" and "CurrentFlyTime" (a time that is not a
    // number would never end the flight: it is refused with an error naming
    // who), and the path flown as a "CurrentFlyPath" child.
    static void ReadFlightKeys(XmlNode* element, const CStr& who, CStr& name, float& time);
    // "CurrentFlyTime" alone, for a flier whose path has no name.
    static void ReadFlyTime(XmlNode* element, const CStr& who, float& time);
    // The saved path read into a new path of the fly-path source; null when
    // there is no child (found false) or it holds no path to fly (found
    // true, an error logged).
    static CinematicFlyPath* ReadSavedPath(XmlDocument* doc, XmlNode* element, const CStr& who, const CStr& name,
                                           bool& found);
    static void WriteFlightKeys(XmlNode* element, const CStr& name, float time);
    // The path as a child; true for none.
    static bool WriteSavedPath(XmlDocument* doc, XmlNode* element, const CinematicFlyPath* path);

private:
    CStr m_flyPathName;
    scoped_ptr<CinematicFlyPath> m_path;
    float m_currentFlyTime = 0.0f;  // seconds flown
    int m_controlledObjId = -1;
};
