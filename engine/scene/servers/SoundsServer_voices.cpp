// The sounds server's drawing: voices of the sound-source nodes and the
// listener at the end of the sound pass.
#include "scene/servers/SoundsServer.h"

#include "core/Client.h"
#include "plugins/RenderDevice.h"
#include "plugins/SoundDevice.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

namespace {

bool SoundOn()
{
    return g_Kernel->GetClient()->snd_Enable.GetBool();
}

// The value starts as the fallback, which stands if the node writes nothing into it.
int32_t ReadWord(SgNode* node, int property, int32_t fallback)
{
    int32_t value = fallback;
    node->GetPropertyRaw(property, &value);
    return value;
}

void WriteWord(SgNode* node, int property, int32_t value)
{
    node->SetPropertyRaw(property, &value);
}

}  // namespace

void SoundsServer::PlaceListener()
{
    RenderDevice* render = ServerRenderDevice();
    SoundDevice* sound = ServerSoundDevice();
    if (!render || !sound)
        return;
    CVector position = render->GetCameraPosition();
    CVector right(0, 0, 0), up(0, 0, 0), forward(0, 0, 0);
    render->GetCameraAxes(&right, &up, &forward);
    // The camera's right axis is fetched with the others but not passed on; the listener takes
    // forward and up.
    sound->SetListener(position, CVector(0, 0, 0), forward, up);
}

// Runs on each draw of the node and compares its request with the voice handle stored on it, where
// -1 means none. No request stops a voice, a request without a voice starts one, and a request
// with a voice at most moves it. The stored handle is what prevents a new voice on every call.
void SoundsServer::PlayNode(int id, const SoundPlayRecord& params)
{
    SoundDevice* device = ServerSoundDevice();
    SgNode* node = params.node;
    if (!device || !node)
        return;
    int32_t voice = ReadWord(node, SOUND_PROP_VOICE, -1);
    int32_t looped = ReadWord(node, SOUND_PROP_LOOPED, 0);
    int32_t noPosition = ReadWord(node, SOUND_PROP_NO_POSITION, 0);
    int32_t request = ReadWord(node, SOUND_PROP_PLAY_REQUEST, 0);
    if (request == 0)
    {
        if (voice != -1)
        {
            device->StopSound(voice);
            // Without this the node would seem to be still playing, and its next request would
            // start nothing.
            WriteWord(node, SOUND_PROP_VOICE, -1);
        }
        return;
    }
    // A part the kind does not have (or one outside the record) has no
    // sound to start.
    const SoundItem* record = GetSoundItem(id);
    if (!record || params.part < 0 || params.part > 2 || record->sounds[params.part] == -1)
        return;
    int sound = record->sounds[params.part];
    if (noPosition != 0)
    {
        // Already playing, and a sound without a position has nothing to update.
        if (voice != -1)
            return;
        voice = device->PlaySound(sound, looped != 0 ? 1 : 0);
    }
    else
    {
        const CVector& position = node->m_worldPosition;
        if (voice != -1)
        {
            // A one-shot keeps the place it started at.
            if (looped != 0)
                device->SetVoicePosition(voice, position, CVector(0, 0, 0));
            return;
        }
        voice = device->PlayVoice3D(sound, position, CVector(0, 0, 0), looped != 0);
    }
    // If the device answered -1, the node still counts as having no voice and the next call tries
    // again.
    WriteWord(node, SOUND_PROP_VOICE, voice);
    // Taken once, at the start of the voice, so later volume changes do not alter the base value.
    WriteWord(node, SOUND_PROP_BASE_VOLUME, device->GetVoiceVolume(voice));
}

void SoundsServer::RenderItem(int id, void* params)
{
    if (!SoundOn())
        return;
    // Not an item id, so it is handled before the id check, and it needs no params.
    if (id == -3)
    {
        PlaceListener();
        return;
    }
    if (!IsValidId(id) || !params)
        return;
    PlayNode(id, *static_cast<const SoundPlayRecord*>(params));
}

// Once the node is gone, PlayNode is no longer called for it, so a looped voice would have nothing
// to end it.
void SoundsServer::OnNodeRemoved(SgNode* node)
{
    SoundDevice* device = ServerSoundDevice();
    if (!SoundOn() || !node || !device)
        return;
    int32_t voice = ReadWord(node, SOUND_PROP_VOICE, -1);
    if (voice != -1)
        device->StopSound(voice);
}
