// Protected data: secrets sealed with a key that belongs to the calling user
// (AES-256-GCM over OpenSSL). The key lives in a file that only that user
// may read; another user can neither read nor forge a sealed block. Secrets
// of the machine (shared accounts) are sealed with the machine's key
// instead, which root owns and only the workstation's group may read.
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

// The same with the machine's key, <data root>/keys/machine.key: mode 0640,
// owned by root, its group that of the folder, which root makes on the
// first seal with the group of the data root (the workstation's group).
// Only root seals when there is no key yet.
bool ProtectMachineData(const std::vector<std::uint8_t>& clear, const std::string& description,
                        std::vector<std::uint8_t>& sealed);
bool UnprotectMachineData(const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear);
std::string MachineKeyFile();

} // namespace NPlat
