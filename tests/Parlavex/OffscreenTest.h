#pragma once
// The one Qt of the offscreen test program: a session started before the
// first test and ended after the last, shared by every test file of it.
#include "mfc/qt/QtBackend.h"

#include <gtest/gtest.h>

#include <memory>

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
    static inline std::unique_ptr<mfc::qt::Session> session;
};

inline const ::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
