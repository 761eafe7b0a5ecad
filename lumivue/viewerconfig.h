// The start-up configuration import of the viewer configuration, where the
// program runs from a medium with its settings in XML files on it: the
// signed "registry.xml" becomes the configuration source, the window-level
// presets and popup-menu exclusions are imported into the user's keys, and
// the medium becomes the only study source. The files are outside input:
// each must be a regular file in the medium's root, and a file that does
// not load or names keys that would lead out of their place changes nothing.
#pragma once

#include "platform/cstring.h"

namespace NLVStartup {

// mediumRoot: the medium's mount point. False when "registry.xml" cannot be
// made the configuration source; nothing else is then imported.
bool ImportViewerConfiguration(const CString& mediumRoot);
// The "registry.xml" that ImportViewerConfiguration made the configuration
// source, as the service programs are to load it too; empty when none.
CString LoadedConfigurationDocument();
// Whether an installed viewer is marked on this machine (a string
// "PROGRAMDIR", empty or not, below its machine key).
bool IsViewerInstalled();

// The steps, each on a file in the medium's root.
bool ImportWindowPresets(const CString& mediumRoot, const CString& fileName);
bool ImportPopupMenuExcludes(const CString& mediumRoot, const CString& fileName);
// The medium as the study source, and "datadir" (a private folder made for
// the run) and "programdir" in the configuration document; the language.
void SetupViewerSources(const CString& mediumRoot);
// An empty code: the one FindLanguage gives. Nothing is written without a code.
void SetStartLanguage(CString code);
// The language of the first "Common_<language>.lvlang" in the folder, by
// name; empty when there is none.
CString FindLanguage(const CString& folder);
// The one-line study source of a medium: "DICOM_VOLUME <mount point>",
// the mount point quoted when it would not read back as one word.
CString MediumSourceString(const CString& mediumRoot);

} // namespace NLVStartup
