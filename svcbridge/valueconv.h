// NSProtocolUtils::SetValue and GetValue: the service layer's values in
// OLE variants and back. Nearly every value travels as text; enumerations
// as the names of their enumerators, dates as "YYYY/MM/DD hh:mm:ss" in
// local time, lists joined by ";". GetValue never changes the variant, and
// a text it cannot read leaves an enumeration target as it was. The
// object model's compression types go by their display texts, and are
// always assigned (an unknown text is Unspecified).
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "modelcore/compressorfactory.h"
#include "platform/comvariant.h"
#include "platform/cstring.h"
#include "platform/oledatetime.h"
#include "svcbridge/serviceenums.h"

#include <cstdint>

class CSharedBuf;
class CSError;

namespace NSProtocolUtils {

void SetValue(CComVariant* variant, CString value);
// A literal would otherwise become a boolean: texts go as CString.
void SetValue(CComVariant* variant, const wchar_t* value) = delete;
void SetValue(CComVariant* variant, const char* value) = delete;
void SetValue(CComVariant* variant, CGUID value);
void SetValue(CComVariant* variant, int value);
void SetValue(CComVariant* variant, unsigned int value);
void SetValue(CComVariant* variant, bool value);
// Seconds since 1 January 1970 as the local date and time.
void SetValue(CComVariant* variant, std::int64_t time);
void SetValue(CComVariant* variant, const COleDateTime& value);
void SetValue(CComVariant* variant, const RG<CString>& values);
void SetValue(CComVariant* variant, const RG<CGUID>& values);
void SetValue(CComVariant* variant, PS_JobPriority value);
void SetValue(CComVariant* variant, PS_JobState value);
void SetValue(CComVariant* variant, PS_DestinationState value);
void SetValue(CComVariant* variant, PS_ColorType value);
void SetValue(CComVariant* variant, CNSvc_TransmTblType value);
void SetValue(CComVariant* variant, CNSvc_JobPriority value);
void SetValue(CComVariant* variant, CNSvc_CommProtocol value);
void SetValue(CComVariant* variant, CNSvc_ActiveJobStatus value);
void SetValue(CComVariant* variant, CNSvc_JobStatus value);
void SetValue(CComVariant* variant, ECompressionType value);
// Values without a text form: the empty text.
void SetValue(CComVariant* variant, ref_ptr<CSharedBuf> value);
void SetValue(CComVariant* variant, const CSError& value);
void SetValue(CComVariant* variant, const CNSvc_TransmError& value);
void SetValue(CComVariant* variant, const CNSvc_TblOperation& value);

void GetValue(const CComVariant& variant, CString* value);
void GetValue(const CComVariant& variant, CGUID* value);
void GetValue(const CComVariant& variant, int* value);
void GetValue(const CComVariant& variant, unsigned int* value);
void GetValue(const CComVariant& variant, bool* value);
// A text that is no date leaves the time as it was.
void GetValue(const CComVariant& variant, std::int64_t* time);
// A text that is no date gives an invalid date.
void GetValue(const CComVariant& variant, COleDateTime* value);
void GetValue(const CComVariant& variant, RG<CString>* values);
void GetValue(const CComVariant& variant, RG<CGUID>* values);
void GetValue(const CComVariant& variant, PS_JobPriority* value);
void GetValue(const CComVariant& variant, PS_JobState* value);
void GetValue(const CComVariant& variant, PS_DestinationState* value);
void GetValue(const CComVariant& variant, PS_ColorType* value);
void GetValue(const CComVariant& variant, CNSvc_TransmTblType* value);
void GetValue(const CComVariant& variant, CNSvc_JobPriority* value);
void GetValue(const CComVariant& variant, CNSvc_CommProtocol* value);
void GetValue(const CComVariant& variant, CNSvc_ActiveJobStatus* value);
void GetValue(const CComVariant& variant, CNSvc_JobStatus* value);
void GetValue(const CComVariant& variant, ECompressionType* value);
// Left as they are.
void GetValue(const CComVariant& variant, ref_ptr<CSharedBuf>* value);
void GetValue(const CComVariant& variant, CNSvc_TransmError* value);
void GetValue(const CComVariant& variant, CNSvc_TblOperation* value);
// An error without code and texts.
void GetValue(const CComVariant& variant, CSError* value);

} // namespace NSProtocolUtils
