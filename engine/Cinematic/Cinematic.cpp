/*
 * Plays queued camera flights and edits their paths. The setters fill m_current, PlayFromPoint or
 * FlyAround completes it and calls Queue, and StartCinematic copies the front of the queue back
 * into m_current and sets the clock to 0. Each Update then moves the camera along the path in
 * state 1 or around the aim point in state 2. Because m_current is both the item being prepared
 * and the one playing, a setter called during a flight changes that flight. Paths are copied out
 * of m_paths, which Load fills.
 */
#include "Cinematic/Cinematic.h"

#include "Cinematic/CinematicObjects.h"
#include "core/CMatrix.h"
#include "core/CameraProperties.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/servers/ServerHost.h"
#include "win32/CodePage.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

CinematicObjects* g_cinematicObjects = nullptr;

const char kDefaultPathsFile[] = "camera_paths.xml";

Quaternion RotationOfAngles(float yaw, float pitch, float roll)
{
    CMatrix m;
    MatrixFromEulerAngles(m, yaw, pitch, roll);
    Quaternion q;
    q.FromMatrix(m);
    return q;
}

void SetAnglesOf(CameraProperties& camera, const Quaternion& r)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(r, CVector(0, 0, 0));
    m.GetEulerAngles(camera.RotYaw, camera.RotPitch, camera.RotRoll);
}

}  // namespace

// The object is not deleted here, so whoever installs one must replace it before destroying it;
// the previous one is returned so that it can be put back.
CinematicObjects* SetCinematicObjects(CinematicObjects* objects)
{
    CinematicObjects* previous = g_cinematicObjects;
    g_cinematicObjects = objects;
    return previous;
}

CinematicObjects* GetCinematicObjects()
{
    return g_cinematicObjects;
}

IMPLEMENT_RTCLASS(Cinematic, Object, Cinematic::s_scriptMethods)

void RegisterCinematicClass()
{
    if (g_Kernel && !g_Kernel->FindClass("Cinematic"))
        g_Kernel->RegisterClass(Cinematic::GetStaticClass());
}

Cinematic::Cinematic() : cinematicFadePeriod("cinematicFadePeriod", "1", CVAR_FLOAT, CVAR_NORMAL) {}

Object* Cinematic::Clone()
{
    if (g_Kernel)
        g_Kernel->OnAssert(CStr(__FILE__) + ":" + CStr(__LINE__), CStr("0"));
    return nullptr;
}

void Cinematic::SetAim(const CVector& point)
{
    m_current.aimPoint = point;
    // Dropped because GetAimPoint prefers a live object's position to the stored point.
    m_current.aimId = -1;
}

float Cinematic::GetTimeLeft() const
{
    // An item waiting at its end also gives negative values, as m_playTime runs on past FullTime,
    // so a negative answer does not prove that nothing plays.
    return m_current.state != 0 ? m_current.path.FullTime - m_playTime : -1.0f;
}

const CStr& Cinematic::GetPathName() const
{
    return m_queue.empty() ? m_current.pathName : m_queue.front().pathName;
}

// ---- paths and files

void Cinematic::SetFolder(const CStr& folder)
{
    std::string out;
    for (const char* p = folder.c_str(); p && *p; ++p)
        out += *p == '\\' ? '/' : char(Cp1251ToLower(static_cast<unsigned char>(*p)));
    if (!out.empty() && out.back() != '/')
        out += '/';
    m_folder = out.c_str();
}

bool Cinematic::Load(const CStr& fileName)
{
    CStr fullName = m_folder + fileName;
    XmlDocument* loaded = nullptr;
    CStr parserError;
    XmlFileResult result = LoadXmlFile(fullName.c_str(), loaded, &parserError);
    // The bare name is tried only if the file in the folder could not be opened; one that opens
    // but fails to parse is reported and not replaced by another.
    if (result == XML_FILE_NOT_OPENED)
        result = LoadXmlFile(fileName.c_str(), loaded, &parserError);
    ref_ptr<XmlDocument> doc(loaded);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error:Cinematic can't read file ") + fullName);
        return false;
    }
    if (result != XML_FILE_READ || !doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error:Cinematic can't ") + fullName + " (" + parserError + ") ");
        return false;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, ""));
    ref_ptr<XmlNode> item(doc->CreateNode(XML_NODE_NONE, ""));
    if (!root || !item || !doc->FirstChild(root.get(), "Paths"))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error:Cinematic can't find root node Paths in file ") + fullName);
        return false;
    }
    for (bool more = root->FirstChild(item.get(), "Path"); more; more = item->NextSibling(item.get(), "Path"))
    {
        CStr name = XmlAttributeText(item.get(), "Name");
        if (name.empty())
            continue;
        CameraPath path;
        // The result is ignored: a path with a bad point is stored with the points that could be
        // read. A path loaded later under the same name replaces the earlier one.
        path.LoadFromXml(item.get());
        m_paths[name] = path;
    }
    return true;
}

const CameraPath& Cinematic::FindPath(const CStr& name) const
{
    auto it = m_paths.find(name);
    return it != m_paths.end() ? it->second : EmptyCameraPath();
}

bool Cinematic::CopyPath(const CStr& name, CameraPath& out)
{
    if (m_paths.find(name) == m_paths.end())
        Load(kDefaultPathsFile);
    auto it = m_paths.find(name);
    out = it != m_paths.end() ? it->second : EmptyCameraPath();
    return it != m_paths.end();
}

bool Cinematic::SetPath(const CStr& name)
{
    ServerSetZoom(1.0f);
    if (!m_editing)
        m_current.state = 0;
    auto it = m_paths.find(name);
    if (it == m_paths.end())
    {
        m_current.path.points.clear();
        m_current.pathName = "";
        return false;
    }
    m_current.path = it->second;
    m_current.pathName = name;
    return true;
}

void Cinematic::SetPathFromPos(const CVector& position, const Quaternion& rotation, const CStr& name)
{
    SetPath(name);
    if (m_current.path.IsEmpty())
        return;
    // Only the start handle moves. BuildSpline from 1 puts entries 0 and 1 both at time 0, so the
    // flight still begins on the first real point and the handle shapes the curve leaving it.
    m_current.path.points.front().coord = position;
    m_current.path.points.front().rotation = rotation;
}

void Cinematic::SetPathData(const CameraPathPoints& realPoints)
{
    m_current.path.SetPoints(realPoints);
}

// ---- playing

void Cinematic::PlayFromPoint(float playTime, int startEntry)
{
    // Set before BuildSpline, which shares it out among the entries; Queue comes last, once the
    // times and the state are in place.
    m_current.path.FullTime = playTime;
    if (m_current.path.GetCount() < startEntry - 1)
    {
        m_current.state = 0;
        return;
    }
    m_current.path.BuildSpline(startEntry, true);
    m_current.state = 1;
    Queue();
}

void Cinematic::FlyAround(float azimuthStep, float elevationStep, float radius, float playTime,
                          const CVector& current, const CStr& pathName)
{
    CinematicItem& item = m_current;
    item.path.FullTime = playTime;
    CVector aim = GetAimPoint();
    CVector offset = current - aim;
    float d = offset.Length();
    item.startRadius = d;
    // On the aim point itself there is no direction to start from.
    item.startElevation = d > 0 ? std::asin(std::max(-1.0f, std::min(1.0f, offset.y / d))) : 0.0f;
    // Almost straight above or below the aim point the azimuth is ill-defined, so 0 is used. For
    // an offset of (0, 3, 4) the distance is 5, the elevation asin(0.6) = 0.644 and the azimuth
    // atan2(4, 0) = 1.571, in radians.
    item.startAzimuth =
        d > 0 && std::fabs(std::cos(item.startElevation)) >= 0.01f ? std::atan2(offset.z, offset.x) : 0.0f;
    item.endAzimuth = item.startAzimuth + azimuthStep;
    item.endElevation = item.startElevation + elevationStep;
    // A negative radius keeps the starting distance.
    item.endRadius = radius < 0 ? d : radius;
    item.pathName = pathName;
    item.state = 2;
    Queue();
}

bool Cinematic::StartCinematic()
{
    // Counted even when the queue is empty; UpdatePath honours lerpFromPreviousItem only from the
    // second start on.
    ++m_startCount;
    if (m_queue.empty())
        return false;
    m_current = m_queue.front();
    m_queue.pop_front();
    m_playTime = 0;
    return true;
}

bool Cinematic::StartIfQueued()
{
    if (m_queue.empty())
        return false;
    StartCinematic();
    return true;
}

void Cinematic::Stop()
{
    ServerSetZoom(1.0f);
    // The queue is left alone, so StartIfQueued can still start the next item.
    if (!m_editing)
        m_current.state = 0;
}

void Cinematic::LoadDefaults()
{
    m_queue.clear();
    m_queue.push_back(CinematicItem());
    StartCinematic();
    // Zeroed after StartCinematic, which counted the default item, so the next flight started
    // counts as the first and has no previous item to blend from.
    m_startCount = 0;
}

float Cinematic::GetFadePeriod(int kind) const
{
    int mode = m_current.mode;
    // The mode's bit of value 1 covers kinds 0 and 1, the bit of value 2 kinds 3 and 4: mode 1
    // gives the period for kind 0 and 0 for kind 3. Kind 2 gives 0 in every mode.
    bool asked = ((kind == 0 || kind == 1) && (mode & 1)) || ((kind == 3 || kind == 4) && (mode & 2));
    return asked ? cinematicFadePeriod.GetFloat() : 0.0f;
}

void Cinematic::Update(CameraProperties& camera, float dt)
{
    if (m_current.state == 1)
        UpdatePath(camera, dt);
    else if (m_current.state == 2)
        UpdateFlyAround(camera);
    // The pose is set before this test and the clock moves after it, so the first frame shows time
    // 0. With FullTime 1 and dt 0.5 the item ends on the frame at 1.5, after the pose at 1.0 was
    // shown.
    if (m_playTime > m_current.path.FullTime && !m_current.waitWhenStop)
    {
        ServerSetZoom(1.0f);
        if (!m_editing)
            m_current.state = 0;
    }
    m_playTime += dt;
}

void Cinematic::UpdatePath(CameraProperties& camera, float dt)
{
    CinematicItem& item = m_current;
    CVector p;
    Quaternion r;
    float zoom = 1;
    item.path.Evaluate(m_playTime, p, r, zoom);
    // Taken before LookAt overwrites the camera's angles, since it is the start of the blend.
    Quaternion previous = RotationOfAngles(camera.RotYaw, camera.RotPitch, camera.RotRoll);
    float spring = g_Kernel && g_Kernel->GetClient() ? g_Kernel->GetClient()->cinematic_spring_coeff.GetFloat() : 0.7f;
    // The share of the remaining way covered this frame: 0.7 and dt 0.1 give 0.07. The cap of 1
    // stops a long frame from overshooting.
    float blend = std::min(spring * dt, 1.0f);
    bool blending = (item.relativePoints && m_playTime > 0.1f) || (item.lerpFromPreviousItem && m_startCount >= 2);
    if (item.relativePoints)
        p = GetBasePosition() + RotateByQuaternion(p, GetBaseRotation());
    camera.WorldOrigin = blending ? camera.WorldOrigin + (p - camera.WorldOrigin) * blend : p;
    if (item.lookTo)
    {
        camera.LookAt(GetAimPoint());
        r = RotationOfAngles(camera.RotYaw, camera.RotPitch, camera.RotRoll);
    }
    else if (item.relativeRotations)
    {
        r = r * GetBaseRotation().GetInversed();
    }
    if (blending)
    {
        Quaternion blended;
        r = QuaternionSlerpShortest(blended, previous, r, blend);
    }
    SetAnglesOf(camera, r);
    ServerSetZoom(zoom);
}

CVector Cinematic::FlyAroundPosition(float t, const CVector& aim) const
{
    const CinematicItem& item = m_current;
    float T = item.path.FullTime;
    // A flight of no duration is at its end at once.
    float f = T > 0 ? t / T : 1.0f;
    // With a radius of 10, elevation 0 and azimuths 0 to pi, half way is (0, 0, 10) from the aim
    // point. f passes 1 for an item that waits at its end, so the angles and radius go on changing
    // at the same rate.
    float phi = item.startAzimuth * (1 - f) + item.endAzimuth * f;
    float theta = item.startElevation * (1 - f) + item.endElevation * f;
    float radius = item.startRadius * (1 - f) + item.endRadius * f;
    return CVector(aim.x + radius * std::cos(theta) * std::cos(phi), aim.y + radius * std::sin(theta),
                   aim.z + radius * std::cos(theta) * std::sin(phi));
}

void Cinematic::UpdateFlyAround(CameraProperties& camera)
{
    // Looked up on each call, so the circle follows a moving object, though its angles were fixed
    // in FlyAround.
    CVector aim = GetAimPoint();
    camera.WorldOrigin = FlyAroundPosition(m_playTime, aim);
    camera.LookAt(aim);
}

// ---- path editing

void Cinematic::SetEditing(bool on)
{
    m_editing = on;
    if (!on)
        return;
    // Update evaluates the path only in state 1; m_editing then keeps SetPath, Stop and the end of
    // the flight from clearing it.
    m_current.state = 1;
    m_current.path.BuildSpline(1, true);
}

void Cinematic::SetCurrentPoint(int number)
{
    // number counts from 1 and m_currentPoint from 0. The max is applied last because an empty
    // path gives an upper limit of -1.
    m_currentPoint = std::max(0, std::min(number - 1, m_current.path.GetCount() - 1));
}

enum EditedPointOp
{
    EDIT_ADD,
    EDIT_INSERT,
    EDIT_SET,
    EDIT_REMOVE,
};

void Cinematic::EditedPointOperation(int which, const CVector& position, const Quaternion& rotation, float zoom)
{
    CameraPath& path = m_current.path;
    CameraPathPoint point(position, rotation, zoom, 1.0f);
    switch (which)
    {
    case EDIT_ADD: path.AddPoint(point); break;
    // Advanced first, so the point goes in behind the current one and becomes current: from 1 it
    // is inserted at index 2.
    case EDIT_INSERT: path.InsertPoint(++m_currentPoint, point); break;
    case EDIT_SET: path.SetPoint(m_currentPoint, point); break;
    default: path.RemovePoint(m_currentPoint); break;
    }
    // The point operations do not retime, so the times are rebuilt here.
    path.BuildSpline(1, true);
}

void Cinematic::AddPathPoint(const CVector& position, const Quaternion& rotation, float zoom)
{
    EditedPointOperation(EDIT_ADD, position, rotation, zoom);
}

void Cinematic::InsertPathPoint(const CVector& position, const Quaternion& rotation, float zoom)
{
    EditedPointOperation(EDIT_INSERT, position, rotation, zoom);
}

void Cinematic::SetPathPoint(const CVector& position, const Quaternion& rotation, float zoom)
{
    EditedPointOperation(EDIT_SET, position, rotation, zoom);
}

void Cinematic::RemovePathPoint()
{
    EditedPointOperation(EDIT_REMOVE, CVector(0, 0, 0), Quaternion(), 1.0f);
}

bool Cinematic::SavePath(const CStr& fileName)
{
    ref_ptr<XmlDocument> doc(g_Kernel ? g_Kernel->NewXmlDocument() : nullptr);
    // Load looks for a Paths root, so the saved Path element has to be placed inside one before it
    // can be read back.
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_ELEMENT, "Path") : nullptr);
    bool built = root && doc->AppendChild(root.get());
    if (built && !m_current.path.IsEmpty())
    {
        root->SetAttribute("Name", m_current.pathName.c_str());
        built = m_current.path.SaveToXml(doc.get(), root.get());
    }
    CStr error("out of memory");
    if (!built || !WriteXmlFile(fileName.c_str(), doc.get(), error))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error:Cinematic can't save path to file ") + fileName + " (" + error + ")");
        return false;
    }
    return true;
}

// ---- the objects

// Every id is looked up afresh: objects come and go between frames.
static bool LivePose(int id, CVector& position, Quaternion& rotation)
{
    return g_cinematicObjects && g_cinematicObjects->GetPhysicObjPose(id, position, rotation);
}

CVector Cinematic::GetAimPoint() const
{
    CVector position;
    Quaternion rotation;
    return LivePose(m_current.aimId, position, rotation) ? position : m_current.aimPoint;
}

void Cinematic::ResolveBase(CVector& position, Quaternion& rotation)
{
    if (LivePose(m_current.baseId, position, rotation))
        return;
    // Forgotten for good: even if an object with this id appears later, the item stays based on
    // the world origin, unlike the aim, whose id is kept.
    m_current.baseId = -1;
    position = CVector(0, 0, 0);
    rotation = Quaternion();
}

CVector Cinematic::GetBasePosition()
{
    CVector position;
    Quaternion rotation;
    ResolveBase(position, rotation);
    return position;
}

Quaternion Cinematic::GetBaseRotation()
{
    CVector position;
    Quaternion rotation;
    ResolveBase(position, rotation);
    return rotation;
}
