#pragma once
// Starting the program on the Qt backend. No Qt header is needed here: the
// editor's main() calls RunApplication and nothing else.
#include <string>

namespace mfc {
namespace qt {

// Why Qt could not reach a window system, or empty when it can: a display
// (DISPLAY or WAYLAND_DISPLAY), or a platform chosen with QT_QPA_PLATFORM
// that needs none (such as offscreen). Qt ends the process when it cannot
// connect, so this is asked before Qt starts.
std::string DisplayProblem(const char* display, const char* waylandDisplay, const char* platform);
// The same from the environment.
std::string DisplayProblem();

// The program's start: without a display it says so on standard error and
// answers 1; otherwise it starts Qt with the facade's display and responder
// and answers AfxWinMain's code.
int RunApplication(int argc, char** argv);

}  // namespace qt
}  // namespace mfc
