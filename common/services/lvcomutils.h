// NLVComUtils: what every automation method shares: reading tag and value
// arrays from script callers, returning arrays, naming worklists by their
// description, refusing calls while a modal dialog is up or an event is
// being fired, and wording the errors the same way throughout.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "common/services/lvcomsafearray.h"
#include "platform/cstring.h"

#include <memory>

class CException;
class CUIDeskTop;
class ILVComCommandHandler;
class IRisList;
namespace NDcm {
class CSet;
}

namespace NLVComUtils {

// "Could not get Info for a COM client: " + text when info is true, else
// "Could not query for a COM client: " + text.
CString CreateError(CString text, bool info);
// CreateError("Exception " + text + the exception's message); deletes e.
CString CreateExceptionError(CString text, CException* e, bool info);

// Combines the answers of handlers that each give E_NOINTERFACE for a call
// that is not theirs: the first failure wins, else the last other success.
long ReturnHResult(const RG<long>& results);
long ReturnHResult(long a, long b);

// An automation event is being fired and the program is not a server.
bool IsNonServerEventActive();

// RPC_E_SERVERCALL_RETRYLATER, with the handler told why, when a modal
// dialog of this process is on screen over the desktop's window: the call
// fails and may be tried once the user has closed it. S_OK otherwise.
long HasModalDialog(CString method, CUIDeskTop* desktop, ILVComCommandHandler* handler);

// An owned copy of the array the argument holds in any accepted form
// (array, reference, single value, JScript array object); null when the
// argument is none of them. A null dispatch object throws
// _com_error(E_POINTER).
std::unique_ptr<COleSafeArray> PNewSafeArray(const VARIANT& value);

// Tag-format strings ("@ggggeeee@") of a tag array.
bool ReadFormatArray(RG<CString>* formats, COleSafeArray* tags, CString* error);
// Fills the query from parallel tag and value arrays; errors go to the
// handler. On false the query may hold part of the values.
bool ReadOleArrays(NDcm::CSet* query, const VARIANT& tags, const VARIANT& values, ILVComCommandHandler* handler);
// One-dimensional arrays from 0; out is untouched on failure.
bool CreateOutputArray(VARIANT* out, const RG<CString>& texts, CString* error);
bool CreateOutputArrays(VARIANT* tags, VARIANT* values, const NDcm::CSet& set, CString* error);

// The RIS lists whose descriptions the backslash-separated names give.
bool GetRisLists(RGR<IRisList>* lists, CString names, ILVComCommandHandler* handler);
ref_ptr<IRisList> GetRisList(CString name, ILVComCommandHandler* handler);

} // namespace NLVComUtils
