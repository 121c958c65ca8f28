#include "QtSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "Parlavex";
        static char* argv[] = {name, nullptr};
        session = std::make_unique<mfc::qt::Session>(argc, argv);
    }
    void TearDown() override { session.reset(); }
    static std::unique_ptr<mfc::qt::Session> session;
};

std::unique_ptr<mfc::qt::Session> QtEnvironment::session;
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

mfc::qt::Session& QtSession()
{
    return *QtEnvironment::session;
}

void EndQtSession()
{
    QtEnvironment::session.reset();
}
