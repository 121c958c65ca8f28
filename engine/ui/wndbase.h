#pragma once
// One-call modal dialogs for game code: each builds its dialog, runs it in
// the station's nested main loop (WndStation::DoModal) and answers what the
// user chose: 1 OK or Yes, 2 No, 3 Cancel. Call them from the main thread
// while the window station exists.
//
// The message boxes are 300 x 200, centred on the host's display, and
// always centre on their parent (box style 0x8). When a box cannot be made
// they log it and answer 2, the safe "No".

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

// notifyApplication: the host's BeforeMessageBox and AfterMessageBox hooks
// bracket the run.
int ShowMessageBox(const CStr& title, const CStr& text, int boxStyle, bool notifyApplication);
// A message box with a picture (a texture file) and a sound.
int ShowArtMessageBox(const CStr& title, const CStr& text, const CStr& picture, const CStr& sound, int boxStyle);
// The edited text after OK, the initial text otherwise; the run's result
// goes to code when it is given.
CStr InputBox(const CStr& title, const CStr& initialText, int* code);
// The run's result; the chosen entry is not handed back.
int ListBox(const CStr& title, const std::vector<CStr, KernelAllocator<CStr>>& items, int boxStyle);
