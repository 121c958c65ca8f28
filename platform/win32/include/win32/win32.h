#pragma once
// The Win32 subset the engine and the editor are written against.
#include "win32/Types.h"
#include "win32/Sync.h"
#include "win32/Directory.h"
#include "win32/Clipboard.h"
#include "win32/MessageBox.h"
#include "win32/CodePage.h"
#include "win32/Time.h"
#include "win32/File.h"
#include "win32/Find.h"
#include "win32/Error.h"
#include "win32/Module.h"
#include "win32/Memory.h"
