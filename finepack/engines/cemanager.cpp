/*
 * Chooses a compression type for an image description and creates the engine for a type. Both
 * operations clear the shared error code first and set it on failure, so a caller reads it right
 * after the call. Threads share that one code, and a later call from another thread replaces it.
 */
#include "finepack/engines/cemanager.h"

#include "finepack/engines/ce16ll.h"
#include "finepack/engines/ce8ll.h"
#include "finepack/engines/ceimagedesc.h"
#include "finepack/engines/ceplanarrgb.h"
#include "finepack/engines/clarivo.h"

#include <new>
#include <stdexcept>

namespace {

// Searching backwards from position 0 can match at the start only, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

CEManager* CEManager::GetCEManager() {
    // Made once, thread-safely; never deleted, as engines may outlive
    // static destruction.
    static CEManager* const manager = new CEManager;
    return manager;
}

std::unique_ptr<MCompressorExpander> CEManager::GetCE(int type, CEImageDesc* desc) {
    SetError(cemNoError);
    std::unique_ptr<MCompressorExpander> engine;
    try {
        switch (type) {
        case 20:
        case 22: engine = std::make_unique<TCe16Ll>(desc); break;
        case 21:
        case 23: engine = std::make_unique<TCe8Ll>(desc); break;
        case 29: engine = std::make_unique<TCePlanarRgb>(desc); break;
        // Type 0 is what DetermineType returns for no fit, so it must not fall through to the
        // default engine.
        case 0: SetError(cemNoEngine); return nullptr;
        // Every other type, 27 among them, is the multi-resolution stream.
        default: engine = std::make_unique<Korvex_Clari_Vo>(desc); break;
        }
    } catch (const std::bad_alloc&) {
        // Exceptions from the constructors end here as a null engine and an error code; callers
        // need not catch them.
        SetError(cemNoMemory);
        return nullptr;
    } catch (const std::invalid_argument&) {
        SetError(cemBadParameter);
        return nullptr;
    } catch (...) {
        SetError(cemGeneral);
        return nullptr;
    }
    engine->SetType(type);
    return engine;
}

int CEManager::DetermineType(const CEImageDesc* desc, int purpose) {
    SetError(cemNoError);
    if (desc == nullptr) {
        SetError(cemBadParameter);
        return 0;
    }
    if (purpose != 2 && purpose != 7) {
        // The other purposes belong to ways of choosing that nothing here uses.
        if (purpose >= 0) SetError(cemUnknownType);
        // A negative purpose also gives 0, but leaves the error code at cemNoError.
        return 0;
    }
    // A type already set in the description wins over anything its pixel format suggests.
    if (desc->compressionType != 0) return desc->compressionType;
    const std::string& name = desc->photometric;
    int type = 0;
    if (StartsWith(name, "MONO") || StartsWith(name, "PALE")) {
        // Other depths, such as 12 bits allocated, leave the type at 0 and end as cemUnknownType.
        if (desc->bitsAllocated == 16)
            type = desc->isSigned != 0 ? 22 : 20;
        else if (desc->bitsAllocated == 8)
            type = desc->isSigned != 0 ? 23 : 21;
    } else if (StartsWith(name, "RGB") && desc->bitsAllocated == 8) {
        type = desc->planar == 1 ? 29 : 21;
    } else if (StartsWith(name, "YBR") && desc->bitsAllocated == 8) {
        type = 21;
    }
    if (type == 0) SetError(cemUnknownType);
    return type;
}
