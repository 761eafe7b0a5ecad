/*
 * Reads the attributes configured per modality from the registry, sorts them into a study, a
 * series and an image level, and turns loaded studies into a four-dimensional VARIANT array. The
 * constructor does the reading: the restore methods fill m_all, then AssignLevels shares the same
 * pointers out to the three level lists. Convert later walks those lists, collects entries in a
 * grid of cells and copies the grid into a SAFEARRAY. In the grid, cell (0, 0) describes the whole
 * selection and column 0 of a later row a study, so studies and series count from 1.
 */
#include "layoutrules/dicominfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/comauto.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/validator.h"
#include "tagstream/value.h"

#include <algorithm>
#include <vector>

CVDICOMInfo::CVDICOMInfo(const CString& modality, const CString& description, unsigned long tag)
    : m_modality(modality), m_description(description), m_tag(tag) {
    // "Default" keeps its spelling because AddValues compares with exactly that text. Other names
    // are matched against the upper-cased modality of a study, so "ct" has to become "CT" here.
    if (m_modality != L"Default") m_modality.MakeUpper();
}

// The result of the restore is dropped: a missing or partly unreadable configuration still gives
// an object that works with whatever was read.
CVHPsDICOMInfo::CVHPsDICOMInfo(const CGKey& key) { RestoreFromRegistry(key); }

// Deletes through the level lists, not through m_all. AssignLevels puts every entry of m_all into
// exactly one of them, so each object is deleted once; an entry left out would leak, and one put
// into two lists would be deleted twice.
CVHPsDICOMInfo::~CVHPsDICOMInfo() {
    for (RG<CVDICOMInfo*>* level : {&m_study, &m_series, &m_image})
        for (CVDICOMInfo* info : *level) delete info;
}

void CVHPsDICOMInfo::GetDICOMInfo(RG<CVDICOMInfo*>* infos) const { infos->Copy(m_all); }

void CVHPsDICOMInfo::GetUniqueTagDescrs(RG<CString>* descriptions) const { descriptions->Copy(m_uniqueDescriptions); }

// False when the key is missing, cannot be listed or has no modalities, but also when a single
// modality failed. In that last case the attributes that could be read are kept.
bool CVHPsDICOMInfo::RestoreFromRegistry(const CGKey& key) {
    CGKey tags;
    if (!tags.OpenIfExists(key, L"DICOMTags")) return false;
    m_keyName = tags.GetName();
    RG<CString> modalities;
    if (!tags.EnumSubKeys(&modalities) || modalities.IsEmpty()) return false;
    // Makes the result independent of the order in which the registry lists its keys. The reading
    // order carries through the level lists to the order of entries in the script array.
    std::sort(modalities.begin(), modalities.end(),
              [](const CString& a, const CString& b) { return a.Str() < b.Str(); });
    bool ok = true;
    // The general set is read first and taken out of the list, so that the loop below does not
    // read it a second time.
    auto general = std::find(modalities.begin(), modalities.end(), CString(L"Default"));
    if (general != modalities.end()) {
        modalities.Vector().erase(general);
        ok = RestoreModalityFromRegistry(tags, L"Default");
    }
    // The call stands left of && so that it runs even after an earlier modality failed; with the
    // operands swapped, the first failure would skip all the rest.
    for (const CString& modality : modalities) ok = RestoreModalityFromRegistry(tags, modality) && ok;
    // Has to follow the last modality, because it passes once over the finished m_all. It runs
    // even when ok is false, since the destructor finds the objects only through the level lists.
    AssignLevels();
    return ok;
}

// A value's name is the description and its DWORD the tag. An unreadable value is skipped and the
// others still load; the error is logged once per modality, however many values failed. A key that
// cannot be opened or listed returns false without that log entry.
bool CVHPsDICOMInfo::RestoreModalityFromRegistry(const CGKey& tags, const CString& modality) {
    CGKey key;
    RG<CString> names;
    if (!key.Open(tags, modality) || !key.EnumTags(&names)) return false;
    bool ok = true;
    for (const CString& name : names) {
        DWORD tag = 0;
        if (!key.GetTagDWORD(&tag, name)) {
            ok = false;
            continue;
        }
        m_all.Add(new CVDICOMInfo(modality, name, tag));
        // Several modalities may use the same description; it is listed once, at the place where
        // it was first read.
        if (std::find(m_uniqueDescriptions.begin(), m_uniqueDescriptions.end(), name) == m_uniqueDescriptions.end())
            m_uniqueDescriptions.Add(name);
    }
    if (!ok)
        NGEventLog::LogIf(NGEventLog::Error, 10709,
                          NGEventLog::CMessage(L"Hanging Protocols DICOM Info in registry is corrupt."));
    return ok;
}

namespace {

// A binary search, so the tags must be in ascending order. AssignLevels sorts its own two lists
// for this; the lists of the record types have to arrive sorted.
bool Holds(const RG<NDcm::CTag>& tags, NDcm::CTag tag) { return std::binary_search(tags.begin(), tags.end(), tag); }

// A record type that was not found counts as holding no tag, so its attributes lead to a warning
// instead of a null access.
bool Holds(const NDcm::CDicomDirRecordType* record, NDcm::CTag tag) {
    return record && Holds(record->GetRecordTags(), tag);
}

void Warn(int id, const wchar_t* text, NDcm::CTag tag) {
    NGEventLog::LogIf(NGEventLog::Warning, id, [&] { return NGEventLog::CMessage(text) << tag.ToString(); });
}

} // namespace

// Each attribute goes to the level it is read at; attributes a DICOMDIR
// index cannot answer make loading slower, hence the warnings.
void CVHPsDICOMInfo::AssignLevels() {
    if (m_all.IsEmpty()) return;
    RG<NDcm::CTag> upper, series;
    // Patient and study attributes share one level, because Convert reads both from the study
    // object.
    NDcmValidator::GetCompositeTagList(&upper,
                                       CBitMaskT<NDcmValidator::ELevel>(NDcmValidator::levelPatient) |
                                           CBitMaskT<NDcmValidator::ELevel>(NDcmValidator::levelStudy));
    NDcmValidator::GetCompositeTagList(&series, NDcmValidator::levelSeries);
    std::sort(upper.begin(), upper.end());
    std::sort(series.begin(), series.end());
    using NDcm::CDicomDirRecordType;
    const CDicomDirRecordType* patientRecord = CDicomDirRecordType::FindInstanceFromType(L"PATIENT");
    const CDicomDirRecordType* studyRecord = CDicomDirRecordType::FindInstanceFromType(L"STUDY");
    const CDicomDirRecordType* seriesRecord = CDicomDirRecordType::FindInstanceFromType(L"SERIES");
    const CDicomDirRecordType* imageRecord = CDicomDirRecordType::FindInstanceFromType(L"IMAGE");
    for (CVDICOMInfo* info : m_all) {
        const NDcm::CTag tag(static_cast<unsigned int>(info->GetDICOMTag()));
        // The first match wins: a tag found in both lists goes to the study level, and whatever
        // neither list holds is taken for an image attribute.
        if (Holds(upper, tag)) {
            m_study.Add(info);
            if (!Holds(patientRecord, tag) && !Holds(studyRecord, tag))
                Warn(10706, L"%1: PATIENT/STUDY tag defined for hanging protocol but not in DICOMDIR", tag);
        } else if (Holds(series, tag)) {
            m_series.Add(info);
            if (!Holds(seriesRecord, tag))
                Warn(10707, L"%1: SERIES tag defined for hanging protocol but not in DICOMDIR (performance)", tag);
        } else {
            m_image.Add(info);
            // The two tags named here are spared the warning, but they go to the image level like
            // the rest.
            if (!Holds(imageRecord, tag) && tag != NDcm::CTag(0x0018, 0x0080) && tag != NDcm::CTag(0x0018, 0x0081))
                Warn(10708, L"%1: IMAGE tag defined for hanging protocol but not in DICOMDIR (performance)", tag);
        }
    }
}

namespace {

// One line of a cell: a description with either a number or a text. The count rises above 1 only
// for image values that repeat within a series, and imageLevel keeps those apart from series
// entries with the same description and text.
struct CEntry {
    CString description;
    CString value; // the text, or empty for a number
    long number = 0;
    bool isNumber = false;
    long count = 1;
    bool imageLevel = false;
};

using CCell = std::vector<CEntry>;
// cells[study][series]
using CCells = std::vector<std::vector<CCell>>;

// Grows the grid on demand, so rows can differ in length and cells can stay empty. A later call
// that lengthens the same row can invalidate the returned reference.
CCell& At(CCells& cells, std::size_t study, std::size_t series) {
    if (cells.size() <= study) cells.resize(study + 1);
    if (cells[study].size() <= series) cells[study].resize(series + 1);
    return cells[study][series];
}

void AddNumber(CCell& cell, const wchar_t* description, long number) {
    CEntry e;
    e.description = description;
    e.number = number;
    e.isNumber = true;
    cell.push_back(e);
}

// Every backslash-separated part of the value becomes an entry; image
// values already seen in the series only count up.
template <class Source>
void AddValues(CCell& cell, const Source& source, const RG<CVDICOMInfo*>& infos, const CString& modality,
               bool imageLevel) {
    for (const CVDICOMInfo* info : infos) {
        if (info->GetModality() != modality && info->GetModality() != L"Default") continue;
        const NDcm::CValue* value = source.FindValue(NDcm::CTag(static_cast<unsigned int>(info->GetDICOMTag())));
        // An absent or empty value adds no entry at all, so its description is missing from the
        // cell rather than present with an empty text.
        if (!value) continue;
        const CString text = value->GetUnformattedString();
        if (text.IsEmpty()) continue;
        int start = 0;
        for (;;) {
            // Cuts at the DICOM value separator: "original\primary" gives "ORIGINAL", then
            // "PRIMARY". An empty part between two separators still becomes an entry with an empty
            // text.
            const int end = text.Find(L'\\', start);
            CString part = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
            part.Trim();
            part.MakeUpper();
            // Only image values are merged. If two images of a series say AXIAL and one says
            // CORONAL, the cell gets AXIAL with count 2 and CORONAL with count 1. At the other
            // levels the search yields cell.end(), so each part gets its own entry.
            auto same = imageLevel ? std::find_if(cell.begin(), cell.end(),
                                                  [&](const CEntry& e) {
                                                      return e.imageLevel &&
                                                             e.description == info->GetDICOMTagDescr() &&
                                                             e.value == part;
                                                  })
                                   : cell.end();
            if (same != cell.end()) {
                ++same->count;
            } else {
                CEntry e;
                e.description = info->GetDICOMTagDescr();
                e.value = part;
                e.imageLevel = imageLevel;
                cell.push_back(e);
            }
            if (end < 0) break;
            start = end + 1;
        }
    }
}

// A 2-byte integer while the number fits one, else a 4-byte one.
void SetNumber(VARIANT* v, long number) {
    if (number >= -32768 && number <= 32767) {
        v->vt = VT_I2;
        v->iVal = static_cast<short>(number);
    } else {
        v->vt = VT_I4;
        v->lVal = static_cast<LONG>(number);
    }
}

// SafeArrayPutElement stores its own copy, so the caller's VARIANT is cleared here to free its
// string. That also leaves it empty and ready for the next field.
void Put(SAFEARRAY* array, LONG study, LONG series, LONG entry, LONG field, VARIANT* v) {
    const LONG at[4] = {study, series, entry, field};
    SafeArrayPutElement(array, at, v);
    VariantClear(v);
}

} // namespace

// Collects the counts first and the attribute values second, so counts stand ahead of values
// within a cell. For two studies with 3 and 1 series, cell (0, 0) says 2 studies and 4 series, and
// the array measures 3 by 4 in its first two dimensions.
bool CVHPsDICOMInfo::Convert(const RG<CDStudy*>& studies, VARIANT* array) const {
    CCells cells;
    At(cells, 0, 0);
    long allSeries = 0;
    for (int k = 1; k <= studies.GetSize(); ++k) {
        const CDStudy* study = studies[k - 1];
        const std::size_t sk = static_cast<std::size_t>(k);
        AddNumber(At(cells, sk, 0), L"SeriesInStudy", study->GetChildCount());
        long images = 0;
        for (int j = 1; j <= study->GetChildCount(); ++j) {
            const long count = study->GetSeries(j - 1)->GetImageCount();
            AddNumber(At(cells, sk, static_cast<std::size_t>(j)), L"ImagesInSeries", count);
            images += count;
        }
        AddNumber(At(cells, sk, 0), L"ImagesInStudy", images);
        allSeries += study->GetChildCount();
    }
    AddNumber(At(cells, 0, 0), L"StudiesInDataSelection", studies.GetSize());
    AddNumber(At(cells, 0, 0), L"SeriesInDataSelection", allSeries);

    for (int k = 1; k <= studies.GetSize(); ++k) {
        const CDStudy* study = studies[k - 1];
        const std::size_t sk = static_cast<std::size_t>(k);
        // The first series speaks for the whole study: its modality selects the attributes for all
        // the series below. A study without series gets only the general attributes.
        CString modality = L"Default";
        if (study->GetChildCount() > 0) {
            modality = study->GetSeries(0)->GetModality();
            modality.MakeUpper();
        }
        AddValues(At(cells, sk, 0), *study, m_study, modality, false);
        for (int j = 1; j <= study->GetChildCount(); ++j) {
            const CDSeries* series = study->GetSeries(j - 1);
            // The reference can be kept through the image loop because no other cell is asked for
            // meanwhile.
            CCell& cell = At(cells, sk, static_cast<std::size_t>(j));
            AddValues(cell, *series, m_series, modality, false);
            if (m_image.IsEmpty()) continue;
            for (int i = 0; i < series->GetImageCount(); ++i)
                AddValues(cell, static_cast<const CDDicomIOD&>(*series->GetImage(i)), m_image, modality, true);
        }
    }

    // A SAFEARRAY is rectangular, so the longest row and the fullest cell set its size. Places
    // beyond the end of a shorter row or cell are not written and stay VT_EMPTY.
    std::size_t maxSeries = 1, maxEntries = 0;
    for (const auto& row : cells) {
        maxSeries = std::max(maxSeries, row.size());
        for (const CCell& cell : row) maxEntries = std::max(maxEntries, cell.size());
    }
    SAFEARRAYBOUND bounds[4] = {{static_cast<ULONG>(cells.size()), 0},
                                {static_cast<ULONG>(maxSeries), 0},
                                {static_cast<ULONG>(maxEntries), 0},
                                {3, 0}};
    SAFEARRAY* out = SafeArrayCreate(VT_VARIANT, 4, bounds);
    for (std::size_t k = 0; k < cells.size(); ++k)
        for (std::size_t j = 0; j < cells[k].size(); ++j)
            for (std::size_t e = 0; e < cells[k][j].size(); ++e) {
                const CEntry& entry = cells[k][j][e];
                const LONG sk = static_cast<LONG>(k), sj = static_cast<LONG>(j), se = static_cast<LONG>(e);
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_BSTR;
                v.bstrVal = SysAllocString(entry.description);
                Put(out, sk, sj, se, 0, &v);
                if (entry.isNumber) {
                    SetNumber(&v, entry.number);
                } else {
                    v.vt = VT_BSTR;
                    v.bstrVal = SysAllocString(entry.value);
                }
                Put(out, sk, sj, se, 1, &v);
                SetNumber(&v, entry.count);
                Put(out, sk, sj, se, 2, &v);
            }
    // Frees what the caller's VARIANT held before the new array goes in, so it must come in
    // initialized. From here on the caller owns the array and has to clear it.
    VariantClear(array);
    array->vt = VT_ARRAY | VT_VARIANT;
    array->parray = out;
    return true;
}
