/*
 * Gives codecs without progressive decoding a neutral state: requests succeed without doing
 * anything, and the decoded description comes straight from the codec.
 */
#include "codec/codecstate.h"

#include "codec/codec.h"

int CCodecState::GetSuggestedLevel(double, CSize*) const { return 0; }

bool CCodecState::RefreshToLevel(void*) const { return true; }

bool CCodecState::AppendData(CFileStore) { return true; }

CBufferFragment CCodecState::TranslateROIToFragment(int, const CRect&) const { return CBufferFragment(); }

CCodecMetaData CCodecState::GetDecodedMetaData(const CCodec* codec, const CCodecMetaData& encoded) const {
    return codec->GetDecodedMetaData(encoded);
}
