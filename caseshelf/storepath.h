// How the store finds a file set's relative paths on disk: checked for
// components that could lead elsewhere, matched without regard to case
// where the exact name is missing (media mounted in lower case, folders
// made in mixed case), and kept inside the study folder once symbolic
// links are followed.
#pragma once

#include "platform/cstring.h"

namespace NCaseShelf::NStorePath {

// Whether a relative path ("\" between components) may be used at all: not
// absolute, no empty, "." or ".." component, no "/" in a component.
bool IsSafeRelativePath(const CString& relative);
// The place on disk of the relative path below the folder, each component
// found by its exact name or else without regard to case; empty when the
// path is not safe or leads out of the folder.
CString Find(const CString& folder, const CString& relative);
// An OS path joined from a folder and a relative path of the file set.
CString Join(const CString& folder, const CString& relative);

} // namespace NCaseShelf::NStorePath
