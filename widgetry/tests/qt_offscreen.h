// Test support: Qt's offscreen platform with the two screens of the
// tests' configuration, and a private runtime folder, set before Qt starts.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <string>

namespace NTest {

// (A build for a real display names no screens file and keeps the platform it is given.)
inline const bool g_qtOffscreen = [] {
#ifdef LV_SCREENS_FILE
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LV_SCREENS_FILE);
#endif
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const std::string dir = LV_RUNTIME_DIR;
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
    }
    return true;
}();

} // namespace NTest
