#pragma once
// One running Qt for the offscreen test program, shared by its test files:
// made by a test environment before the first test, ended after the last.
#include "mfc/qt/QtBackend.h"

mfc::qt::Session& QtSession();
// Ends Qt early, for a test that ends its process itself (Qt must not be
// left to the process's exit handlers).
void EndQtSession();
