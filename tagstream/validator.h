// NDcmValidator: checks of a data set against the dictionary and against
// the IOD of its SOP class, the character sets a data set needs, and
// questions answered from the toolkit's information-object model
// ("dcmiod.xml"): which attributes of a SOP class's IOD belong to the
// patient, study, series or instance level, and which tags the composite
// IODs place at given levels. Every function that uses the model loads it
// on first use and throws CGResourceNotFoundException while it cannot be
// loaded.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "tagstream/tag.h"

namespace NDcm {
class CCharsetInfo;
class CSet;
} // namespace NDcm

namespace NDcmValidator {

// Single bits, combined in a CBitMaskT<ELevel>; the instance level holds
// every information entity other than patient, study and series.
enum ELevel { levelPatient = 1, levelStudy = 2, levelSeries = 4, levelInstance = 8 };
// What a data set is checked for.
enum ECheck { checkElements = 0x02, checkIOD = 0x10 };

// Runs the checks of the mask on the set and logs what it finds; true when
// every check run passed. The element check compares the VR of each
// top-level element with the dictionary's; the IOD check wants the
// attributes that the IOD of the set's SOP Class UID requires.
bool CheckIOD(const NDcm::CSet& set, CBitMaskT<ECheck> checks);

// Fills info with the character sets that the texts of the set and its
// items need, each starting from the one its data set declares. False,
// info empty and a warning logged, when a text cannot be written in any.
bool ValidateCharsetInfo(NDcm::CCharsetInfo* info, const NDcm::CSet& set);
// Whether every text of the set and its items can be written in the
// character sets its own data set declares, as a writer would write it;
// otherwise false with the tag of the first that cannot in tag.
bool CanWriteTexts(const NDcm::CSet& set, NDcm::CTag* tag);
// Fills info with wanted while every text of the set and its items can be
// written in it, else with ISO_IR 192, which writes every character: the
// set of an object written as the data it copies were, or in UTF-8, never
// in a mixture of ISO 2022 sets that readers may not decode. False, info
// empty, only when ISO_IR 192 cannot be had (which that logs).
bool FitCharsetInfo(NDcm::CCharsetInfo* info, const NDcm::CSet& set, const NDcm::CCharsetInfo& wanted);

// Appends, ascending, the tags of the SOP class's IOD whose level lies in
// mask; nothing for an unknown SOP class.
void GetTagList(RG<NDcm::CTag>* out, CGUID sopClass, CBitMaskT<ELevel> mask);
// Whether the IOD holds the tag at exactly that level. Asked of an early
// tag (CIodModel::IsEarlyTag) it is answered without building the whole
// model where the table of the XML file is there.
bool HasTag(CGUID sopClass, NDcm::CTag tag, ELevel level);
// The tags the composite IODs place at the levels of mask, added to out
// sorted and without duplicates. With the instance level: appended behind
// out, every tag of the dictionary that the other levels do not claim.
void GetCompositeTagList(RG<NDcm::CTag>* out, CBitMaskT<ELevel> mask);
// The composite tags of the patient and study levels, computed once.
const RG<NDcm::CTag>& GetTagListPatientStudy();

// Forgets the model and what was computed from it, so that the next call
// loads "dcmiod.xml" again. For tools and tests: lists handed out before
// become invalid.
void ResetIodModel();

} // namespace NDcmValidator
