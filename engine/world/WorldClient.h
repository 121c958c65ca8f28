#pragma once
// WorldClient: the world's owner as the world sees it. The game client
// (app/GameClient.h) owns the current world and makes its scene nodes from
// server item ids; the world asks it through this interface.
class SgNode;

class WorldClient
{
public:
    virtual ~WorldClient() {}
    // A new node for a server item id; null for an id that names nothing.
    virtual SgNode* CreateNodeFromId(int id) = 0;
};
