// Internal to PixelOps: its one logging call, built only when the line's
// kind is logged, and the text of a pixel description for messages.
#pragma once

#include "basecraft/eventlog.h"
#include "modelcore/metapixeldata.h"

namespace NPixelOpsLog {

template <class F>
void Log(NGEventLog::EKind kind, int id, F make) {
    NGEventLog::LogIf(kind, id, make);
}

inline void Log(NGEventLog::EKind kind, int id, const wchar_t* text) {
    NGEventLog::LogIf(kind, id, [&] { return NGEventLog::CMessage(text); });
}

inline CString Text(const CCodecMetaData& meta) { return CDMetaPixelData(meta).ToString(); }

} // namespace NPixelOpsLog
