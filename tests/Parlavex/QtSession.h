#pragma once
// One running Qt for the offscreen test program, shared by its test files:
// made by a test environment before the first test, ended after the last.
#include "mfc/qt/QtBackend.h"

#include <QString>

#include <string>

mfc::qt::Session& QtSession();
// Ends Qt early, for a test that ends its process itself (Qt must not be
// left to the process's exit handlers).
void EndQtSession();

// Opens the ancestors of the tree item showing text by their buttons and
// clicks the item, as a user would; the text must stand once in the tree.
void ClickTreeItem(HWND tree, const QString& text);
// Replaces the one occurrence of a text; a fixture that no longer holds it
// exactly once fails the test instead of passing vacuously.
void ReplaceOnce(std::string& text, const std::string& what, const std::string& with);
