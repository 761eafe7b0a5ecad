// Test support of the service layer: a configuration store of the test's
// own (LUMIVUE_ROOT pointed at a temporary folder) and its log.
#pragma once

#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class CServiceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = std::getenv("LUMIVUE_ROOT");
        m_hadRoot = root != nullptr;
        m_oldRoot = root ? root : "";
        ::setenv("LUMIVUE_ROOT", (m_dir / "root").c_str(), 1);
    }
    void TearDown() override {
        if (m_hadRoot) {
            ::setenv("LUMIVUE_ROOT", m_oldRoot.c_str(), 1);
        } else {
            ::unsetenv("LUMIVUE_ROOT");
        }
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::string m_oldRoot;
    bool m_hadRoot = false;
};
