// Test support for the object model: data sets and objects made in a line,
// and small trees of patient, study, series and objects.
#pragma once

#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace NTest {

using CTagText = std::pair<NDcm::CTag, const wchar_t*>;

// A data set of text values; a null text leaves the tag out.
inline std::unique_ptr<NDcm::CSet> MakeSet(std::initializer_list<CTagText> values) {
    auto set = std::make_unique<NDcm::CSet>();
    for (const auto& [tag, text] : values)
        if (text) set->InsertValue(tag, CString(text));
    return set;
}

// An image of a study and series; number null for none.
inline std::unique_ptr<CDImage> MakeImage(const wchar_t* sop, const wchar_t* series, const wchar_t* number = nullptr,
                                          const wchar_t* study = L"1.2.3") {
    return std::make_unique<CDImage>(MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.4"},
                                              {NDcm::tagSOPInstanceUID, sop},
                                              {NDcm::tagStudyInstanceUID, study},
                                              {NDcm::tagSeriesInstanceUID, series},
                                              {NDcm::tagInstanceNumber, number},
                                              {NDcm::tagModality, L"MR"}}));
}

// A non-image object of the given class with its modality and series.
template <class T>
std::unique_ptr<T> MakeObject(const wchar_t* sop, const wchar_t* modality, const wchar_t* series,
                              const wchar_t* seriesNumber = nullptr, const wchar_t* study = L"1.2.3") {
    return std::make_unique<T>(MakeSet({{NDcm::tagSOPInstanceUID, sop},
                                        {NDcm::tagStudyInstanceUID, study},
                                        {NDcm::tagSeriesInstanceUID, series},
                                        {NDcm::tagSeriesNumber, seriesNumber},
                                        {NDcm::tagModality, modality}}));
}

// The text of a value, or "<null>" for none.
inline std::string Text(const NDcm::CValue* value) {
    return value ? value->GetUnformattedString().ToUtf8() : std::string("<null>");
}

// Instance UIDs of a container's children in order, as one text.
template <class Container>
std::string ChildUIDs(const Container& container) {
    std::string uids;
    for (const auto& child : container) uids += (uids.empty() ? "" : " ") + child->GetInstanceUID().ToString().ToUtf8();
    return uids;
}

inline std::string Join(const RG<CGUID>& uids) { return CGUID::Join(uids, L" ").ToUtf8(); }

// Writes the set as a Part 10 file in Explicit VR Little Endian, by our writer.
inline bool WritePart10(const NDcm::CSet& set, const std::string& path) {
    NDcm::PART10INFO info;
    info.m_sopClassUID = set.GetUID(NDcm::tagSOPClassUID);
    info.m_sopInstanceUID = set.GetUID(NDcm::tagSOPInstanceUID);
    info.m_transferSyntaxUID = NDcm::uidTSExplicitLittleEndian;
    NDcm::CStrm strm(NDcm::CStrm::modeWrite);
    return strm.Open(CString::FromUtf8(path)) && strm.WritePart10Header(info, CString()) && strm.WriteSet(set);
}

// Reads a Part 10 file whole, by our reader.
inline std::unique_ptr<NDcm::CSet> ReadPart10(const std::string& path) {
    auto set = std::make_unique<NDcm::CSet>();
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    if (!strm.Open(CString::FromUtf8(path)) || !strm.ReadPart10Header(&info, nullptr) ||
        !strm.ReadSet(set.get(), 0xFFFFFFFF))
        return nullptr;
    return set;
}

} // namespace NTest
