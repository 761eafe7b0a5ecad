// libFuzzer target over the error a service sends: the input is the buffer
// that CSError::Read takes; what it reads must write back no longer.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh serviceerror_fuzz).
#include "basecraft/memfile_sharedbuf.h"
#include "svcbridge/serviceerror.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto* buffer = new CSharedBufNew(true, nullptr, static_cast<unsigned int>(size));
    ref_ptr<CSharedBuf> held(buffer);
    if (size) std::memcpy(buffer->GetWritableData(), data, size);
    CSError error;
    if (!error.Read(held.get())) return 0;
    error.CreateLocalizedError([](unsigned long) { return CString(L"%1 %2 %10"); });
    ref_ptr<CSharedBuf> written;
    error.Write(&written);
    // Texts are cut at a zero inside them, so what is written again is never longer.
    if (written->GetLength() > size) std::abort();
    return 0;
}
