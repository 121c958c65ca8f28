// The saved game: the whole run-time state of the game in one file, and the
// level start that takes it back.
//
// A saved game is one document with the root "SavedGame":
//   DynamicScene   the game server's scene written in run-time mode, so every
//                  object keeps its whole state, with the container's slot
//                  serials, the relationships and the pending game events
//   QuestStates    one "quest" element per quest state
//   GameTime       the game calendar
//   Application    the camera and the cinematic
//   Weather        the current weather and day time
//   Clock          the kernel timer's game and real time, the server's time
//                  of its last update and the last frame's time, so that the
//                  first frame after a load measures the step an
//                  uninterrupted game would, and steps from the contacts
//                  that frame's collision pass made
// The file is written beside its target and renamed over it only once every
// write succeeded, so a failed save keeps the game saved before.
#include "Game/FixedStepClock.h"
#include "Game/GameApplication.h"

#include "Server/AIFrameTime.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "Server/QuestStateManager.h"
#include "Server/Server.h"
#include "app/GameClient.h"
#include "core/CheckedAttributes.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "core/stringqel.h"
#include "win32/Directory.h"
#include "world/World.h"

#include <cstdint>

namespace {

const char kRoot[] = "SavedGame";
const char kScene[] = "DynamicScene";
const char kQuests[] = "QuestStates";
const char kGameTime[] = "GameTime";
const char kApplication[] = "Application";
const char kWeather[] = "Weather";
const char kClock[] = "Clock";
const char kOwner[] = "SavedGame";

// Sets the container's runtime mode for the life of the object and puts the
// old one back after.
class RuntimeModeScope
{
public:
    explicit RuntimeModeScope(int mode) : m_saved(theObjects ? theObjects->GetRuntimeMode() : 0)
    {
        if (theObjects)
            theObjects->SetRuntimeMode(mode);
    }
    ~RuntimeModeScope()
    {
        if (theObjects)
            theObjects->SetRuntimeMode(m_saved);
    }
    RuntimeModeScope(const RuntimeModeScope&) = delete;
    RuntimeModeScope& operator=(const RuntimeModeScope&) = delete;

private:
    int m_saved;
};

ref_ptr<XmlNode> AppendElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (!element || !parent->AppendChild(element.get()))
        return ref_ptr<XmlNode>();
    return element;
}

void SaveClock(XmlNode* element)
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    if (timer)
    {
        element->SetAttribute("Time", CStrFromUInt(timer->m_frameTime).c_str());
        element->SetAttribute("RealTime", CStrFromUInt(timer->m_realFrameTime).c_str());
    }
    if (g_Server)
        element->SetAttribute("ServerTime", CStrFromFloatExact(g_Server->GetLastTime()).c_str());
    element->SetAttribute("FrameTime", CStrFromFloatExact(AIFrameTime::GetFrameTime()).c_str());
}

bool ReadUInt32(uint32_t& out, XmlNode* node, const char* name)
{
    int64_t value = 0;
    if (!ReadInt64Checked(value, node, name, kOwner))
        return false;
    if (value < 0 || value > int64_t(UINT32_MAX))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Warning: ") + kOwner + ": key '" + name + "' value '" +
                                 XmlAttributeText(node, name) + "' is outside 0 to 4294967295, refused");
        return false;
    }
    out = uint32_t(value);
    return true;
}

// The timer continues from the saved frame: its next frame step adds one
// step to the saved time. A fixed-step clock moves by its step from the
// first frame on; only the system clocks keep the timer's rule that the
// first step after a pause counts 10 ms.
void LoadClock(XmlNode* element, bool fixedStep)
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    uint32_t time = 0, realTime = 0;
    if (timer && ReadUInt32(time, element, "Time"))
    {
        timer->GetTime();  // what the clock moved so far is not game time
        timer->m_time = timer->m_frameTime = time;
        timer->m_seconds = double(time) * 0.001;
        timer->m_fpsStart = 0;
        timer->m_fpsFrames = 0;
        if (ReadUInt32(realTime, element, "RealTime"))
            timer->m_realTime = timer->m_realFrameTime = realTime;
        if (fixedStep)
            timer->m_reset = false;
    }
    float serverTime = 0.0f;
    if (g_Server && ReadFiniteFloat(serverTime, element, "ServerTime", kOwner))
        g_Server->SetLastTime(serverTime);
    float frameTime = 0.0f;
    if (g_Server && ReadFiniteFloat(frameTime, element, "FrameTime", kOwner))
        g_Server->CollideLoadedFrame(frameTime);
}

// The option names a file of the system, not of the game's data: a
// relative name is taken from the working folder, whatever the data
// sources' lists hold.
CStr SystemPath(const char* file)
{
    char folder[4096];
    const DWORD n = DataSources::IsAbsolute(file) ? 0 : GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return CStr(file);
    return CStr(folder) + "/" + file;
}

WeatherManager* GetWeather()
{
    World* world = g_GameClient ? g_GameClient->GetWorld() : nullptr;
    return world ? &world->GetWeatherManager() : nullptr;
}

}  // namespace

bool GameApplication::SaveGame(const char* file)
{
    if (!g_Server || !theObjects || !file || !*file)
        return false;
    ref_ptr<XmlDocument> doc(g_Kernel ? g_Kernel->NewXmlDocument() : nullptr);
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_ELEMENT, kRoot) : nullptr);
    if (!root || !doc->AppendChild(root.get()))
        return false;
    DynamicScene* scene = g_Server->GetDynamicScene();
    ref_ptr<XmlNode> sceneElement = AppendElement(doc.get(), root.get(), kScene);
    if (!scene || !sceneElement)
        return false;
    {
        RuntimeModeScope fullSave(1);
        // Objects waiting in the removal queue are gone for the game; they
        // must not come back from the save.
        theObjects->ProcessQueues();
        if (!scene->SaveToXml(doc.get(), sceneElement.get()))
            return false;
    }
    if (ref_ptr<XmlNode> quests = AppendElement(doc.get(), root.get(), kQuests))
        if (g_QuestStateManager)
            g_QuestStateManager->SaveStates(doc.get(), quests.get());
    if (ref_ptr<XmlNode> time = AppendElement(doc.get(), root.get(), kGameTime))
        theObjects->GetGameTime().SaveToXml(doc.get(), time.get());
    if (ref_ptr<XmlNode> application = AppendElement(doc.get(), root.get(), kApplication))
        SaveState(doc.get(), application.get());
    if (ref_ptr<XmlNode> weather = AppendElement(doc.get(), root.get(), kWeather))
        if (WeatherManager* manager = GetWeather())
            manager->SaveState(weather.get());
    if (ref_ptr<XmlNode> clock = AppendElement(doc.get(), root.get(), kClock))
        SaveClock(clock.get());
    CStr error;
    if (WriteXmlFile(file, doc.get(), error) != 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: cannot save the game to ") + file + ": " + error);
        return false;
    }
    return true;
}

// The server's load with the saved scene in run-time mode takes the place of
// the level's own scene; the rest of the saved game follows once the level
// stands, so the level's own quest states and clock do not overwrite it.
bool GameApplication::LoadSavedGame(const char* file)
{
    XmlDocument* loaded = nullptr;
    CStr readerError;
    const XmlFileResult result = LoadXmlFile(SystemPath(file).c_str(), loaded, &readerError);
    ref_ptr<XmlDocument> doc(loaded);
    ref_ptr<XmlNode> root = result == XML_FILE_READ ? FindRootElement(doc.get(), kRoot) : ref_ptr<XmlNode>();
    ref_ptr<XmlNode> scene = root ? FirstChildElement(doc.get(), root.get(), kScene) : ref_ptr<XmlNode>();
    if (!scene)
    {
        const char* why = result == XML_FILE_NOT_OPENED ? "cannot open"
                          : result == XML_FILE_NOT_PARSED ? "cannot parse"
                                                          : "no <SavedGame> with a <DynamicScene>";
        KLOG(LOG_LEVEL_ERROR, CStr("Error: cannot load the saved game ") + file + ": " + why +
                                  (readerError.empty() ? CStr() : " " + readerError) + "; the level starts anew");
        return false;
    }
    g_Server->LoadServer(doc.get(), scene.get(), false, 1);
    if (ref_ptr<XmlNode> events = FirstChildElement(doc.get(), scene.get(), "ProcessManager"))
        if (g_ProcessManager)
            g_ProcessManager->LoadFromXml(doc.get(), events.get());
    if (ref_ptr<XmlNode> quests = FirstChildElement(doc.get(), root.get(), kQuests))
        if (g_QuestStateManager)
            g_QuestStateManager->LoadStates(doc.get(), quests.get());
    if (ref_ptr<XmlNode> time = FirstChildElement(doc.get(), root.get(), kGameTime))
        if (theObjects)
            theObjects->GetGameTime().LoadFromXml(doc.get(), time.get());
    if (ref_ptr<XmlNode> application = FirstChildElement(doc.get(), root.get(), kApplication))
        LoadState(doc.get(), application.get());
    if (ref_ptr<XmlNode> weather = FirstChildElement(doc.get(), root.get(), kWeather))
        if (WeatherManager* manager = GetWeather())
            manager->LoadState(doc.get(), weather.get());
    if (ref_ptr<XmlNode> clock = FirstChildElement(doc.get(), root.get(), kClock))
        LoadClock(clock.get(), m_clock != nullptr);
    KLOG(LOG_LEVEL_INFO, CStr("NOTE! GameApplication -- saved game loaded from ") + file);
    return true;
}
