#pragma once
// SpritesServer: the resource server of ground sprites. An item is one
// texture that sprite nodes lay flat onto the landscape under their
// position, scaled, turned and tinted (scorch marks, glows, selection
// rings). The pass is a projected pass: the landscape draws the ground
// patch under each sprite with the sprite's texture mapped onto it.
//
// Lifetimes: the server holds one reference on every item's texture;
// Release (also from the destructor) gives them back.
// Errors: a reference without the "file" protocol answers -1 with a log
// line; a texture that does not load still makes an item (texture -1),
// which then binds no texture when drawn. A bad id draws nothing.
#include "scene/servers/ResourceServer.h"

#include <cstdint>

class StatGroup;

class SpritesServer : public ResourceServer
{
public:
    SpritesServer();
    ~SpritesServer() override;

    bool Init() override;
    bool Release() override;
    int AddItem(const char* fileRef, const char* name) override;
    bool Notify(int) override { return true; }
    // -2 and -3 bracket the pass; an item id draws the sprite of a
    // SpriteRenderRecord.
    void RenderItem(int id, void* params) override;
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs& refs) override;

    // The item's texture; -1 for a bad id or a texture that did not load.
    int GetTexture(int id) const;

private:
    StatGroup* m_stats = nullptr;
};

ResourceServer* CreateSpritesServer();
