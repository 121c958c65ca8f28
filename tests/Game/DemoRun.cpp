/*
 * Makes the demo level in a folder of its own, runs the game on it and gathers the outcome in a
 * DemoRun, where a failed set-up leaves made false and the run and save unfilled.
 */
#include "DemoRun.h"

#include "TestClip.h"
#include "support/DemoLevelSections.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace test {

int DemoFrames()
{
    if (const char* text = std::getenv("PV_DEMO_FRAMES"))
    {
        char* end = nullptr;
        const long frames = std::strtol(text, &end, 10);
        // The whole text must be a number from 1 to 3000: "250" gives 250, while "250x", "0" and
        // "4000" fall through to 3000.
        if (end != text && *end == '\0' && frames > 0 && frames <= 3000)
            return int(frames);
    }
    return 3000;
}

DemoRun PlayDemo(const std::string& suffix)
{
    DemoRun demo;
    // Below the test's working folder, which is its build's: the folders
    // stay for a look after a failure, and each run starts clean.
    char cwd[4096];
    demo.folder = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/demo-level-" + suffix;
    std::system(("rm -rf '" + demo.folder + "'").c_str());
    // The chain stops at the first failure, and mkdir also fails on a folder that already exists.
    demo.made = MakeDemoLevel(demo.folder) && mkdir((demo.folder + "/data/video").c_str(), 0755) == 0 &&
                WriteTestClip(demo.folder + "/" + kDemoWorldVideo, 16, 16, 5, 25).empty();
    if (!demo.made)
        return demo;
    demo.run = RunGame(demo.folder, {"-headless", "-fixedstep", "20", "-frames", std::to_string(DemoFrames()),
                                     "-level", "data\\levels\\demo", "-save", "demo.sav"});
    demo.save = ReadFile(demo.folder + "/demo.sav");
    return demo;
}

const DemoRun& PlayDemoOnce()
{
    // Initialised once per process, so later callers share this result, even a failed one.
    static const DemoRun demo = PlayDemo("first");
    return demo;
}

}  // namespace test
