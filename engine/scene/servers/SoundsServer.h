#pragma once
// SoundsServer: the positioned sounds of the scene as resource items.
//
// An item holds one, two or three sounds loaded into the sound device (a
// SoundItem). The items come from the sounds file named by
// "snd_pathToSounds" (root "sounds", one "model" per item); a servers file
// only lists the ids the level needs. A load keeps exactly the items the
// list names, plus the built-in "Fake_Sound_Do_Not_Use_It" (no sound):
// the others are dropped and the ids after a dropped item move down by
// one. Sound-source nodes hold an item id and ask RenderItem to play, move
// or stop their voice; the end of each sound pass places the listener at
// the camera. Nothing reaches the device while "snd_Enable" is off.

#include "scene/NodeRecords.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/SoundItem.h"

#include <cstdint>

class ItemNameIndex;
class ItemRefIndex;
class SoundDevice;

// Sound-source node properties the server reads and writes.
enum SoundNodeProperty
{
    SOUND_PROP_LOOPED = 9728,
    SOUND_PROP_VOICE = 9729,
    SOUND_PROP_NO_POSITION = 9730,
    SOUND_PROP_BASE_VOLUME = 9731,
    SOUND_PROP_PLAY_REQUEST = 9733,
};

// QueryItem codes: the first sound id, and whether the kind is single,
// double or triple (1 or 0).
enum SoundQueryCode
{
    SOUND_QUERY_FIRST_SOUND = 0x3020,
    SOUND_QUERY_IS_SINGLE = 0x3021,
    SOUND_QUERY_IS_DOUBLE = 0x3022,
    SOUND_QUERY_IS_TRIPLE = 0x3023,
};

class SoundsServer : public ResourceServer
{
public:
    static const char* const kFakeName;  // "Fake_Sound_Do_Not_Use_It"

    ~SoundsServer() override;
    // Releases every item's sounds (while sound is on) and frees the items.
    bool Release() override;
    // Not supported: reports the assertion and answers -1.
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    // -3 places the listener; a real id takes a SoundPlayRecord record.
    void RenderItem(int id, void* params) override;
    void OnNodeAdded(SgNode*) override {}
    // Stops the node's voice; the node's property keeps the old handle.
    void OnNodeRemoved(SgNode* node) override;
    bool SaveServerFile(const char*) override { return true; }
    void PostLoad() override {}
    void LoadItemRefs(ItemRefs& refs) override;

    // The loader's adds; each answers 0 and does nothing while sound is
    // off (the fake one works then too). -1 when the device refuses a
    // file; a refused later file leaves the earlier ones loaded.
    int AddSingleSound(const char* file, const char* name, const char* group);
    int AddDoubleSound(const char* startFile, const char* endFile, const char* group, const char* name);
    int AddTripleSound(const char* startFile, const char* loopFile, const char* endFile, const char* group,
                       const char* name);
    int AddFakeSound();
    // One "model" element of the sounds file into an item; refusals logged.
    void ReadSoundModel(XmlNode* model);

    // The item's record; null for a bad id.
    const SoundItem* GetSoundItem(int id) const;

private:
    int LoadOne(SoundDevice* device, const char* file, const char* group);
    int AddMulti(int kind, const char* const files[3], const char* group, const char* name);
    int AppendItem(SoundItem* record, const char* file, const char* name);
    int FindByScan(const char* name) const;
    void ReleaseSounds(const SoundItem& record);
    // Keeps the items the references name and releases the sounds of the rest.
    // Both take the load's one index over refs.
    void DropUnnamedItems(ItemRefs& refs, ItemRefIndex& index, int& found);
    void ReadNamedModels(ItemRefs& refs, ItemRefIndex& index, int remaining);
    void PlaceListener();
    void PlayNode(int id, const SoundPlayRecord& params);

    // Names of the items while a load runs, so the adds' duplicate checks
    // do not scan the items; null otherwise.
    ItemNameIndex* m_loadNames = nullptr;
};

// A new sounds server from the kernel's memory, or null.
ResourceServer* CreateSoundsServer();
