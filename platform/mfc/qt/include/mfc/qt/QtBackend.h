#pragma once
// The Qt backend of the facade: every window of the facade is shown as a Qt
// widget, and what the user does to the widgets comes back as the calls of
// mfc/User.h. Text crosses between code page 1251 and Unicode here and only
// here, through platform/win32's table.
//
// A Session stands for a running Qt: it makes the QApplication (unless one
// exists), puts LC_NUMERIC back to "C" (QApplication sets the process locale
// from the environment, and numbers are written and read in the C locale),
// and installs the backend as the facade's display and responder until it
// ends. Check DisplayProblem (mfc/qt/QtRun.h) before making one.
#include "mfc/Backend.h"

#include <QString>

#include <memory>
#include <string>

class QWidget;

namespace mfc {
namespace qt {

// 1251 bytes to Unicode; multiLine turns CR LF into the widgets' LF.
QString ToQString(const std::string& text, bool multiLine = false);
// Unicode to 1251; multiLine turns LF into CR LF. A character 1251 has no
// byte for becomes '?' and clears *lossless.
std::string FromQString(const QString& text, bool multiLine = false, bool* lossless = nullptr);

class Backend;

class Session
{
public:
    Session(int& argc, char** argv);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // The widget that shows a window (null when there is none), for tests.
    QWidget* WidgetOf(HWND window) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qt
}  // namespace mfc
