#pragma once
// What the game logic asks of object classes that are built above the code
// that asks. A kind test ("is this a vehicle?") is a dynamic_cast to the
// interface named after the class; the class implements it. Each interface
// holds only the calls made through it, so the classes stay free to grow.

class Obj;
