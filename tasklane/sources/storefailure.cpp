/*
 * Starts from the general failure and overwrites it where the status says more.
 */
#include "tasklane/sources/storefailure.h"

#include "tagstream/status.h"

namespace NStoreFailure {

void Describe(const NDcm::CStatus& status, int* code, CString* text) {
    *code = kRequestFailed;
    *text = L"error: storage request failed";
    // The low byte is masked off: 0xA702 counts as 0xA700 and gives 41.
    if ((status.GetValue() & 0xFF00) == 0xA700) {
        *code = 41;
        *text = L"peer out of resources";
    } else if ((status.GetValue() & 0xFF00) == 0xC000) {
        *code = 42;
        *text = L"peer failed to parse DICOM IOD successfully";
    }
    // Replaces the text only; the code stays.
    if (!status.GetComment().IsEmpty()) *text = status.GetComment();
}

} // namespace NStoreFailure
