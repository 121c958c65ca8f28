#pragma once
// The game logic's data files (relationships, resource types, prototypes):
// opened and parsed through the data sources, with the reason of a failure
// as the text the callers append to their error lines.
#include "core/stringqel.h"

class XmlDocument;

// A new document (count 0), or null with reason ": cannot open" or
// ": cannot parse: " + the parser's text.
XmlDocument* ReadGameDataFile(const char* path, CStr& reason);
