// NHPScriptCheck: the checks behind the script fine-tuning dialog. A layout
// definition must parse and keep its layout's name; a selection-function
// body must run in the script host (its time-out and heap bound) against a
// small fixed test selection and assign its result only to the protocol's
// own function. Also what the editor does with texts that came back from
// the fine-tuning dialog or from a wizard.
#pragma once

#include "platform/cstring.h"

class CCtlMonitorConfig;
class CVHangingProtocol;

namespace NHPScriptCheck {

// False with the reason: an empty text, the scanner's and parser's errors,
// or a layout name other than initialName.
bool CheckLayoutDefinition(const CString& definition, const CCtlMonitorConfig& config, const CString& initialName,
                           CString* error);

// False with the reason: an empty body, the script host's own error text
// (syntax, a run-time error, the time-out), a definition that does not
// parse, or an assignment to another protocol's selection function. The
// time-out is in milliseconds; 0 takes the host's default.
bool CheckSelectionCriteria(const CString& definition, const CString& body, const CCtlMonitorConfig& config,
                            CString* error, unsigned long timeout = 0);

// The script the body is tested in: the body as the handler of the host's
// default item, given the test selection and an array for its answers.
CString TestScript(const CString& body);

// Whether every mention of "CheckSelectionCriteria_" in the body is the
// expected name, not followed by an ASCII letter.
bool NamesOnlyItsOwnFunction(const CString& body, const CString& expected);

// The fine-tuning dialog's texts given to the protocol where they differ
// (case-sensitive) from those it was opened with; true when one did.
bool ApplyFineTuning(CVHangingProtocol* protocol, const CString& openedDefinition, const CString& openedBody,
                     const CString& definition, const CString& body);

// A wizard's texts given to the protocol: the definition always, the
// criteria only for an automated protocol. A definition that does not
// parse changes nothing and gives the reasons (the protocol's layout
// would otherwise be lost for the configuration's default one).
bool ApplyWizardTexts(CVHangingProtocol* protocol, const CString& definition, const CString& criteria,
                      CString* error);

} // namespace NHPScriptCheck
