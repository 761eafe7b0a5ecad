// TaskLane's built-in resources of the PACS source: the texts of its
// message boxes and the log-on dialog's template and texts. Language
// bundles added later come before them.
#pragma once

namespace NPacsBundle {

// Adds the resources to the chain once per process.
void Install();

} // namespace NPacsBundle
