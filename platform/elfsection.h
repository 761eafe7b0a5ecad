// Reads one named section of a 64-bit little-endian ELF file without
// loading the file: every offset and size is checked against the file, so
// a damaged or truncated file fails instead of being trusted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NPlat {

// The section's bytes. False with errno set: the OS call's error, ENOEXEC
// for a file that is no such ELF file (or a damaged one), ENODATA for a
// sound file without the section, EBADMSG for a section that holds no data
// or more than maxSize bytes.
bool ReadElfSection(const std::string& fileName, const char* sectionName, std::uint64_t maxSize,
                    std::vector<unsigned char>* section);

} // namespace NPlat
