// NStoreFailure: what a refused C-STORE tells, in the codes the system logs
// storage failures with: 41 the peer is out of resources (0xA7xx), 42 it
// could not parse the object (0xC0xx), 43 any other failure; the peer's
// error comment when it sent one, else the code's own text.
#pragma once

#include "platform/cstring.h"

namespace NDcm {
class CStatus;
}

namespace NStoreFailure {

// The code of a request that failed before any status came back.
constexpr int kRequestFailed = 43;

void Describe(const NDcm::CStatus& status, int* code, CString* text);

} // namespace NStoreFailure
