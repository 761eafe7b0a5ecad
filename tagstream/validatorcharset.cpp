// The character sets a data set needs, and whether the ones it declares
// write it: every text of the set and of its items, each tried from the
// character sets its own data set declares; or the one character set
// wanted, while every text fits it.
#include "tagstream/validator.h"

#include "basecraft/eventlog.h"
#include "tagstream/charset.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dicomexception.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

namespace NDcmValidator {

namespace {

// Throws CNoTranslationException for a text that no character set can store.
void AddUsedCharsets(NDcm::CCharsetInfo* info, const NDcm::CSet& set) {
    for (const NDcm::CElement& element : set) {
        const NDcm::EVR vr = element.GetVR();
        if (vr == NDcm::EVR_SQ) {
            if (const NDcm::CSequence* sequence = element.GetSequence())
                for (int i = 0; i < sequence->GetSize(); ++i) AddUsedCharsets(info, sequence->GetAt(i));
            continue;
        }
        if (!NDcm::CValue::IsSpecificCharsetVR(vr) || element.IsEmpty()) continue;
        const CString text = element.GetString();
        if (!info->AddUsedCharsets(text, NDcm::CCharsetInfo::GetCharsetDelimiters(vr), set.GetCharsetInfo(),
                                   vr != NDcm::EVR_PN))
            throw NDcm::CNoTranslationException(element.GetTag(), text);
    }
}

// As in the set dumps of the log, the values of the patient group (names,
// IDs, birth dates, comments) do not reach it.
CString LoggedValue(const NDcm::CNoTranslationException& e) {
    return e.GetTag().GetGroup() == 0x0010 ? CString(L"/* withheld */") : e.GetMessage();
}

// Every text of the set and its items that the character set governs can
// be written in the given repertoires.
bool Fits(const NDcm::CSet& set, const NDcm::CCharsetInfo& charsets) {
    for (const NDcm::CElement& element : set) {
        const NDcm::EVR vr = element.GetVR();
        if (vr == NDcm::EVR_SQ) {
            if (const NDcm::CSequence* items = element.GetSequence())
                for (int i = 0; i < items->GetSize(); ++i)
                    if (!Fits(items->GetAt(i), charsets)) return false;
            continue;
        }
        if (!NDcm::CValue::IsSpecificCharsetVR(vr) || element.IsEmpty()) continue;
        RG<char> bytes;
        if (!charsets.ConvertStringToMultiByte(&bytes, element.GetString(),
                                               NDcm::CCharsetInfo::GetCharsetDelimiters(vr), vr != NDcm::EVR_PN))
            return false;
    }
    return true;
}

bool IsAsciiAndKatakana(const NDcm::CCharsetInfo& info) {
    const auto& charsets = info.GetCharsets();
    return charsets.GetSize() == 2 && charsets[0]->GetIR() == 6 && charsets[1]->GetIR() == 13;
}

} // namespace

bool CanWriteTexts(const NDcm::CSet& set, NDcm::CTag* tag) {
    for (const NDcm::CElement& element : set) {
        const NDcm::EVR vr = element.GetVR();
        if (vr == NDcm::EVR_SQ) {
            if (const NDcm::CSequence* sequence = element.GetSequence())
                for (int i = 0; i < sequence->GetSize(); ++i)
                    if (!CanWriteTexts(sequence->GetAt(i), tag)) return false;
            continue;
        }
        if (!NDcm::CValue::IsSpecificCharsetVR(vr) || element.IsEmpty()) continue;
        RG<char> bytes;
        if (!set.GetCharsetInfo().ConvertStringToMultiByte(
                &bytes, element.GetString(), NDcm::CCharsetInfo::GetCharsetDelimiters(vr), vr != NDcm::EVR_PN)) {
            *tag = element.GetTag();
            return false;
        }
    }
    return true;
}

bool ValidateCharsetInfo(NDcm::CCharsetInfo* info, const NDcm::CSet& set) {
    // The character-set data are set up on first use of a character set.
    info->RemoveAll();
    try {
        AddUsedCharsets(info, set);
        // ISO-IR 13 brings JIS X 0201 romaji as its G0, which writes what
        // ASCII would: the set needs ISO-IR 13 alone, and its texts are tried again from it.
        if (IsAsciiAndKatakana(*info)) {
            info->RemoveAll();
            info->AddCharset(13);
            AddUsedCharsets(info, set);
        }
    } catch (const NDcm::CNoTranslationException& e) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
            NGEventLog::Log(
                NGEventLog::Warning, 10392,
                NGEventLog::CMessage(L"no international character set was able to store tag %1 containing '%2'")
                    << e.GetTag().ToString() << LoggedValue(e));
        info->RemoveAll();
        return false;
    }
    return true;
}

bool FitCharsetInfo(NDcm::CCharsetInfo* info, const NDcm::CSet& set, const NDcm::CCharsetInfo& wanted) {
    // A copy first: wanted may be info itself or the set's own.
    const NDcm::CCharsetInfo copy(wanted);
    info->RemoveAll();
    if (Fits(set, copy)) {
        *info = copy;
        return true;
    }
    // Without the code page the repertoire logged why it cannot be had.
    return info->AddCharset(192);
}

} // namespace NDcmValidator
