// The dispatch map of the thumbnail index control: each member converts its
// arguments and calls the control or its root area.
#include "platform/ui/olecontrol.h"
#include "thumbsheet/areas/pictorial.h"
#include "thumbsheet/control/ids.h"
#include "thumbsheet/control/thumbctrl.h"
#include "thumbsheet/localisation.h"
#include "thumbsheet/variantbytes.h"

#include <iterator>
#include <string>

namespace {

// The cast is unchecked. It holds because CThumbSheetCtrl::GetDispatchMap is what hands this map
// out, so kEntries must not be attached to another control class.
CThumbSheetCtrl& Ctrl(COleControl* c) { return *static_cast<CThumbSheetCtrl*>(c); }
// Dereferences the root without a test, so a member may run only while the control has one; the
// destructor clears m_pRoot before it deletes the root.
CPIPictorial& Root(COleControl* c) { return *Ctrl(c).GetRoot(); }
// Takes the length from the BSTR itself, so a null character inside the text does not cut it
// short, and turns a null BSTR, which COM treats as an empty string, into an empty CString. The
// variant's vt is not looked at: the argument must already have the VT_BSTR that the entry's
// parameter list names.
CString Text(const VARIANT& v) { return v.bstrVal ? CString(v.bstrVal, static_cast<int>(SysStringLen(v.bstrVal))) : CString(); }
// Accepts any nonzero value as true, so a caller that passes 1 instead of VARIANT_TRUE (-1) is
// understood. Like Text, it relies on the argument already having its declared type.
bool Bool(const VARIANT& v) { return v.boolVal != VARIANT_FALSE; }

// Writes the edges as decimal numbers in the order left, top, right, bottom, with commas and no
// spaces: {0, 10, 120, 90} becomes "0,10,120,90". GetAreaRect returns this text, or an empty one
// when the root reports failure, so a caller can tell a failed lookup from an all-zero rectangle,
// which reads "0,0,0,0".
CString RectText(const RECT& r) {
    return CString(std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
                   std::to_wstring(r.bottom));
}

// A method: its name (also its DISPID's), result type, what it does with
// the control c, the arguments a and the result r, and its parameter types.
#define LV_METHOD(name, result, body, ...)                                                                             \
    {L## #name,                                                                                                        \
     kDisp##name,                                                                                                      \
     result,                                                                                                           \
     {__VA_ARGS__},                                                                                                    \
     [](COleControl* c, VARIANT* a, VARIANT* r) -> HRESULT {                                                           \
         (void)c, (void)a, (void)r;                                                                                    \
         body;                                                                                                         \
         return S_OK;                                                                                                  \
     },                                                                                                                \
     nullptr,                                                                                                          \
     false}

// Entries stand in the order of EThumbSheetDispid, whose member values count up from 1; keep both
// in step when adding a member. A body reads a[0], a[1] and so on without checking a count, so its
// indices must match the parameter types listed after it. Bodies return S_OK even when the control
// or the root refuses: the refusal travels in the VT_BOOL result. ClearAll goes straight to the
// root, while RemoveAll goes through the control, which first lets go of its area pointers and the
// mouse.
const AFX_DISPMAP_ENTRY kEntries[] = {
    {L"AllowDrop", kDispAllowDrop, VT_BOOL, {},
     [](COleControl* c, VARIANT*, VARIANT* r) -> HRESULT {
         // AllowDrop is the one property in the map: it has a setter and its last field is true,
         // where LV_METHOD fills in nullptr and false.
         NUi::ResultBool(r, Ctrl(c).GetAllowDrop() != FALSE);
         return S_OK;
     },
     [](COleControl* c, VARIANT* v) -> HRESULT {
         // The host's answer to the CheckDrop event arrives here: FireCheckDrop resets the flag,
         // fires, and reads it as soon as the event returns, so a value set at another time does
         // not decide a drop.
         Ctrl(c).SetAllowDrop(Bool(*v) ? TRUE : FALSE);
         return S_OK;
     },
     true},
    LV_METHOD(ClearAll, VT_EMPTY, Root(c).ClearAll()),
    LV_METHOD(ClearStudy, VT_BOOL, NUi::ResultBool(r, Root(c).ClearStudy(Text(a[0]))), VT_BSTR),
    LV_METHOD(ClearSeries, VT_BOOL, NUi::ResultBool(r, Root(c).ClearSeries(Text(a[0]))), VT_BSTR),
    LV_METHOD(AddStudy, VT_BOOL, NUi::ResultBool(r, Root(c).AddStudy(Text(a[0]), Text(a[1]))), VT_BSTR, VT_BSTR),
    LV_METHOD(AddSeries, VT_BOOL, NUi::ResultBool(r, Root(c).AddSeries(Text(a[0]), Text(a[1]), Text(a[2]))), VT_BSTR,
              VT_BSTR, VT_BSTR),
    LV_METHOD(AddImages, VT_BOOL,
              NUi::ResultBool(r, Root(c).AddImages(Text(a[0]), Text(a[1]), a[2].lVal, Text(a[3]), Text(a[4]))),
              VT_BSTR, VT_BSTR, VT_I4, VT_BSTR, VT_BSTR),
    LV_METHOD(SelectImages, VT_BOOL, NUi::ResultBool(r, Root(c).SelectImages(Text(a[0]), Bool(a[1]))), VT_BSTR,
              VT_BOOL),
    LV_METHOD(GetSelectedImages, VT_BSTR, NUi::ResultText(r, Root(c).GetSelectedImages())),
    LV_METHOD(HighlightFrames, VT_BOOL, NUi::ResultBool(r, Root(c).HighlightFrames(Text(a[0]), Bool(a[1]))), VT_BSTR,
              VT_BOOL),
    LV_METHOD(GetHighlightedFrames, VT_BSTR, NUi::ResultText(r, Root(c).GetHighlightedFrames())),
    // Anything but a one-dimensional array of bytes is refused before the
    // root sees it; the root refuses bytes that are no picture.
    LV_METHOD(SetThumbnail, VT_BOOL, auto bytes = NPIVariant::ByteArray(a[2]);
              NUi::ResultBool(r, bytes && Root(c).SetThumbnail(Text(a[0]), a[1].lVal, std::move(bytes), a[3].lVal)),
              VT_BSTR, VT_I4, VT_VARIANT, VT_I4),
    LV_METHOD(SetStudyCollapsed, VT_BOOL, NUi::ResultBool(r, Root(c).SetStudyCollapsed(Text(a[0]), Bool(a[1]))),
              VT_BSTR, VT_BOOL),
    LV_METHOD(SetSeriesCollapsed, VT_BOOL, NUi::ResultBool(r, Root(c).SetSeriesCollapsed(Text(a[0]), Bool(a[1]))),
              VT_BSTR, VT_BOOL),
    LV_METHOD(SetSeriesDisplayMode, VT_BOOL,
              NUi::ResultBool(r, Root(c).SetSeriesDisplayMode(Text(a[0]), a[1].lVal)), VT_BSTR, VT_I4),
    LV_METHOD(SetMultiFrameDisplayMode, VT_BOOL,
              NUi::ResultBool(r, Root(c).SetMultiFrameDisplayMode(Text(a[0]), a[1].lVal)), VT_BSTR, VT_I4),
    LV_METHOD(SetOption, VT_BOOL, NUi::ResultBool(r, Ctrl(c).SetOption(a[0].lVal, a[1].lVal)), VT_I4, VT_I4),
    LV_METHOD(GetOption, VT_I4, NUi::ResultLong(r, Ctrl(c).GetOptions().GetOption(a[0].lVal)), VT_I4),
    LV_METHOD(Update, VT_EMPTY, Ctrl(c).Update()),
    LV_METHOD(SetOptionStr, VT_BOOL, NUi::ResultBool(r, Ctrl(c).SetOptionStr(a[0].lVal, Text(a[1]))), VT_I4,
              VT_BSTR),
    LV_METHOD(GetOptionStr, VT_BSTR, NUi::ResultText(r, Ctrl(c).GetOptions().GetOptionStr(a[0].lVal)), VT_I4),
    LV_METHOD(SetStudyDescription, VT_BOOL, NUi::ResultBool(r, Root(c).SetStudyDescription(Text(a[0]), Text(a[1]))),
              VT_BSTR, VT_BSTR),
    LV_METHOD(SetSeriesDescription, VT_BOOL,
              NUi::ResultBool(r, Root(c).SetSeriesDescription(Text(a[0]), Text(a[1]))), VT_BSTR, VT_BSTR),
    LV_METHOD(GetStudiesInPictorial, VT_BSTR, NUi::ResultText(r, Root(c).GetStudiesInPictorial())),
    LV_METHOD(GetSeriesInStudy, VT_BSTR, NUi::ResultText(r, Root(c).GetSeriesInStudy(Text(a[0]))), VT_BSTR),
    LV_METHOD(GetImagesInSeries, VT_BSTR, NUi::ResultText(r, Root(c).GetImagesInSeries(Text(a[0]))), VT_BSTR),
    LV_METHOD(GetImageFrameCount, VT_I4, NUi::ResultLong(r, Root(c).GetImageFrameCount(Text(a[0]))), VT_BSTR),
    LV_METHOD(GetAreaRect, VT_BSTR, RECT rect{};
              NUi::ResultText(r, Root(c).GetAreaRect(Text(a[0]), a[1].lVal, &rect) ? RectText(rect) : CString()),
              VT_BSTR, VT_I4),
    LV_METHOD(RemoveAll, VT_EMPTY, Ctrl(c).RemoveAll()),
    LV_METHOD(RemoveStudy, VT_BOOL, NUi::ResultBool(r, Root(c).RemoveStudy(Text(a[0]))), VT_BSTR),
    LV_METHOD(RemoveSeries, VT_BOOL, NUi::ResultBool(r, Root(c).RemoveSeries(Text(a[0]))), VT_BSTR),
    LV_METHOD(GetSeriesDisplayMode, VT_I4, NUi::ResultLong(r, Root(c).GetSeriesDisplayMode(Text(a[0]))), VT_BSTR),
    LV_METHOD(GetMultiFrameDisplayMode, VT_I4, NUi::ResultLong(r, Root(c).GetMultiFrameDisplayMode(Text(a[0]))),
              VT_BSTR),
    LV_METHOD(CancelPendingRequests, VT_EMPTY, Root(c).CancelPendingRequests()),
    LV_METHOD(SetLocaleId, VT_EMPTY, NPILocale::SetLocaleId(Text(a[0])), VT_BSTR),
    LV_METHOD(LoadLocaleDb, VT_BOOL, NUi::ResultBool(r, NPILocale::LoadLocaleDb(Text(a[0]))), VT_BSTR),
    LV_METHOD(SetColor, VT_EMPTY, Ctrl(c).SetColor(a[0].lVal, static_cast<COLORREF>(a[1].lVal)), VT_I4, VT_I4),
    LV_METHOD(GetColor, VT_I4, NUi::ResultLong(r, static_cast<LONG>(Ctrl(c).GetColor(a[0].lVal))), VT_I4),
    LV_METHOD(SetActiveViewport, VT_EMPTY, Ctrl(c).SetActiveViewport(Text(a[0])), VT_BSTR),
};

#undef LV_METHOD

} // namespace

// All controls share one map, built on the first call; kEntries has static storage, so the pointer
// inside stays valid while the module is loaded.
const AFX_DISPMAP& CThumbSheetCtrl::GetDispatchMap() const {
    static const AFX_DISPMAP map{kEntries, static_cast<UINT>(std::size(kEntries))};
    return map;
}
