// The editor's entry point: its resources, then the framework's start on the
// Qt backend, which runs the application object.
#include "EditorApp.h"
#include "EditorResources.h"

#include "mfc/qt/QtRun.h"

namespace {

// Exit status when the log could not be created in the working folder (the
// program itself ends silently then; the one who started it is told).
const int kExitNoLog = 3;

}  // namespace

int main(int argc, char** argv)
{
    RegisterEditorResources();
    int code = mfc::qt::RunApplication(argc, argv);
    if (code == 0 && !theApp.IsLogOpen())
        return kExitNoLog;
    return code;
}
