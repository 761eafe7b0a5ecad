// CEManager: the one object per process that decides which compression
// type suits an image and creates the engine ("CE") of a type. It is made
// once, on first use, by whichever thread comes first; its only changing
// state is the error code of the last operation.
#pragma once

#include "finepack/engines/compressorexpander.h"

#include <atomic>
#include <memory>

class CEManager {
public:
    static CEManager* GetCEManager();

    // A new engine for the type, made on the description (owned by the
    // caller, who keeps the description alive as long as the engine): the
    // sample coders for 20 to 23 and 29, none for 0, the multi-resolution
    // engine for every other type.
    std::unique_ptr<MCompressorExpander> GetCE(int type, CEImageDesc* desc);
    // The compression type of the description for a purpose (2 and 7: to
    // store it losslessly); 0 when none fits.
    int DetermineType(const CEImageDesc* desc, int purpose);

    int GetErrorCode() const { return m_error.load(std::memory_order_relaxed); }
    const char* GetErrorText() const { return CeManagerErrorText(GetErrorCode()); }

private:
    CEManager() = default;
    void SetError(int code) { m_error.store(code, std::memory_order_relaxed); }

    std::atomic<int> m_error{cemNoError};
};
