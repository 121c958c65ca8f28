#pragma once
// What the game logic asks of object classes that are built above the code
// that asks. A kind test ("is this a vehicle?") is a dynamic_cast to the
// interface named after the class; the class implements it. Each interface
// holds only the calls made through it, so the classes stay free to grow.

class Obj;

// An object that prices others (a town's shop, a trader): the coefficient
// it applies to an item's base value.
class ISchwarzCoefficientSource
{
public:
    virtual float GetSchwarzCoefficient(const Obj* item) const = 0;

protected:
    ~ISchwarzCoefficientSource() {}
};
