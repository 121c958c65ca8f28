#pragma once
// LsiServer: the marker icons drawn on the ground around a point (places
// and targets in the world): four built-in items and no files. Lines nodes
// hold one of the ids and draw their icon with their size and colour; every
// corner of an icon is lifted onto the landscape so that the icon follows
// the ground.
//
// The items appear with Init (again with every call; only ids 0 to 3 draw)
// and stay until destruction. Nothing fails: a bad id draws nothing.
#include "scene/servers/ResourceServer.h"

enum LsiIcon
{
    LSI_CIRCLE = 0,
    LSI_SIGHT = 1,
    LSI_FLOWER = 2,
    LSI_ARROW = 3,
};

class LsiServer : public ResourceServer
{
public:
    LsiServer() {}
    ~LsiServer() override;

    // Appends "LSI_CIRCLE", "LSI_SIGHT", "LSI_FLOWER" and "LSI_ARROW".
    bool Init() override;
    // Keeps the items.
    bool Release() override;
    // Adds nothing: 0.
    int AddItem(const char*, const char*) override { return 0; }
    bool QueryItem(int, int, void*) override { return false; }
    bool SetItemParam(int, int, const void*) override { return false; }
    bool Notify(int) override { return true; }
    // -2 and -3 bracket the pass; ids 0 to 3 draw the icon of a
    // LinesRenderRecord, whose matrix the circle, sight and flower replace
    // by the pure translation to its centre.
    void RenderItem(int id, void* params) override;
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}
};

ResourceServer* CreateLsiServer();
