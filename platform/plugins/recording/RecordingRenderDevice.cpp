// RecordingRenderDevice: set-up, lifetime, frame and screen. The other
// topics are in RecordingRenderDevice_transforms.cpp (matrices and camera),
// _states.cpp (state sets, states, lights, stages), _resources.cpp
// (textures, buffers, drawing) and _shaders.cpp (effects, programs, queries).
#include "plugins/RecordingRenderDevice.h"

#include "RecordingShaders.h"

#include <algorithm>

namespace {

// The virtual screen that VirtualToScreen and ScreenToVirtual scale from and to; it is also the
// display size until SetScreenSize changes it.
const int kVirtualWidth = 1024;
const int kVirtualHeight = 768;

}  // namespace

RecordingRenderDevice::RecordingRenderDevice()
{
    m_displayMode = RenderDisplayMode{0, 22, kVirtualWidth, kVirtualHeight, 60, 32};
    m_viewport = RenderViewport{0, 0, kVirtualWidth, kVirtualHeight, 0.0f, 1.0f};
    m_stats = RenderFrameStats{};
    m_world = m_view = m_projection = m_camera = CMatrix::Identity();
    // -1 stands for no texture, the same answer GetBoundTexture gives for a stage out of range.
    for (int& t : m_boundTextures)
        t = -1;
    // The layouts the engine writes itself, and the ones its drawing code
    // states: 7 (position, normal, uv), 14 (sky), 17 (landscape pieces),
    // 20 (grass).
    m_strides = {{2, 16}, {3, 20}, {4, 28}, {5, 28}, {6, 24}, {7, 32}, {14, 32}, {17, 8}, {20, 24}};
}

RecordingRenderDevice::~RecordingRenderDevice() = default;

// ---- controls and inspection

void RecordingRenderDevice::FailLoad(const char* fileName) { m_failingLoads.insert(fileName ? fileName : ""); }

void RecordingRenderDevice::SetTextureFileSize(const char* fileName, int width, int height)
{
    m_textureFileSizes[fileName ? fileName : ""] = {width, height};
}

// Keeps its own constant copy under the file name, so later changes to the caller's setup have no
// effect here. A null name is filed under the empty string.
void RecordingRenderDevice::SetEffectSetup(const char* fileName, const RecordingEffectSetup& setup)
{
    m_effectSetups[fileName ? fileName : ""] = std::make_shared<const RecordingEffectSetup>(setup);
}

void RecordingRenderDevice::SetFormatStride(int format, int bytes) { m_strides[format] = bytes; }

int RecordingRenderDevice::GetFormatStride(int format) const
{
    auto it = m_strides.find(format);
    // An unregistered format counts as 64 bytes a vertex, twice the largest stride set in the
    // constructor; SetFormatStride replaces the guess.
    return it == m_strides.end() ? 64 : it->second;
}

// The viewport goes back to the whole screen with depth 0 to 1, so a viewport set earlier is lost
// with the size change.
void RecordingRenderDevice::SetScreenSize(int width, int height)
{
    m_displayMode.width = width;
    m_displayMode.height = height;
    m_viewport = RenderViewport{0, 0, width, height, 0.0f, 1.0f};
}

// The point is copied, so the caller's vector need not live on. Null clears the flag and leaves
// the old coordinates, which then mean nothing.
void RecordingRenderDevice::SetCursorPoint(const CVector* point)
{
    m_hasCursorPoint = point != nullptr;
    if (point)
        m_cursorPoint = *point;
}

void RecordingRenderDevice::SetCapability(int capability, bool present)
{
    // The set holds the missing capabilities, so making one present means erasing it; repeating
    // either call changes nothing.
    if (present)
        m_missingCapabilities.erase(capability);
    else
        m_missingCapabilities.insert(capability);
}

// Operation 0 is the general event, 1 is device lost, and any other value is device restored. The
// round is fixed when it starts: a listener added meanwhile waits for the next one.
void RecordingRenderDevice::NotifyListeners(int operation)
{
    // A listener may remove itself while it is told.
    std::vector<RenderDeviceListener*> listeners = m_listeners;
    for (RenderDeviceListener* l : listeners)
    {
        if (operation == 0)
            l->OnDeviceEvent();
        else if (operation == 1)
            l->OnDeviceLost();
        else
            l->OnDeviceRestored();
    }
}

// Lists the stacks with pushes still to be popped. Two pushes and one pop on a stack "s" give "s
// x1"; a balanced stack is left out though its entry stays in the map.
std::vector<std::string> RecordingRenderDevice::OpenStacks() const
{
    std::vector<std::string> open;
    for (const auto& s : m_stacks)
        if (s.second > 0)
            open.push_back(s.first + " x" + std::to_string(s.second));
    return open;
}

// Null for an unknown id. The bytes go through Settle together with the buffer's stale flag before
// they are handed out, so read them here and not from the map directly.
const std::vector<uint8_t>* RecordingRenderDevice::GetVertexBytes(int buffer) const
{
    auto it = m_vertexBuffers.find(buffer);
    return it == m_vertexBuffers.end() ? nullptr : &Settle(it->second.bytes, it->second.stale);
}

const std::vector<uint16_t>* RecordingRenderDevice::GetIndices(int buffer) const
{
    auto it = m_indexBuffers.find(buffer);
    return it == m_indexBuffers.end() ? nullptr : &Settle(it->second.indices, it->second.stale);
}

int RecordingRenderDevice::GetTextureRefs(int texture) const
{
    auto it = m_textures.find(texture);
    return it == m_textures.end() ? 0 : it->second.refs;
}

// Dynamic buffers are left out; the comparison adds 1 for each of the others.
size_t RecordingRenderDevice::GetLiveVertexBufferCount() const
{
    size_t n = 0;
    for (const auto& vb : m_vertexBuffers)
        n += !vb.second.dynamic;
    return n;
}

// Stages run from 0 to 7; the check keeps any other number from indexing past the array.
int RecordingRenderDevice::GetBoundTexture(int stage) const
{
    return stage >= 0 && stage < 8 ? m_boundTextures[stage] : -1;
}

// ---- helpers shared by the topic files

void RecordingRenderDevice::Push(const char* stack) { ++m_stacks[stack]; }

void RecordingRenderDevice::Pop(const char* stack, const char* op)
{
    // A stack not seen before is created here with depth 0, so popping it takes the error path
    // below.
    int& depth = m_stacks[stack];
    if (depth <= 0)
    {
        // An unmatched pop is logged and the depth stays at 0; going negative would make a later
        // push look balanced.
        m_log.Error(std::string(op) + " without its push");
        return;
    }
    --depth;
}

// A null or empty name fails without being registered; other names fail only when FailLoad was
// given exactly the same text.
bool RecordingRenderDevice::LoadFails(const char* fileName) const
{
    return !fileName || !*fileName || m_failingLoads.count(fileName) != 0;
}

// ---- lifetime

int RecordingRenderDevice::AddRef()
{
    Rec("AddRef");
    return ++m_refs;
}

// Only counts: reaching 0 does not destroy the object. In the null renderer PluginObject overrides
// AddRef and Release with versions that do free it. A release too many is logged and leaves the
// count alone.
int RecordingRenderDevice::Release()
{
    Rec("Release");
    if (m_refs <= 0)
    {
        m_log.Error("Release without a reference");
        return 0;
    }
    return --m_refs;
}

bool RecordingRenderDevice::CreateDevice(PluginLogFn log, Kernel* kernel)
{
    // The pointers are logged as 0 or 1, not by value, so the text of the log does not vary with
    // addresses.
    Rec("CreateDevice").I(log != nullptr).I(kernel != nullptr).Result(m_createDeviceAnswer);
    // Kept even when the answer is false.
    m_pluginLog = log;
    return m_createDeviceAnswer;
}

bool RecordingRenderDevice::Init3D(HWND window)
{
    Rec("Init3D").I(window != nullptr).Result(m_init3DAnswer);
    return m_init3DAnswer;
}

bool RecordingRenderDevice::ResetDisplay(HWND window, int width, int height, bool fullScreen)
{
    // Answers are keyed by width, height and full screen as 1 or 0, so 800 by 600 in a window is
    // {800, 600, 0}. A mode with no entry succeeds.
    auto answer = m_resetAnswers.find({width, height, fullScreen ? 1 : 0});
    bool ok = answer == m_resetAnswers.end() || answer->second;
    Rec("ResetDisplay").I(window != nullptr).I(width).I(height).I(fullScreen).Result(ok);
    // A refused reset leaves the old display mode and viewport in force.
    if (ok)
        SetScreenSize(width, height);
    return ok;
}

void RecordingRenderDevice::SetActive(bool active) { Rec("SetActive").I(active); }

void RecordingRenderDevice::AddListener(RenderDeviceListener* listener)
{
    Rec("AddListener");
    // Null and repeated listeners are recorded as calls but not stored, so each listener is told
    // once a round and a single RemoveListener takes it out.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void RecordingRenderDevice::RemoveListener(RenderDeviceListener* listener)
{
    Rec("RemoveListener");
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
    {
        m_log.Error("RemoveListener of a listener never added");
        return;
    }
    m_listeners.erase(it);
}

bool RecordingRenderDevice::ReloadShaders()
{
    Rec("ReloadShaders").Result(1);
    return true;
}

// Nothing is read again; the answer is the number of textures that have a name not starting with
// '$'. Textures named "a", "$b" and "" give 1. Testing for empty first guards the look at the
// first character.
int RecordingRenderDevice::ReloadTextures()
{
    int n = 0;
    for (const auto& t : m_textures)
        n += !t.second.name.empty() && t.second.name[0] != '$';
    Rec("ReloadTextures").Result(n);
    return n;
}

void RecordingRenderDevice::RepaintTextures() { Rec("RepaintTextures"); }

// The device writes no files: a report answers whether it was given a name.
bool RecordingRenderDevice::WriteTexturesInfo(const char* fileName)
{
    // Null is tested before the first character is read; an empty name also answers false.
    bool ok = fileName && *fileName;
    Rec("WriteTexturesInfo").T(fileName).Result(ok);
    return ok;
}

bool RecordingRenderDevice::WriteVertexBuffersInfo(const char* fileName)
{
    bool ok = fileName && *fileName;
    Rec("WriteVertexBuffersInfo").T(fileName).Result(ok);
    return ok;
}

bool RecordingRenderDevice::WriteIndexBuffersInfo(const char* fileName)
{
    bool ok = fileName && *fileName;
    Rec("WriteIndexBuffersInfo").T(fileName).Result(ok);
    return ok;
}

void RecordingRenderDevice::PrepareBenchmark() { Rec("PrepareBenchmark"); }

// ---- frame

void RecordingRenderDevice::BeginFrameStats()
{
    Rec("BeginFrameStats");
    // Starts the counts of a new frame, so GetDrawStats must be read before the next call here.
    m_stats = RenderFrameStats{};
}

int RecordingRenderDevice::CanDraw()
{
    Rec("CanDraw").Result(m_canDraw);
    return m_canDraw;
}

bool RecordingRenderDevice::IsInScene()
{
    Rec("IsInScene").Result(m_inScene);
    return m_inScene;
}

// Opens a scene at most once at a time. A nested call is refused and logged, but the scene already
// open stays open and still needs its EndScene.
bool RecordingRenderDevice::BeginScene()
{
    if (m_inScene)
    {
        Rec("BeginScene").Result(false);
        m_log.Error("BeginScene inside a scene");
        return false;
    }
    Rec("BeginScene").Result(m_beginSceneAnswer);
    // A scene the device declined to begin is not open, so an EndScene after a false answer is
    // logged as an error.
    m_inScene = m_beginSceneAnswer;
    return m_beginSceneAnswer;
}

void RecordingRenderDevice::EndScene()
{
    Rec("EndScene");
    if (!m_inScene)
        m_log.Error("EndScene without BeginScene");
    // Cleared in either case, so one unmatched EndScene does not disturb the next BeginScene.
    m_inScene = false;
}

// Succeeds whether or not a scene is open; the order against EndScene is not checked here.
bool RecordingRenderDevice::Present()
{
    Rec("Present").Result(1);
    return true;
}

void RecordingRenderDevice::Clear(int flags, uint32_t colour) { Rec("Clear").I(flags).I(colour); }

bool RecordingRenderDevice::SaveScreenshot()
{
    Rec("SaveScreenshot").Result(1);
    return true;
}

const char* RecordingRenderDevice::GetDisplayFormatName()
{
    Rec("GetDisplayFormatName");
    return "X8R8G8B8";
}

void RecordingRenderDevice::GetDrawStats(RenderFrameStats* out)
{
    Rec("GetDrawStats");
    // A copy of the counts so far; reading does not reset them.
    if (out)
        *out = m_stats;
}

// Worked out afresh from the resource tables at each call, after clearing the caller's structure,
// so nothing has to be kept in step when resources come and go.
void RecordingRenderDevice::GetMemoryStats(RenderMemoryStats* out)
{
    Rec("GetMemoryStats");
    if (!out)
        return;
    *out = RenderMemoryStats{};
    for (const auto& t : m_textures)
    {
        out->staticTextures++;
        // Width times height times bytes per pixel, with no mip levels added: 256 by 256 at 4
        // bytes is 262144. Every texture is counted as static.
        out->staticTextureBytes += static_cast<uint32_t>(t.second.width * t.second.height * t.second.bytesPerPixel);
    }
    // The conditional picks which counter is changed, so each buffer adds to either the dynamic or
    // the static pair.
    for (const auto& vb : m_vertexBuffers)
    {
        (vb.second.dynamic ? out->dynamicVertexBuffers : out->staticVertexBuffers)++;
        (vb.second.dynamic ? out->dynamicVertexBytes : out->staticVertexBytes) +=
            static_cast<uint32_t>(vb.second.bytes.size());
    }
    for (const auto& ib : m_indexBuffers)
    {
        out->staticIndexBuffers++;
        // Indices are 16 bits wide, so 6 of them take 12 bytes.
        out->staticIndexBytes += static_cast<uint32_t>(ib.second.indices.size() * 2);
    }
    // Mesh buffers add to the pool byte totals alone; they do not raise the buffer counts above.
    for (const auto& mb : m_meshBuffers)
        (mb.second.isIndex ? out->indexPoolBytes : out->vertexPoolBytes) += static_cast<uint32_t>(mb.second.bytes.size());
}

void RecordingRenderDevice::BeginAntiAliasing(int mode) { Rec("BeginAntiAliasing").I(mode); }
void RecordingRenderDevice::EndAntiAliasing() { Rec("EndAntiAliasing"); }
void RecordingRenderDevice::ShowEffectStats() { Rec("ShowEffectStats"); }
void RecordingRenderDevice::EndFrameStates() { Rec("EndFrameStates"); }

// ---- screen

void RecordingRenderDevice::GetDisplayMode(RenderDisplayMode* out)
{
    Rec("GetDisplayMode");
    // The size here is the one last set by SetScreenSize or a successful ResetDisplay.
    if (out)
        *out = m_displayMode;
}

void RecordingRenderDevice::GetBitDepth(int* out)
{
    Rec("GetBitDepth");
    if (out)
        *out = m_displayMode.bitDepth;
}

void RecordingRenderDevice::GetViewport(RenderViewport* out)
{
    Rec("GetViewport");
    if (out)
        *out = m_viewport;
}

void RecordingRenderDevice::SetViewport(int x, int y, int width, int height, float minZ, float maxZ)
{
    Rec("SetViewport").I(x).I(y).I(width).I(height).F(minZ).F(maxZ);
    // Stored as given, without clipping to the screen; it holds until the next SetViewport or
    // change of screen size.
    m_viewport = RenderViewport{x, y, width, height, minZ, maxZ};
}

void RecordingRenderDevice::VirtualToScreen(float* x, float* y)
{
    // Recorded before scaling, so the log shows the virtual coordinates; a null pointer is logged
    // as 0 and skipped below.
    Rec("VirtualToScreen").F(x ? *x : 0).F(y ? *y : 0);
    // On a screen 1280 wide, a virtual x of 512 becomes 512 * 1280 / 1024 = 640. The cast makes
    // the arithmetic floating point, so fractions survive.
    if (x)
        *x = *x * static_cast<float>(m_displayMode.width) / kVirtualWidth;
    if (y)
        *y = *y * static_cast<float>(m_displayMode.height) / kVirtualHeight;
}

void RecordingRenderDevice::ScreenToVirtual(float* x, float* y)
{
    Rec("ScreenToVirtual").F(x ? *x : 0).F(y ? *y : 0);
    // The inverse of VirtualToScreen: 640 on a screen 1280 wide gives 512. The size test avoids a
    // division by zero; with no size the value is left as it was.
    if (x && m_displayMode.width > 0)
        *x = *x * kVirtualWidth / static_cast<float>(m_displayMode.width);
    if (y && m_displayMode.height > 0)
        *y = *y * kVirtualHeight / static_cast<float>(m_displayMode.height);
}

void RecordingRenderDevice::ToScreenUnits(float* x, float* y)
{
    // Pixels are this device's screen units.
    Rec("ToScreenUnits").F(x ? *x : 0).F(y ? *y : 0);
}

void RecordingRenderDevice::SetHardwareCursor(int texture, int hotX, int hotY, int flags)
{
    Rec("SetHardwareCursor").I(texture).I(hotX).I(hotY).I(flags);
    // A negative id skips the lookup. For others FindTexture is given the operation's name and its
    // answer is dropped; the cursor itself is kept nowhere but in the log.
    if (texture >= 0)
        FindTexture(texture, "SetHardwareCursor");
}

void RecordingRenderDevice::ShowHardwareCursor(bool show) { Rec("ShowHardwareCursor").I(show); }
void RecordingRenderDevice::RefreshHardwareCursor() { Rec("RefreshHardwareCursor"); }
void RecordingRenderDevice::MoveHardwareCursor(int x, int y) { Rec("MoveHardwareCursor").I(x).I(y); }
