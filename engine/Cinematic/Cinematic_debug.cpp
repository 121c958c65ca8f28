// The edited path as the scene's debug drawing shows it: the camera's
// sampled flight with a direction mark per sample, and every real point as
// a numbered cross with its own mark, the edited point green.
//
// Device states (RenderDevice.h) around each point's label: the screen-text
// sets are the ones the scene's node labels use (SetDeviceStateE, A and B,
// each with set 0) with the world matrix set to the identity; the 3-D
// drawing states come back by restoring B, A and E, and the identity world
// matrix is ended (ResetWorldMatrix(0)) once the point is drawn.
#include "Cinematic/Cinematic.h"

#include "core/CMatrix.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"

namespace {

const uint32_t kSampleLineColour = 0xFF00FFFF;
const uint32_t kSampleMarkColour = 0xFF0000FF;
const uint32_t kEditedPointColour = 0xFF00FF00;
const uint32_t kPointColour = 0xFFFF0000;
const uint32_t kPointMarkColour = 0xFF00FF00;
const uint32_t kLabelColour = 0xFFFFFFFF;
const float kMarkLength = 5.0f;
const float kLabelHeight = 5.0f;
// One sample per two units of path; a path of absurd length (a broken file)
// is drawn with this many at most.
const unsigned kMaxSamples = 10000;

unsigned SampleCount(float fullLength)
{
    float count = fullLength * 0.5f + 1.0f;
    if (!(count >= 1.0f))
        return 1;
    return count < float(kMaxSamples) ? unsigned(count) : kMaxSamples;
}

void DrawLabel(ServerHost& host, const CVector& position, int number)
{
    RenderDevice* device = host.GetRenderDevice();
    if (!device)
        return;
    device->SetDeviceStateE(0);
    device->SetDeviceStateA(0);
    device->SetDeviceStateB(0);
    device->SetWorldMatrix(CMatrix::Identity());
    CVector above = position + CVector(0, kLabelHeight, 0);
    CVector screen = device->ProjectToScreen(above - device->GetViewPosition());
    host.SelectUIFont("Tahoma", 14.0f, 1, host.GetCodePage());
    host.DrawText(screen.x, screen.y, kLabelColour, CStr(number), 0, -1);
    device->RestoreDeviceStateB();
    device->RestoreDeviceStateA();
    device->RestoreDeviceStateE();
}

}  // namespace

CinematicPose Cinematic::ComputeCamera(float t)
{
    CinematicPose pose;
    pose.time = t;
    const CinematicItem& item = m_current;
    if (item.state == 1)
    {
        item.path.Evaluate(t, pose.position, pose.rotation, pose.zoom);
        if (item.relativePoints)
            pose.position = GetBasePosition() + RotateByQuaternion(pose.position, GetBaseRotation());
        if (item.lookTo)
            pose.rotation = QuaternionFromDirection((GetAimPoint() - pose.position).GetNormalized());
        else if (item.relativeRotations)
            pose.rotation = pose.rotation * GetBaseRotation().GetInversed();  // as Update plays it
    }
    else if (item.state == 2)
    {
        pose.position = FlyAroundPosition(t, GetAimPoint());
    }
    return pose;
}

bool Cinematic::DrawDebug()
{
    ServerHost* host = GetServerHost();
    const CameraPath& path = m_current.path;
    if (!host || path.IsEmpty())
        return true;
    unsigned count = SampleCount(path.FullLength);
    CinematicPose prev = ComputeCamera(0);
    for (unsigned i = 0; i < count; ++i)
    {
        CinematicPose cur = ComputeCamera(path.FullTime * float(i) / float(count));
        host->DrawLine(prev.position, cur.position, kSampleLineColour);
        host->DrawLine(cur.position, cur.position + QuaternionForwardAxis(cur.rotation) * kMarkLength,
                       kSampleMarkColour);
        prev = cur;
    }
    for (int k = 1; k + 1 < path.GetCount(); ++k)
    {
        const CameraPathPoint& point = path.points[size_t(k)];
        DrawLabel(*host, point.coord, k);
        host->DrawCross(point.coord, point.zoom * 3.0f, k == m_currentPoint + 1 ? kEditedPointColour : kPointColour);
        host->DrawLine(point.coord, point.coord + QuaternionForwardAxis(point.rotation) * kMarkLength,
                       kPointMarkColour);
        if (RenderDevice* device = host->GetRenderDevice())
            device->ResetWorldMatrix(0);
    }
    return true;
}
