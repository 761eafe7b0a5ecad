// Protected data: secrets sealed with a key that belongs to the calling user
// (AES-256-GCM over OpenSSL). The key lives in a file that only that user
// may read; another user can neither read nor forge a sealed block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NPlat {

// The sealed block; false with errno set when there is no usable key.
bool ProtectData(const std::vector<std::uint8_t>& clear, const std::string& description,
                 std::vector<std::uint8_t>& sealed);
// False for a block that was not sealed with this user's key, or was changed.
bool UnprotectData(const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear);

// The user's key file: <user configuration folder>/keys-<uid>/data.key.
std::string ProtectKeyFile();

} // namespace NPlat
