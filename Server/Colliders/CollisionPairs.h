#pragma once
// The game's collision pairs: which handler each pair of object classes
// meets, as rows of data registered in order into a CollisionCallbackTable.
//
// A later row overwrites what an earlier one set for the same exact class
// pair, so the order is binding (water ignores every class unless a later
// row gives that class a water handler; wheels get their ground handlers
// after the general wheel rows; the bosses' parts after the vehicle parts').
// Rows keep their numbers whatever has landed: a row whose class is not
// registered, or whose handler is not bound yet, is skipped with a log line
// naming the row, and the others keep their places.
#include "Server/Colliders/CollisionHandlerSet.h"

struct CollisionPairRow
{
    int number;          // 1 ..
    const char* first;   // registered class name; null: no object
    const char* second;  // registered class name; null: no object
    CollisionHandlerId handler;
};

// The rows in registration order.
const CollisionPairRow* GetCollisionPairRows(int& count);

// Registers every row into the table in order, with the handlers of the
// set; answers the number of rows registered.
int RegisterCollisionPairs(CollisionCallbackTable& table,
                           const CollisionHandlerSet& handlers = CollisionHandlerSet::Instance());
// The same for any list of rows (the table's tests use rows of their own).
int RegisterCollisionRows(CollisionCallbackTable& table, const CollisionHandlerSet& handlers,
                          const CollisionPairRow* rows, int count);
