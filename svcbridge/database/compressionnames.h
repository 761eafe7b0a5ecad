// NSLUtil: the short texts by which the database service and its clients
// name image compressions ("JPEG:50", "WAVELET:60 1024": a word, optionally
// a colon and the compression's parameters), converted to and from the
// compression kinds and the numeric transfer modes of import requests.
#pragma once

#include "modelcore/compressorfactory.h"
#include "platform/cstring.h"

namespace NSLUtil {

// The kind that the word of the name stands for (case matters); "JPEG::LL"
// as a whole is JPEG lossless. Unknown words and the empty name are
// Unspecified.
ECompressionType GetCompressionType(CString name);
// The name of the kind; only the JPEG lossy kinds carry the parameters.
// Kinds without a name give an empty text.
CString FromCompressionType(ECompressionType type, CString parameters);
// The text after the first colon up to the next one; empty without a colon.
CString GetCompressionParameters(CString name);
// The compression that the low 12 bits of an import's transfer mode ask
// for; empty when they name none.
CString FromTransferMode(int mode);

} // namespace NSLUtil
