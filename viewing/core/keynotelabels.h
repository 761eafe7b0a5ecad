// NKeyNoteLabels: the process-wide list of the titles a key-image note may
// carry, read once from the translations of the concept-name code that the
// DICOM translation file offers, with a single default when it offers none.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"

class CDCodedItem;
class CDKeyNote;
class CUIComboBoxEx;

namespace NKeyNoteLabels {

// The list, built at the first call from any thread; never changed after.
const RGQ<CDCodedItem>& Get();
// One entry per label in list order: the translation's display text, the
// label itself (still the list's) as item data.
void FillComboBox(CUIComboBoxEx* combo);
// The first label with the note's code value, scheme and version (the
// meaning is not compared); -1 when none matches or the note has no label.
int Find(const CDKeyNote& note);

// The labels of translated values ("7010\scheme\version\code\meaning"),
// appended: values of another group are skipped, malformed ones logged
// (32209, 32210); none at all gives the default label, logged (32211).
void Build(const RG<CString>& values, RGQ<CDCodedItem>* labels);
// The translation's value that names a label.
CString ToDicomValue(const CDCodedItem& label);

} // namespace NKeyNoteLabels
