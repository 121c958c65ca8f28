#pragma once
// The record of the player's passage to another map. The object container
// starts a passage and, when the fade is over, collects the travelling
// objects into it (ObjContainer::StartMapPassage, DoMapPassage); the old
// level is unloaded while those objects survive; the scene loader hands them
// to the new level's container, places the player's vehicle at the target
// location and then frees the record. The quest states read only the target
// map.
//
// Ownership: the listed objects belong to the old container until it drops
// all but the passing ones (ObjContainer::RemoveAllObjects(false) hands them
// over), to the record until MoveObjects, and to the new container after.
// A record that goes while it owns them (replaced by a new start, or freed
// at shut-down) deletes them.

#include "core/CVector.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

class Obj;

enum
{
    APPMSG_MAP_PASSAGE_DONE = 66549,     // () posted when the objects were collected
    APPMSG_MAP_PASSAGE_STARTED = 66566,  // () posted when the fade starts
};

struct PassageData
{
    explicit PassageData(const CStr& targetMap = CStr()) : m_targetMap(targetMap) {}
    ~PassageData();
    PassageData(const PassageData&) = delete;
    PassageData& operator=(const PassageData&) = delete;

    // The dynamic quests hear that the player leaves, the player and the
    // NPC motion controllers are marked passing, and every passing object
    // is listed in the container's order.
    void CollectPassingObjects();
    // Registers the listed objects in the (empty) new container under their
    // ids; the player among them becomes g_Player. An object that cannot be
    // registered is logged and deleted. Sends 66544.
    void MoveObjects();
    // Puts the player's vehicle at a free place at the target location,
    // turned by the arrival angle, and the escort's vehicle beside it.
    void PlacePlayerVehicle();
    // The listed objects, described with their addresses, to the log.
    void DumpPassedObjects() const;

    CStr m_targetMap;       // name of the map the player passes to
    CStr m_targetLocation;  // name of the location object he arrives at
    // Heading of the player's vehicle on arrival, degrees; -1: from the
    // location's exit location toward the location.
    int m_arrivalAngle = -1;
    // Kernel milliseconds at the start; 0 while no passage is pending.
    uint32_t m_startTime = 0;
    std::vector<Obj*> m_passedObjects;  // in the container's order
    // Set while no container holds the listed objects.
    bool m_ownsObjects = false;

private:
    // The vehicle of the first listed NPC motion controller goes to a free
    // place near the player's spot, or that far behind him.
    void PlaceEscort(const CVector& playerSpot, const CVector& direction);
};

// The current record; null until the first passage and after the scene
// loader consumed it.
extern PassageData* g_PassageData;
// Makes the record the current one; the previous one is deleted.
void SetPassageData(PassageData* data);
