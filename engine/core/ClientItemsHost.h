#pragma once
// ClientItemsHost: who answers the client's server item ids.
//
// The ids name items of the scene's resource servers and of the current
// world's prefab table, both above the core; the game client answers for
// them (it knows the current world) and installs itself with
// Client::SetItemsHost. Without a host the client answers as it would with
// no servers and no world.
#include "core/stringqel.h"

class ClientItemsHost
{
public:
    virtual ~ClientItemsHost() {}
    virtual int GetItemId(const CStr& name) = 0;
    virtual CStr GetItemName(int id) = 0;
    virtual float GetGroundHeight(float x, float z) = 0;
    virtual float GetUnitProperty3008(int id, int sequence) = 0;
    virtual float GetUnitProperty3009(int id, int sequence) = 0;
};
