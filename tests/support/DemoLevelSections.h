#pragma once
// The demo level's sections, each in its own region of the 512-unit map
// (x and z ranges in world units; the ground stands at height 12):
//   player      x  60..160, z  60..160  the player's vehicle, its guns,
//                                       gadgets and trailer, its path
//   bosses      x 180..330, z  40..200  every boss and the submarine
//   settlement  x 350..470, z  40..200  static guns, teams, lair, infection
//   wanderers   x 180..330, z 210..330  caravans, vagabonds, generators
//   world       x  40..170, z 340..470  breakables, chests, ropes, people,
//                                       triggers, locations, the cinematic
//   town        x 340..470, z 340..470  the town and its quests
// A section's names begin with its own word, so that no two sections name
// the same prototype, object, path or Lua function.
#include "support/TinyLevel.h"

namespace test {

LevelContent DemoPlayer();
LevelContent DemoBosses();
LevelContent DemoSettlement();
LevelContent DemoWanderers();
LevelContent DemoWorld();
// The start-up video the world section names in game.cfg, below the
// working folder. make_demo_level writes no video (it builds without the
// tests' clip writer): the demo's run writes a short clip there.
extern const char* const kDemoWorldVideo;
LevelContent DemoTown();

// The most objects the level's generators (the vehicles generator, the
// wanderers' and the lair's) hold alive at once, each vehicle counted with
// its parts, wheels, guns and team: after the warm-up the level's live
// object count moves within this.
int DemoGeneratedMost();

}  // namespace test
