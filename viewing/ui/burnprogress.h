// Burning an export's staged files while the user interface goes on: the
// burn runs on a worker thread of its own behind a wait dialog that shows how
// far xorriso has written, and the caller gets the burn's result.
#pragma once

class CCDBurner;
class CWnd;

namespace NViewExport {

// True when the staged files are on the disc; false when the burn failed
// (logged) or the user cancelled it. The dialog tells of no failure: the
// caller does, as after any failed export.
bool BurnWithProgress(CCDBurner* burner, CWnd* parent);

} // namespace NViewExport
