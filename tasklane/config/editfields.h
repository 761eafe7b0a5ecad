// NEditFields: what the definition dialogs share: their message box types,
// the port edit read as typed, the source list box and deep copies of
// source lists.
#pragma once

#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

class CDataExchange;
class CListBox;
class CSource;
class CWnd;

namespace NEditFields {

constexpr int kHelpButton = 57670;
// An OK button with the exclamation icon.
constexpr unsigned int kExclamationBox = 48;

// Loading shows the number; saving reads the digits typed, 0 when there
// are none or too many to be a number.
void ExchangeNumber(CDataExchange* dx, int id, DWORD& number);
// One line per source, in order: the display text, or the stored form.
void FillSources(CListBox& list, const RGQ<CSource>& sources, bool display);
void CopySources(const RGQ<CSource>& from, RGQ<CSource>* to);
// The selected line of the list box; -1 after "No selection available"
// under the caption when none is.
int SelectedLine(const CListBox& list, const wchar_t* caption, CWnd* owner);
// Lets the user edit a copy of source at index (a new default source at
// index -1, appended on OK); true when confirmed.
bool EditSource(CWnd* parent, RGQ<CSource>* sources, int index, int listKind);

} // namespace NEditFields
