/*
 * Converts one hanging protocol between its stored text, its parsed layout and the VBScript
 * function that decides whether it suits a data selection. The layout object holds the name, so
 * the function name and the default script body need m_layout to be set first. Edits set bits in
 * m_changes; SaveToRegistry and RestoreFromRegistry choose their work by those bits and clear them
 * at the end. The registry key is owned here until ReleaseKey hands it on. Check tests that a
 * protocol reads back from its text and that its name is distinct within a list.
 */
#include "layoutrules/hangingprotocol.h"

#include "basecraft/eventlog.h"
#include "layoutrules/hputils.h"
#include "widgetry/msgstr.h"

namespace {

const wchar_t kNL[] = L"\r\n";

// Gives one entry more than there are line breaks, so empty text becomes one empty line and a
// closing break leaves an empty last entry: "a\r\nb\r\n" becomes "a", "b" and "".
RG<CString> SplitLines(const CString& text) {
    RG<CString> lines;
    int start = 0;
    for (;;) {
        const int end = text.Find(kNL, start);
        if (end < 0) {
            lines.Add(text.Mid(start));
            return lines;
        }
        lines.Add(text.Mid(start, end - start));
        start = end + 2;
    }
}

// Puts the break between entries and not after the last, which makes it the exact reverse of
// SplitLines. An empty list gives empty text.
CString JoinLines(const RG<CString>& lines) {
    CString text;
    for (int i = 0; i < lines.GetSize(); ++i) {
        if (i) text += kNL;
        text += lines[i];
    }
    return text;
}

} // namespace

CVHangingProtocol::CVHangingProtocol(const CCtlMonitorConfig& config, bool isDefault, bool enabled)
    : m_enabled(enabled), m_default(isDefault) {
    // m_default must be set before this call, because Reset picks the script body by it.
    Reset(config);
}

CVHangingProtocol::CVHangingProtocol(CGKeyEnum* key, const CCtlMonitorConfig& config, bool isDefault, bool enabled)
    : m_layout(new CVLayout(CString(), config)), m_enabled(enabled), m_default(isDefault), m_key(key) {
    m_selection = GetDefaultSelectionCriteria();
    // m_changes starts as changeAll, so this first restore reads every value. If one is
    // unreadable, m_restored becomes false and IsValid rejects the protocol even when its layout
    // parses.
    m_restored = RestoreFromRegistry(config);
}

CVHangingProtocol::CVHangingProtocol(const CString& definition, const CString& selection,
                                     const CCtlMonitorConfig& config, bool isDefault, bool enabled)
    : m_layout(new CVLayout(definition, config)), m_enabled(enabled), m_default(isDefault) {
    m_selection = selection.IsEmpty() ? GetDefaultSelectionCriteria() : selection;
}

CVHangingProtocol::CVHangingProtocol(ref_ptr<CVLayout> layout, bool isDefault, bool enabled)
    : m_layout(std::move(layout)), m_enabled(enabled), m_default(isDefault) {
    m_selection = GetDefaultSelectionCriteria();
}

CVHangingProtocol::~CVHangingProtocol() = default;

std::unique_ptr<CVHangingProtocol> CVHangingProtocol::Clone() const {
    // The copy gets a layout of its own by parsing the single-line text again, so later edits to
    // one do not reach the other.
    auto copy = std::make_unique<CVHangingProtocol>(m_layout->GetStrDef(CString(), true), m_selection,
                                                    GetMonitorConfig(), m_default, m_enabled);
    copy->m_priority = m_priority;
    return copy;
}

CString CVHangingProtocol::GetName(bool asIdentifier) const {
    const CString name = m_layout->GetName();
    return asIdentifier ? NHPUtils::MakeIdentifier(name, L'_') : name;
}

bool CVHangingProtocol::IsValid() const { return m_restored && m_layout->IsValid(); }

CString CVHangingProtocol::GetLayoutDefinition(const CString& indent, bool singleLine) const {
    return m_layout->GetStrDef(indent, singleLine);
}

bool CVHangingProtocol::GetKeyName(CString* name, bool leafOnly) const {
    if (!m_key) return false;
    const CString full = m_key->GetKey().GetName(leafOnly);
    *name = full.Mid(full.ReverseFind(L'\\') + 1);
    return true;
}

CString CVHangingProtocol::GetFunctionSCBegin() const {
    return CString(L"' With help of this VB-script function you can define the selection criteria for this hanging "
                   L"protocol.\r\n"
                   L"' The selection criteria should specify whether or not this hanging protocol is a valid one.\r\n"
                   L"Function ") +
           FunctionName() + L"(data_selection)";
}

CString CVHangingProtocol::GetFunctionSCEnd() const { return L"End Function\r\n"; }

CString CVHangingProtocol::GetScriptText() const {
    // The break after the body keeps End Function on its own line even when the body does not end
    // with one.
    return GetFunctionSCBegin() + kNL + m_selection + kNL + GetFunctionSCEnd();
}

// A VBScript function returns what is assigned to its own name, so the name stands inside the body
// and ModifyName has to replace it there. Both kinds of text return true at once: in the automated
// one Exit Function comes before the loop, so criteria written in the loop take effect only when
// that statement is removed.
CString CVHangingProtocol::GetDefaultSelectionCriteria() const {
    const CString f = FunctionName();
    if (m_default) return L"\t" + f + L" = true\r\n\r\n\tExit Function\r\n\r\n";
    return L"\t" + f +
           L" = true\t\t' IMPORTANT: Do not remove this line!\r\n"
           L"\r\n"
           L"\t' TODO: Remove the following statement if you want to specify your selection criteria!\r\n"
           L"\tExit Function\r\n"
           L"\r\n"
           L"\t' Walk through the data selection:\r\n"
           L"\tFor study = LBound(data_selection, 1) To UBound(data_selection, 1)\r\n"
           L"\r\n"
           L"\t\tFor series = LBound(data_selection, 2) To UBound(data_selection, 2)\r\n"
           L"\r\n"
           L"\t\t\tFor tag = LBound(data_selection, 3) To UBound(data_selection, 3)\r\n"
           L"\r\n"
           L"\t\t\t\t' Retrieve tag information:\r\n"
           L"\t\t\t\ttag_descr = data_selection(study, series, tag, 0)\r\n"
           L"\t\t\t\ttag_value = data_selection(study, series, tag, 1)\r\n"
           L"\t\t\t\ttag_count = data_selection(study, series, tag, 2)\r\n"
           L"\r\n"
           L"\t\t\t\t' Stop search as soon as possible:\r\n"
           L"\t\t\t\tIf tag_descr = \"\" Then\r\n"
           L"\t\t\t\t\t' Ready with this series, check next series\r\n"
           L"\t\t\t\t\tExit For\r\n"
           L"\t\t\t\tEnd If\r\n"
           L"\r\n"
           L"\t\t\t\t' TODO: specify your selection criteria.\r\n"
           L"\r\n"
           L"\t\t\t\t' Example:\r\n"
           L"\t\t\t\t' Check if Modality tag equals MR\r\n"
           L"'\t\t\t\tIf tag_descr = \"Modality\" Then\r\n"
           L"'\t\t\t\t\tIf tag_value <> \"MR\" Then\r\n"
           L"'\t\t\t\t\t\t" +
           f +
           L" = false\r\n"
           L"'\t\t\t\t\t\tExit Function\r\n"
           L"'\t\t\t\t\tEnd If\r\n"
           L"'\t\t\t\tEnd If\r\n"
           L"\t\t\tNext\r\n"
           L"\t\tNext\r\n"
           L"\tNext\r\n"
           L"\r\n";
}

// Keeps the key and the priority. The layout is replaced before the script text is built, as the
// text takes its function name from it. The definition mark also covers the enabled flag, which
// SaveToRegistry writes whenever any bit is set.
void CVHangingProtocol::Reset(const CCtlMonitorConfig& config) {
    m_layout = ref_ptr<CVLayout>(new CVLayout(CString(), config));
    m_enabled = true;
    m_selection = GetDefaultSelectionCriteria();
    m_changes |= changeDefinition;
}

void CVHangingProtocol::ModifyName(const CString& name) {
    const CString old = m_layout->GetName();
    if (name == old) return;
    const CString oldId = NHPUtils::MakeIdentifier(old, L'_');
    const CString newId = NHPUtils::MakeIdentifier(name, L'_');
    // Different names can share an identifier; the script then already uses the right function
    // name.
    if (oldId != newId)
        m_selection.Replace(L"CheckSelectionCriteria_" + oldId, L"CheckSelectionCriteria_" + newId);
    m_layout->SetName(name);
    // Both bits are needed: SaveToRegistry updates the key's optional text only when it finds the
    // two together, and writes the script only for changeDefinition.
    m_changes |= changeName | changeDefinition;
}

void CVHangingProtocol::ModifyStatus(bool enabled) {
    m_enabled = enabled;
    m_changes |= changeStatus;
}

// The new layout replaces the old one even when the text is invalid; the result just reports it.
bool CVHangingProtocol::ModifyLayoutDefinition(const CString& definition) {
    m_layout = ref_ptr<CVLayout>(new CVLayout(definition, GetMonitorConfig()));
    m_changes |= changeDefinition;
    return m_layout->IsValid();
}

void CVHangingProtocol::ModifySelectionCriteria(const CString& selection) {
    if (selection == m_selection) return;
    m_selection = selection.IsEmpty() ? GetDefaultSelectionCriteria() : selection;
    m_changes |= changeDefinition;
}

void CVHangingProtocol::SetPriority(int priority) {
    m_priority = priority;
    m_changes |= changePriority;
}

void CVHangingProtocol::IncreasePriority(int by) {
    m_priority += by;
    m_changes |= changePriority;
}

bool CVHangingProtocol::SaveToRegistry(CGKeyEnum* key) {
    // Calling reset with the pointer already held would delete the key and leave m_key dangling.
    // Any other key is owned from here on, even if a write below fails.
    if (key != m_key.get()) m_key.reset(key);
    if (!m_key) return false;
    if (m_changes == 0) return true;
    bool ok = true;
    if ((m_changes & changeDefinition) && (m_changes & changeName)) ok = m_key->UpdateOptionalText(GetName(true));
    // Each call stands before "&& ok" so that one failed write does not keep the next from being
    // tried. The enabled flag, index and layout text are written for any change.
    ok = m_key->Enable(m_enabled) && ok;
    ok = m_key->SetIndex(m_priority) && ok;
    ok = m_key->GetKey().SetTagCString(L"LayoutDefinition", m_layout->GetStrDef(CString(), true), true) && ok;
    if (m_changes & changeDefinition)
        ok = m_key->GetKey().SetTagRGCString(L"SelectionCriteria", SplitLines(m_selection), false, L" ") && ok;
    m_changes = 0;
    return ok;
}

// With no change marks the object is taken to match the store and nothing is read; MarkChanged can
// force a new read. One unreadable value makes the result false, but the others are still read.
bool CVHangingProtocol::RestoreFromRegistry(const CCtlMonitorConfig& config) {
    if (!m_key) return false;
    if (m_changes == 0) return true;
    bool ok = true;
    // The flag and the priority go through locals, so a failed read leaves the members as they
    // were.
    bool enabled = true;
    if (m_key->IsEnabled(&enabled))
        m_enabled = enabled;
    else
        ok = false;
    int index = -1;
    if (m_key->GetIndex(&index))
        m_priority = index;
    else
        ok = false;
    if (m_changes & changeDefinition) {
        CString definition;
        if (!m_key->GetKey().GetTagCString(&definition, L"LayoutDefinition", true)) {
            definition.Empty();
            ok = false;
        }
        // Must come before the script text, whose default form takes its function name from this
        // layout.
        m_layout = ref_ptr<CVLayout>(new CVLayout(definition, config));
        RG<CString> lines;
        if (m_key->GetKey().GetTagRGCString(&lines, L"SelectionCriteria", false, L" "))
            m_selection = JoinLines(lines);
        else {
            m_selection = GetDefaultSelectionCriteria();
            ok = false;
        }
    }
    m_changes = 0;
    return ok;
}

// GetKeyName returns false after this until SaveToRegistry is given a key. SaveHPChanges uses it
// to pass a sub-key from the old object to its edited replacement.
CGKeyEnum* CVHangingProtocol::ReleaseKey() { return m_key.release(); }

template <class List>
bool CVHangingProtocol::CheckIn(const List& list, int index, CString* error, int logId, int nameLogId) const {
    if (IsValid()) {
        // A double quote cannot be written into the layout text so that it
        // reads back (names, orientations and plug-in names are quoted):
        // such a protocol would be lost at its next restore.
        const CString text = m_layout->GetStrDef(CString(), true);
        bool readable = m_layout->GetName().Find(L'"') < 0;
        // Text without a quote skips the second parse. Otherwise it is parsed and written out
        // again, and only an identical result counts as readable.
        if (readable && text.Find(L'"') >= 0) {
            ref_ptr<CVLayout> again(new CVLayout(text, GetMonitorConfig()));
            readable = again->IsValid() && again->GetStrDef(CString(), true) == text;
        }
        if (readable) {
            if (!CheckNameIn(list, GetName(), index, error, nameLogId)) return false;
            return m_layout->Check(error);
        }
    }
    if (!error) return false;
    NGEventLog::LogIf(NGEventLog::Error, logId, NGEventLog::CMessage(L"Incorrect layout definition."));
    *error = CUIMsgStr(19465, 0);
    return false;
}

bool CVHangingProtocol::Check(const RG<CVHangingProtocol*>& list, int index, CString* error) const {
    return CheckIn(list, index, error, 10701, 10703);
}

bool CVHangingProtocol::Check(const RGQ<CVHangingProtocol>& list, int index, CString* error) const {
    return CheckIn(list, index, error, 10702, 10704);
}

// Two protocols clash when their names are equal or when just their identifiers are, because the
// identifier names both the script function and the registry sub-key. The entry at index is
// skipped; -1 skips none. The first clash ends the search and is logged even when error is null.
template <class List>
bool CVHangingProtocol::CheckNameIn(const List& list, const CString& name, int index, CString* error, int logId) {
    const CString id = NHPUtils::MakeIdentifier(name, L'_');
    for (int i = 0; i < list.GetSize(); ++i) {
        const CVHangingProtocol* other = list[i];
        const CString otherName = other->GetName();
        if (i == index || (otherName != name && other->GetName(true) != id)) continue;
        NGEventLog::LogIf(NGEventLog::Error, logId, NGEventLog::CMessage(L"Hanging protocol name is already in use"));
        if (error) {
            // When only the identifiers clash, the message needs both names to show which two
            // collide.
            if (otherName != name)
                *error = CUIMsgStr(19461, 2) << name << otherName;
            else
                *error = CUIMsgStr(19462, 1) << name;
        }
        return false;
    }
    return true;
}

bool CVHangingProtocol::CheckName(const RG<CVHangingProtocol*>& list, const CString& name, int index,
                                  CString* error) {
    return CheckNameIn(list, name, index, error, 10703);
}

bool CVHangingProtocol::CheckName(const RGQ<CVHangingProtocol>& list, const CString& name, int index,
                                  CString* error) {
    return CheckNameIn(list, name, index, error, 10704);
}
