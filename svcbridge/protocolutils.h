// NSProtocolUtils: the service layer's settings that several subsystems
// read (the own AE title, the query-reply limit, the icon size), the start
// of the availability-monitoring logger, and the conversion of service
// values to and from variants (valueconv.h).
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/types.h"

namespace NSProtocolUtils {

// The library key's "DICOM\AETitle", macros expanded; empty (logged as
// 11144) until a value is found, which is then kept for the process.
CString GetOwnAETitle();
// "DICOM\MaxQueryReplies", read once per process; 0 when missing.
DWORD GetMaxQueryReplies();
// "DICOM\IconImages" as "(width,height)", read once per process; a missing
// value is written as "(128,128)"; (0,0) when the text does not read so.
CSize GetIconImageSize();
// Starts the availability-monitoring logger for the subsystem, with the
// product, version, build and installed patches of this program.
void InitMdLogger(CString subsystem);
// The installed patches: the value names of the machine key
// "Software\Ostrel\Lumivue\8.0\Patches", in descending order of their
// UTF-16 code units, joined by ", "; empty without any.
CString GetInstalledPatches();

// The list form of texts in a variant: joined by ";", and split at ";".
CString JoinList(const RG<CString>& texts);
void SplitList(RG<CString>* texts, const CString& text);

} // namespace NSProtocolUtils
