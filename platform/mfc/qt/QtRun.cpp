// Starting Qt: the display check, the session, the program's run.
#include "QtInternal.h"
#include "mfc/qt/QtRun.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mfc {
namespace qt {

namespace {

bool Set(const char* value) { return value && *value; }

}  // namespace

std::string DisplayProblem(const char* display, const char* waylandDisplay, const char* platform)
{
    if (Set(platform))
    {
        std::string name = platform;
        name = name.substr(0, name.find(':'));
        if (name == "xcb" && !Set(display))
            return "QT_QPA_PLATFORM is xcb but DISPLAY is not set: there is no X display to show the windows on.";
        if (name.compare(0, 7, "wayland") == 0 && !Set(waylandDisplay))
            return "QT_QPA_PLATFORM is " + name +
                   " but WAYLAND_DISPLAY is not set: there is no Wayland display to show the windows on.";
        return std::string();
    }
    if (!Set(display) && !Set(waylandDisplay))
        return "There is no display to show the windows on: neither DISPLAY nor WAYLAND_DISPLAY is set. "
               "Start the program in a graphical session, or set QT_QPA_PLATFORM=offscreen to run it without a "
               "screen.";
    return std::string();
}

std::string DisplayProblem()
{
    return DisplayProblem(getenv("DISPLAY"), getenv("WAYLAND_DISPLAY"), getenv("QT_QPA_PLATFORM"));
}

namespace {

// The editor's texts are Russian whatever the system's language; Qt's own
// dialogs and buttons are made to speak it too, from the translations the
// system installs beside Qt.
void SpeakRussian(QTranslator& translator)
{
    QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(&translator);
    else
        fprintf(stderr, "mfc_qt: Qt's Russian translation (qtbase_ru.qm) is not in %s; Qt's own dialogs speak English\n",
                folder.toLocal8Bit().constData());
}

}  // namespace

struct Session::Impl
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<Backend> backend;
    Display* previousDisplay = nullptr;
    Responder* previousResponder = nullptr;
};

Session::Session(int& argc, char** argv) : m_impl(std::make_unique<Impl>())
{
    if (!QApplication::instance())
        m_impl->app = std::make_unique<QApplication>(argc, argv);
    // QApplication took the process locale from the environment; numbers are
    // written and read in the C locale.
    setlocale(LC_NUMERIC, "C");
    m_impl->translator = std::make_unique<QTranslator>();
    SpeakRussian(*m_impl->translator);
    m_impl->backend = std::make_unique<Backend>();
    m_impl->previousDisplay = SetDisplay(m_impl->backend.get());
    m_impl->previousResponder = SetResponder(m_impl->backend.get());
}

Session::~Session()
{
    SetDisplay(m_impl->previousDisplay);
    SetResponder(m_impl->previousResponder);
    m_impl->backend.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_impl->translator.get());
    m_impl->translator.reset();
    m_impl->app.reset();
}

QWidget* Session::WidgetOf(HWND window) const { return m_impl->backend->WidgetOf(window); }

int RunApplication(int argc, char** argv)
{
    std::string problem = DisplayProblem();
    if (!problem.empty())
    {
        fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    Session session(argc, argv);
    return AfxWinMain(argc, argv);
}

}  // namespace qt
}  // namespace mfc
