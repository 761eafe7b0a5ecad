/*
 * Supplies what 8-bit samples change in the 16-bit engine's coding: its checks of buffers and its
 * choice of block parameters.
 */
#include "finepack/engines/ce8ll.h"

#include "finepack/engines/blockparams.h"
#include "finepack/engines/ceimagedesc.h"

using namespace NCeCoder;

TCe8Ll::TCe8Ll(CEImageDesc* desc) : TCe16Ll(desc) {
    m_name = "8 bit lossless:  Adaptive, tables 0, 10, 1, 2, 3";
    m_sizeRatio = 1.8;
}

int TCe8Ll::CheckSource(const void* source, unsigned size) const {
    if (source == nullptr) return ceBadSource;
    if (size == 0) return ceBadSourceSize;
    return ceNoError;
}

int TCe8Ll::CheckExpandDestination(const void*, unsigned size) const {
    return size == 0 ? ceBadDestinationSize : ceNoError;
}

// Samples and count are ignored: the row length alone decides, so m_desc must not be null here.
CBlockParams TCe8Ll::ChooseParams(const void*, std::size_t) const { return Params8(m_desc->columns); }
