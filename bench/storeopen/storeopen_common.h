// What the store-open programs share: where the study and the private
// registry lie below the folder the runner names, and the monitor the
// image is shown on.
#pragma once

#include <string>

namespace NStoreOpen {

// The stored study (the folder that holds its DICOMDIR).
inline std::string StudyFolder(const std::string& base) { return base + "/STORED"; }
// LUMIVUE_ROOT of our program: its registry.
inline std::string RootFolder(const std::string& base) { return base + "/root"; }

// The images of the series.
inline constexpr int kImages = 500;

} // namespace NStoreOpen
