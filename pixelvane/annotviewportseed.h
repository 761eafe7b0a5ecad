// NVAnnotViewportSeed: the corner-text templates a new installation starts
// with, shipped as a text file beside the libraries and imported into the
// "ViewportAnnotations" key when that key does not exist yet.
//
// The file: "#" starts a comment line; "[MODALITY full]" or "[MODALITY
// basic]" starts the templates of a modality (letters, digits and "_";
// "Default" for every modality without its own) at one annotation level;
// "PLACE = text" adds a line to the template of a place ("TopLeft",
// "TopRight", "BottomLeft", "BottomRight", "MiddleLeft", "TopMiddle",
// "MiddleRight", "BottomMiddle"); "Caliper = 0" or "1" switches the caliper.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <array>
#include <map>
#include <string>
#include <utility>

class CGKey;

namespace NVAnnotViewportSeed {

inline constexpr const wchar_t* kFileName = L"viewportannotations.txt";

// The templates of one modality at one level: the lines of each place in
// place order, and the caliper switch when the file sets it (-1 when not).
struct CLevel {
    std::array<RG<CString>, 8> lines;
    int caliper = -1;
};
// By modality and level (true: full).
using CSeed = std::map<std::pair<CString, bool>, CLevel>;

// Reads the file's text; false with the line and what is wrong in *error.
bool Parse(const std::string& text, CSeed* seed, CString* error);
// Writes the seed below appKey's "ViewportAnnotations", which must not
// exist yet; all or nothing: a failed write removes what was written.
bool Write(const CGKey& appKey, const CSeed& seed);
// Reads and writes the file when appKey has no "ViewportAnnotations" yet;
// true when there is nothing to do. A failure is logged (13279) and leaves
// no "ViewportAnnotations" behind.
bool Import(const CGKey& appKey, const CString& file);

} // namespace NVAnnotViewportSeed
