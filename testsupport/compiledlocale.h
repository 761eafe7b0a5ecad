// Test support: environment variables set for one test, and a locale compiled
// from the system's sources into a private folder and made the user's locale.
#pragma once

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace NTest {

// Sets environment variables for one test and puts them back after.
class CScopedEnv {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnv() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first, it->second->c_str(), 1);
            else
                unsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};


// The folder of a locale compiled from the system's sources: the build's
// (en_US and de_DE, see testsupport/CMakeLists.txt), or else compiled into
// dir; empty where the locale sources are missing.
inline std::string CompiledLocales(const std::string& name, const NTest::CTempDir& dir) {
#ifdef LV_COMPILED_LOCALES
    if (NTest::Exists(std::string(LV_COMPILED_LOCALES) + "/" + name + ".UTF-8/LC_COLLATE")) return LV_COMPILED_LOCALES;
#endif
    const std::string cmd = "localedef -i " + name + " -f UTF-8 '" + (dir / (name + ".UTF-8")) + "' >/dev/null 2>&1";
    if (NTest::Run(cmd) != 0 && !NTest::Exists(dir / (name + ".UTF-8"))) return std::string();
    return dir.Path();
}

// A locale compiled from the system's sources made the user's locale for as
// long as the object lives; Use is false where the locale sources are missing.
class CUserLocale {
public:
    CUserLocale() = default;
    CUserLocale(const CUserLocale&) = delete;
    CUserLocale& operator=(const CUserLocale&) = delete;
    ~CUserLocale() {
#if defined(__SANITIZE_ADDRESS__)
        if (m_lsanDisabled) __lsan_enable();
#endif
    }
    bool Use(const std::string& name) {
        const std::string folder = CompiledLocales(name, m_dir);
        if (folder.empty()) return false;
        m_env.Set("LOCPATH", folder);
        m_env.Set("LC_ALL", name + ".UTF-8");
#if defined(__SANITIZE_ADDRESS__)
        // glibc's newlocale loses its copy of LOCPATH on every call; that
        // leak is the C library's, not ours.
        if (!m_lsanDisabled) __lsan_disable();
        m_lsanDisabled = true;
#endif
        return true;
    }

private:
    NTest::CTempDir m_dir;
    CScopedEnv m_env;
    [[maybe_unused]] bool m_lsanDisabled = false; // read only under AddressSanitizer
};

// A test whose user locale Use sets for the rest of the test.
class CCompiledLocale : public ::testing::Test {
protected:
    bool Use(const std::string& name) { return m_locale.Use(name); }

    CUserLocale m_locale;
};

} // namespace NTest
