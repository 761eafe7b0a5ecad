// NLocalStore::InstallIcons: the icons of the images that the service's
// saves write, drawn without a display library.
#pragma once

namespace NLocalStore {

// Installs the store's headless icon maker and gives every later save the
// icon size of the service settings (none when they cannot be read).
void InstallIcons();

} // namespace NLocalStore
