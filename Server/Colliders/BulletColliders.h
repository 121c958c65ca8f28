#pragma once
// The shells' handler against water: a splash of the gun's explosion kind
// where the shell enters; the shell flies on.
#include "Server/Colliders/CollisionCallbackTable.h"

// First: the shell. A shell without gun prototype (one whose gun's
// prototype is unknown after a load) makes no splash. Answers 0.
int CollideShellWithWater(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
