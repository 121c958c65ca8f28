// The UI sounds of the schema, loaded into and played through the
// application's sound device.
#include "ui/GfxServer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/SoundDevice.h"
#include "ui/UiHost.h"
#include "ui/UiXmlRead.h"

namespace {

// These three go unchanged into every LoadSound call below, so all the schema's sounds load alike.
const int kSoundMode = 0;
const int kSoundFlags = 4;
const int kSoundVolume = 255;

}  // namespace

// Returns false only when an argument or the device is missing, and the sounds already loaded then
// stay. Past that check the old table is dropped, and the answer is true even if every entry was
// skipped.
bool GfxServer::LoadSoundsFromXml(XmlDocument* document, XmlNode* soundsNode)
{
    SoundDevice* sound = Sounds();
    if (!document || !soundsNode || !sound)
        return false;
    ClearSounds();
    ref_ptr<XmlNode> item(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!item)
        return true;
    for (bool more = soundsNode->FirstChild(item.get(), "SoundInfo"); more;
         more = item->NextSibling(item.get(), "SoundInfo"))
    {
        CStr name = uixml::Text(item.get(), "Name");
        if (name.empty())
        {
            KLOG(LOG_LEVEL_WARNING, "GfxServer::LoadSoundsFromXml error - empty sound mame");
            continue;
        }
        // The first entry of a name wins. Testing before LoadSound means a duplicate never takes a
        // device sound that would have to be released.
        if (m_sounds.count(name))
        {
            KLOG(LOG_LEVEL_WARNING, CStr("GfxServer::LoadSoundsFromXml error - sound with name ") + name +
                                        " already exists. Second sound would be ignored");
            continue;
        }
        CStr file = uixml::Text(item.get(), "File");
        if (file.empty())
        {
            KLOG(LOG_LEVEL_WARNING, CStr("GfxServer::LoadSoundsFromXml error - sound file name is empty for sound ") +
                                        name);
            continue;
        }
        // An id of -1 never gets into m_sounds from here, so each entry added stands for a loaded
        // sound.
        int id = sound->LoadSound(file.c_str(), kSoundMode, nullptr, kSoundFlags, kSoundVolume);
        if (id == -1)
        {
            KLOG(LOG_LEVEL_WARNING, CStr("GfxServer::LoadSoundsFromXml error - cannot load sound from file ") + file);
            continue;
        }
        SoundInfo* info = new SoundInfo;
        if (!info)
        {
            sound->ReleaseSound(id);
            continue;
        }
        info->name = name;
        info->file = file;
        info->soundId = id;
        XmlGetAttributeBool(info->looped, item.get(), "Looped");
        m_sounds[name] = info;
    }
    return true;
}

// A null looped leaves the choice to the entry's own flag. The answer is -1 when nothing could be
// started here, else the device's.
int GfxServer::PlaySound(const CStr& name, const bool* looped)
{
    SoundDevice* sound = Sounds();
    if (!sound || !g_Kernel->GetClient()->snd_Enable.GetBool())
        return -1;
    // A find, not operator[], because that would add a null entry for an unknown name.
    auto it = m_sounds.find(name);
    if (it == m_sounds.end() || it->second->soundId == -1)
        return -1;
    bool loop = looped ? *looped : it->second->looped;
    return sound->PlaySound(it->second->soundId, loop ? 1 : 0);
}

// The table owns both the records and their device sounds. Each id is released before the record
// holding it is deleted, and without a device the records are still freed.
void GfxServer::ClearSounds()
{
    SoundDevice* sound = Sounds();
    for (auto& entry : m_sounds)
    {
        if (sound)
            sound->ReleaseSound(entry.second->soundId);
        delete entry.second;
    }
    m_sounds.clear();
}
