// GateKeep's built-in resources: the templates and texts of its dialogs.
// Language bundles added later come before them.
#pragma once

namespace NGateKeepBundle {

// Adds the resources to the chain once per process.
void Install();

} // namespace NGateKeepBundle
