// The fuzz targets' start-up: log lines about broken input would only slow
// the fuzzer down, so the log is silenced before the first input.
#pragma once

#include "basecraft/logstream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_logstrm.SetType(CBitMaskT<CGLogStream::EType>());
    g_logstrm.SetLevel(CGLogStream::NONE);
    return 0;
}
