#pragma once
// Cinematic: the camera-path player and the store of named camera paths.
//
// The application creates one by class name ("Cinematic") at start-up and
// keeps it to shutdown. Game code and scripts prepare the current item (a
// path or a flight around a target, what the camera looks at, whether the
// path is relative to an object), queue a copy with Play, PlayFromPoint or
// FlyAround and start queued copies one by one with StartCinematic; Update
// moves the camera every frame and hands the zoom to the application
// through the scene's ServerHost. The table of paths only grows: every Load
// adds or replaces names, and it is emptied by destruction alone.
//
// Objects are referred to by id and resolved on every use
// (CinematicObjects.h): a stale aim falls back to the aim point, a stale
// base to the origin and the identity, and the base id is then cleared.
//
// Errors: file failures are logged ("Error:Cinematic ...") and answered
// false with the table as it was; a bad point index is a console line. No
// pose is ever NaN for finite input: an empty path plays at the origin with
// zoom 1.
//
// Sections: Cinematic.cpp (items, queue, files, update), Cinematic_script.cpp
// (the 20 script methods), Cinematic_debug.cpp (ComputeCamera, DrawDebug).
#include "Cinematic/CameraPath.h"
#include "core/ConsoleVar.h"
#include "core/clazz.h"
#include "core/stringqel.h"

#include <deque>
#include <map>

class CameraProperties;
struct ScriptMethodBinding;

struct CinematicItem
{
    int mode = 0;                   // fade flags: 1 kinds 0 and 1, 2 kinds 3 and 4
    bool lookTo = false;            // look at the aim instead of the path's rotations
    int aimId = -1;                 // object looked at or flown around; -1 none
    CVector aimPoint{0, 0, 0};      // aim when no live aim object
    int baseId = -1;                // object the path is relative to; -1 none
    bool relativeRotations = false; // rotations relative to the base's
    bool relativePoints = false;    // positions relative to the base's pose
    int state = 0;                  // 0 stopped, 1 path, 2 flying around
    bool waitWhenStop = false;      // hold the last pose when the time is up
    CameraPath path;                // FullTime is the play time
    CStr pathName;                  // a label only when flying around
    float endAzimuth = 0;           // radians
    float endElevation = 0;         // radians
    float endRadius = 0;            // world units
    float startAzimuth = 0;         // radians
    float startElevation = 0;       // radians
    float startRadius = 0;          // world units
    bool lerpFromPreviousItem = false;  // blend from the camera's previous pose
};

// A pose of the current item at a time, for the debug drawing.
struct CinematicPose
{
    CVector position{0, 0, 0};
    Quaternion rotation;
    float zoom = 1;
    bool valid = true;  // always set
    float time = 0;
};

class Cinematic : public Object
{
    DECLARE_RTCLASS(Cinematic)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    Cinematic();
    // The player cannot be copied: reported as the failed assertion "0";
    // answers null.
    Object* Clone() override;
    // The application's "Cinematic" state node: nothing is kept.
    virtual void ReadStateFromXml(XmlNode* /*node*/) {}
    virtual void WriteStateToXml(XmlNode* /*node*/) {}

    // ---- the current item
    void SetMode(int mode) { m_current.mode = mode; }
    void SetLookTo(bool on) { m_current.lookTo = on; }
    void SetAimToID(int id) { m_current.aimId = id; }
    // The point, and no aim object.
    void SetAim(const CVector& point);
    void SetRelativePoints(bool on) { m_current.relativePoints = on; }
    void SetRelativeRotations(bool on) { m_current.relativeRotations = on; }
    void SetBaseToId(int id) { m_current.baseId = id; }
    void SetWaitWhenStop(bool on) { m_current.waitWhenStop = on; }
    void SetLerpFromPreviousItem(bool on) { m_current.lerpFromPreviousItem = on; }
    int GetMode() const { return m_current.mode; }
    int GetState() const { return m_current.state; }
    bool GetWaitWhenStop() const { return m_current.waitWhenStop; }
    bool InPlay() const { return m_current.state != 0; }
    // FullTime - play time while playing, else -1.
    float GetTimeLeft() const;
    bool IsEditing() const { return m_editing; }
    bool HasQueuedItems() const { return !m_queue.empty(); }
    bool IsFirstItem() const { return m_startCount < 2; }
    // The first queued item's path name, else the current item's.
    const CStr& GetPathName() const;
    const CinematicItem& GetCurrentItem() const { return m_current; }
    float GetPlayTime() const { return m_playTime; }
    unsigned GetStartCount() const { return m_startCount; }
    int GetCurrentPoint() const { return m_currentPoint; }

    // ---- paths and files
    // "\" to "/", lower case by the 1251 tables, a "/" appended to a
    // non-empty folder that lacks one.
    void SetFolder(const CStr& folder);
    const CStr& GetFolder() const { return m_folder; }
    // Reads folder + name, else the name as given, into the table (a name
    // read again replaces its path). False (logged) when neither opens, the
    // file does not parse or its root is not "Paths".
    bool Load(const CStr& fileName);
    // The table's path, or the shared empty path.
    const CameraPath& FindPath(const CStr& name) const;
    // The path of that name copied into out (points, FullLength, FullTime),
    // reading "camera_paths.xml" first when the table lacks it; false with
    // out the empty path when the name stays unknown. For the game logic,
    // through ServerHost::CopyCameraPath.
    bool CopyPath(const CStr& name, CameraPath& out);
    // Zoom 1 and, unless editing, stopped; the current path becomes a copy
    // of the named one (true), or loses its points and its name (false).
    bool SetPath(const CStr& name);
    // SetPath, then the start handle takes the position and rotation.
    void SetPathFromPos(const CVector& position, const Quaternion& rotation, const CStr& name);
    // The current path becomes the points framed by end handles.
    void SetPathData(const CameraPathPoints& realPoints);

    // ---- playing
    void Play(float playTime) { PlayFromPoint(playTime, 1); }
    // Times the current path from the start entry over playTime and queues
    // a copy in state 1; a path with fewer entries than start - 1 stops the
    // item instead.
    void PlayFromPoint(float playTime, int startEntry);
    // Queues a flight around the aim in state 2 (radians; radius < 0 keeps
    // the current distance).
    void FlyAround(float azimuthStep, float elevationStep, float radius, float playTime, const CVector& current,
                   const CStr& pathName);
    // Counts a start; makes the first queued item current at play time 0.
    // False when the queue is empty.
    bool StartCinematic();
    bool TryStart() { return StartCinematic(); }
    // False, without counting, when the queue is empty.
    bool StartIfQueued();
    // Zoom 1; unless editing, stopped. The queue stays.
    void Stop();
    // Empty queue, a default item current, start count 0.
    void LoadDefaults();
    // The per-frame step: moves the camera, hands the zoom on, ends the
    // item when its time is up (unless it waits), advances the play time.
    void Update(CameraProperties& camera, float dt);
    // The fade time for a fade kind when the current mode asks for it.
    float GetFadePeriod(int kind) const;

    typedef std::map<CStr, CameraPath, std::less<CStr>, KernelAllocator<std::pair<const CStr, CameraPath>>> PathTable;
    // The named paths read so far.
    const PathTable& GetPaths() const { return m_paths; }

    // ---- path editing (indices count real points)
    // Editing plays the path (state 1) and keeps it shown.
    void SetEditing(bool on);
    // number - 1, clamped to the current path's entries.
    void SetCurrentPoint(int number);
    void AddPathPoint(const CVector& position, const Quaternion& rotation, float zoom);
    void InsertPathPoint(const CVector& position, const Quaternion& rotation, float zoom);
    void SetPathPoint(const CVector& position, const Quaternion& rotation, float zoom);
    void RemovePathPoint();
    // A file whose root element is "Path" with the current path's name and
    // body, replacing the old file only once it is complete. False (logged)
    // when it cannot be written.
    bool SavePath(const CStr& fileName);

    // ---- the objects
    // The live aim object's position, else the aim point.
    CVector GetAimPoint() const;
    // The live base object's position / rotation; a stale base id is
    // cleared for good and answers the origin / the identity.
    CVector GetBasePosition();
    Quaternion GetBaseRotation();

    // ---- debug drawing (Cinematic_debug.cpp)
    // The current item's pose at time t without touching the camera.
    CinematicPose ComputeCamera(float t);
    // Draws the current path's samples, direction marks and numbered
    // points through the ServerHost; always true.
    bool DrawDebug();

    // Not registered with the console: callers read it around a cinematic.
    ConsoleVar cinematicFadePeriod;

private:
    typedef std::deque<CinematicItem, KernelAllocator<CinematicItem>> ItemQueue;

    void Queue() { m_queue.push_back(m_current); }
    void UpdatePath(CameraProperties& camera, float dt);
    void UpdateFlyAround(CameraProperties& camera);
    CVector FlyAroundPosition(float t, const CVector& aim) const;
    // The live base object's pose; a stale base id is cleared for good and
    // answers the origin and the identity.
    void ResolveBase(CVector& position, Quaternion& rotation);
    void EditedPointOperation(int which, const CVector& position, const Quaternion& rotation, float zoom);

    ItemQueue m_queue;
    CinematicItem m_current;
    CStr m_folder;
    float m_playTime = 0;
    PathTable m_paths;
    bool m_editing = false;
    int m_currentPoint = -1;
    unsigned m_startCount = 0;
};

// Registers the "Cinematic" class record with the kernel (the application
// does at start-up; tests do themselves).
void RegisterCinematicClass();
