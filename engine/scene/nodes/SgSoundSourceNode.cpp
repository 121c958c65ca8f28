// SgSoundSourceNode: a positioned sound; drawing it plays it.
#include "scene/SgSoundSourceNode.h"

#include "NodeSupport.h"
#include "core/Xml.h"
#include "plugins/SoundDevice.h"
#include "scene/NodeRecords.h"

#include <cstdlib>

// Plays a sound from a scene node: Render and a write to the play property both end in Play, which
// hands the node to the sounds server. The state is shared between the property words, the current
// part and a count of finish checks. IsFinished polls the voice, and Finish moves on to a later
// part of the sound or lets the current one run out by switching looping off.
IMPLEMENT_RTCLASS(SgSoundSourceNode, SgNode, nullptr)

namespace {

bool SoundOn()
{
    return nodes::SwitchOn(&Client::snd_Enable, true);
}

const int kFirst = 9728, kVolume = 9732, kPlay = 9733;

}  // namespace

SgSoundSourceNode::SgSoundSourceNode()
{
    nodes::RegisterWithServer(this);
}

SgSoundSourceNode::SgSoundSourceNode(const SgSoundSourceNode& other) : SgNode(other), m_words(other.m_words)
{
    nodes::RegisterWithServer(this);
}

SgSoundSourceNode::~SgSoundSourceNode()
{
    nodes::UnregisterFromServer(this);
}

Object* SgSoundSourceNode::Clone()
{
    return new SgSoundSourceNode(*this);
}

ResourceServer* SgSoundSourceNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::sounds);
}

bool SgSoundSourceNode::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::ReadFromXmlNode(doc, node))
        return false;
    const char* text = node->GetAttribute("looped");
    // A missing attribute means looped, which is why SaveToXmlNode writes it only for 0. Text that
    // does not start with a number also gives 0.
    int32_t looped = text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 1;
    SetPropertyRaw(kFirst, &looped);
    return true;
}

bool SgSoundSourceNode::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::SaveToXmlNode(doc, node))
        return false;
    if (m_words.looped == 0)
        node->SetAttribute("looped", "0");
    return true;
}

bool SgSoundSourceNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        ResourceServer* server = GetServer();
        // The order matters: the server drops the node while m_itemId still holds the old id, and
        // adds it again once the new one is stored.
        if (server)
            server->OnNodeRemoved(this);
        nodes::SetItemId(m_itemId, value);
        if (server)
            server->OnNodeAdded(this);
        return true;
    }
    // The word is stored before the reactions below, so Play already runs with the new value in
    // place.
    if (!nodes::SetRangeWord(&m_words, 6, kFirst, id, value))
        return false;
    if (id == kVolume && SoundOn())
        if (SoundDevice* sound = nodes::Sound())
        {
            float factor = nodes::Read<float>(value);
            // The factor scales the base volume and the result is cut to a whole number: base 75
            // with factor 0.5 gives 37.
            sound->SetVoiceVolume(m_words.voice, static_cast<int>(static_cast<float>(m_words.baseVolume) * factor));
        }
    // The value is not looked at: writing 0 calls Play just as writing 1 does.
    if (id == kPlay)
        Play();
    return true;
}

bool SgSoundSourceNode::GetPropertyRaw(int id, void* value)
{
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::Write(value, m_itemId);
        return true;
    }
    return nodes::GetRangeWord(&m_words, 6, kFirst, id, value) || SgNode::GetPropertyRaw(id, value);
}

bool SgSoundSourceNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert(SGNODE_PROP_ITEM_ID);
    return true;
}

bool SgSoundSourceNode::Play()
{
    if (m_itemId == -1)
        return false;
    SoundPlayRecord record{this, m_part};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    // Called for its side effect of counting a check; the answer is dropped.
    IsFinished();
    return true;
}

bool SgSoundSourceNode::IsFinished()
{
    if (!SoundOn())
        return true;
    // The first counted check always answers false, before the device is asked. After one Play
    // with sound on the count is 1, so the next IsFinished call makes it 2 and looks at the voice.
    if (++m_finishChecks < 2)
        return false;
    SoundDevice* sound = nodes::Sound();
    return !(m_words.voice != -1 && sound && sound->IsVoicePlaying(m_words.voice));
}

void SgSoundSourceNode::Finish()
{
    if (!SoundOn())
        return;
    int32_t hasEnd = 0, hasSecond = 0;
    if (ResourceServer* server = GetServer())
    {
        server->QueryItem(m_itemId, NODE_QUERY_END_PART, &hasEnd);
        server->QueryItem(m_itemId, NODE_QUERY_SECOND_PART, &hasSecond);
    }
    // An end part takes precedence over a second part: from part 0 with both present, m_part goes
    // straight to 2. With only a second part it goes to 1, and a later call just switches looping
    // off.
    if (hasEnd && m_part < 2)
    {
        m_part = 2;
        Restart();
    }
    else if (hasSecond && m_part < 1)
    {
        m_part = 1;
        Restart();
    }
    int32_t off = 0;
    // Done after a restart too, so the part just started does not loop either.
    SetPropertyRaw(kFirst, &off);
    if (m_words.voice != -1)
        if (SoundDevice* sound = nodes::Sound())
            sound->SetVoiceLoop(m_words.voice, false);
}

void SgSoundSourceNode::Restart()
{
    int32_t off = 0, on = 1;
    // Each write calls Play, so the server gets two RenderItem calls, the first with the play word
    // at 0 and the second with it at 1.
    SetPropertyRaw(kPlay, &off);
    SetPropertyRaw(kPlay, &on);
}

float SgSoundSourceNode::IntersectRay(const CVector&, const CVector&, SgNode**, void*)
{
    return -1.0f;
}

bool SgSoundSourceNode::Render(int, const CMatrix&, float, float)
{
    return Play();
}

void SgSoundSourceNode::UpdateBoundingBox()
{
    nodes::SetBox(this, -200, 200);
}
