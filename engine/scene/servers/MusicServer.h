#pragma once
// MusicServer: the game's music pieces as resource items.
//
// An item is a piece the sound device has opened (LoadMusic); its payload is
// the device's handle. Servers files only name pieces: the piece's file
// comes from the music list named by "snd_pathToMusic" (root "Music", one
// "model" per piece with "id" and "file"; ids compared byte for byte). A
// load keeps exactly the pieces its "MusicServer" element names: the others
// are dropped and the ids after a dropped item move down by one. Nothing
// works while "mus_Enable" is off. Handles are never handed back to the
// device. Saved servers files carry only the "id" of music items.

#include "scene/servers/ResourceServer.h"

#include <cstdint>

// RenderItem's record: the two flags go to PlayMusic unchanged, result
// receives the device's answer (the caller sets it to -1 first).
struct MusicPlayParams
{
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    int32_t result = -1;
};

// SetItemParam code that hands its value to the device's ControlMusic.
const int MUSIC_PARAM_CONTROL = 0x2680;

class MusicServer : public ResourceServer
{
public:
    ~MusicServer() override;
    // Frees every item; the device is not told. True.
    bool Release() override;
    // The id of the piece of that name (an existing item, found without
    // regard to case, or newly opened from the music list), or -1.
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool SetItemParam(int id, int code, const void* value) override;
    bool Notify(int) override { return true; }
    // Plays item id with the MusicPlayParams record; -2, -3 and -4 do
    // nothing, a bad id is logged.
    void RenderItem(int id, void* params) override;
    bool SaveServerFile(const char*) override { return true; }
    void PostLoad() override {}
    void LoadItemRefs(ItemRefs& refs) override;

    // The item's music handle; -1 for a bad id.
    int GetHandle(int id) const;

private:
    // Keeps the items the references name and frees the pieces of the rest.
    void DropUnnamedItems(ItemRefs& refs, int& matched);
    void OpenNamedPieces(ItemRefs& refs, int remaining);
    int AppendPiece(int handle, const CStr& file, const CStr& name);
};

// A new music server from the kernel's memory, or null.
ResourceServer* CreateMusicServer();
