// Test support: a fixture that runs a test in a time zone given as a POSIX
// rule (no zone files needed) and restores the zone afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace NTest {

class CTimeZoneTest : public ::testing::Test {
protected:
    void Use(const char* tz) {
        if (!m_saved) {
            const char* old = std::getenv("TZ");
            m_saved = old ? std::string(old) : std::string("\x01");
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    void TearDown() override {
        if (m_saved) {
            if (*m_saved == "\x01")
                unsetenv("TZ");
            else
                setenv("TZ", m_saved->c_str(), 1);
            tzset();
        }
    }

private:
    std::optional<std::string> m_saved;
};

} // namespace NTest
