// CTranslator: the display texts of DICOM codes and values in the user's
// language, per tag and per value representation, with a description per
// tag, read from "dcmtranslate_<language>.xml" beside the DICOM toolkit and
// reloaded when the user's language changes. The rest of the system uses
// the free functions of NVevavAzo.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

#include <map>
#include <memory>

class CGUserInfo;

namespace NVevavAzo {

// The component groups of a person name, separated by "=".
// Any other number is allowed and selects no group.
enum EPersonNameRep : int { pnAlphabetic = 0, pnIdeographic = 1, pnPhonetic = 2 };

} // namespace NVevavAzo

// One table from DICOM value to display text, in the order of the DICOM
// values (ordinal, case-sensitive), and the tag's description.
class CTranslatorTable {
public:
    virtual ~CTranslatorTable() = default;

    // replace: set the pair whatever was there; otherwise a DICOM value or a
    // (non-empty) display text that is already in the table is refused and
    // logged (10512, 10513).
    void Add(const CString& dicom, const CString& display, bool replace);
    // The exact DICOM value.
    bool FindDisplay(const CString& dicom, CString* display) const;
    // The first entry whose display text equals the text, case ignored.
    bool FindDicom(const CString& display, CString* dicom) const;
    // Appended in DICOM value order.
    void GetDisplayStrings(RG<CString>* list) const;
    void GetDicomStrings(RG<CString>* list) const;
    bool IsEmpty() const { return m_entries.empty(); }
    const CString& GetDescription() const { return m_description; }
    void SetDescription(const CString& description) { m_description = description; }

private:
    std::map<CString, CString> m_entries;
    CString m_description;
};

class CTranslator final : public TIObserver<CGUserInfo> {
public:
    static CTranslator* Instance();
    // Follows the given user information (tests give their own).
    explicit CTranslator(CGUserInfo* userInfo);
    ~CTranslator();
    CTranslator(const CTranslator&) = delete;
    CTranslator& operator=(const CTranslator&) = delete;

    // Replaces every table by those of the language's file ("en-us" when
    // the language has none or is no language code); false when no document
    // could be read.
    bool Load(const CString& language);
    // The file of a language: the toolkit's folder, "dcmtranslate_", the
    // language, ".xml"; empty for a text that is no language code.
    static CString FileOf(const CString& language);

    CTranslatorTable& GetTagTable(NDcm::CTag tag);
    CTranslatorTable& GetVRTable(NDcm::EVR vr);
    // The tag's own table when it has entries, else that of its dictionary
    // VR; null when neither exists.
    const CTranslatorTable* FindTable(NDcm::CTag tag) const;
    const CTranslatorTable* FindTagTable(NDcm::CTag tag) const;
    void SetDescription(NDcm::CTag tag, const CString& description);
    void AddTagTranslation(NDcm::CTag tag, const CString& dicom, const CString& display, bool replace);
    void AddVRTranslation(NDcm::EVR vr, const CString& dicom, const CString& display, bool replace);

    void SetPNTranslation(NVevavAzo::EPersonNameRep preferred, NVevavAzo::EPersonNameRep alternative);
    // One component group of a person name that holds "=": the preferred,
    // else the alternative, else the first that is not empty.
    CString SelectPNRepresentation(const CString& value) const;

private:
    void OnNotify(const CGUserInfo& info) override;

    CGUserInfo* m_userInfo;
    std::map<unsigned int, std::unique_ptr<CTranslatorTable>> m_tags;
    std::map<unsigned int, std::unique_ptr<CTranslatorTable>> m_vrs;
    NVevavAzo::EPersonNameRep m_preferred = NVevavAzo::pnAlphabetic;
    NVevavAzo::EPersonNameRep m_alternative = NVevavAzo::pnAlphabetic;
};

namespace NVevavAzo {

// The translated description of the tag, else its dictionary name.
CString GetTagDescription(NDcm::CTag tag);
// The display texts (or DICOM values) of the tag's table, appended; false,
// the list untouched, when the tag has no table.
bool GetDisplayStrings(RG<CString>* list, NDcm::CTag tag);
bool GetDicomStrings(RG<CString>* list, NDcm::CTag tag);
// Sets the pair in the tag's table until the next reload.
void AddTranslation(NDcm::CTag tag, const CString& dicom, const CString& display);
void SetPNTranslation(EPersonNameRep preferred, EPersonNameRep alternative);

} // namespace NVevavAzo
