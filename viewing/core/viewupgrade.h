// The one-time move of settings that older versions kept below the
// viewer's module key and that now belong to Common: the "Modalities" and
// "ImageAnnotations" keys and the mask and annotation-level values. Each
// move works on the key paths in one hive, not through the per-user layer;
// a move that fails leaves the setting where it was.
#pragma once

#include "platform/registry.h"

class CGKey;

namespace NViewUpgrade {

// Nothing without a viewer module key.
void UpgradeSettings();

// The string value leaves from for to, in one step; true also when there
// is nothing to move.
bool MoveValue(HKEY root, const CGKey& from, const CGKey& to, const wchar_t* name);

} // namespace NViewUpgrade
