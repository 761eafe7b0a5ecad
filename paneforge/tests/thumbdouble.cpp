// A stand-in for the thumbnail index control, registered by tests under
// its ProgID and class: it records every member called (dispatch id and
// arguments as texts), answers with fixed values, fires events on request
// and counts its paints. Tests read it through the exported functions.
#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "platform/comvariant.h"
#include "platform/ui/olecontrol.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace NUIPictorial;

// Not one of the control's: the double's own members that fire events.
constexpr DISPID kDispFireRequest = 900;
constexpr DISPID kDispFireCheckDrop = 901;
constexpr DISPID kDispFireSelectImage = 902;
constexpr GUID kDoubleEvents{0x5A1C0D7E, 0x2B44, 0x4E61, {0x9C, 0x0B, 0x31, 0x7D, 0x52, 0xA8, 0x16, 0xF3}};

// Its address goes to the COleControl constructor, and DllCanUnloadNow and ThumbDoubleObjects read
// it back, so both rely on the base class to keep the count of live controls.
std::atomic<long> g_objects{0};
std::vector<std::string> g_calls;
int g_paints = 0;
// Carries the host's answer out of an event: the AllowDrop setter writes it while FireCheckDrop is
// still inside FireEvent, and FireCheckDrop returns it afterwards.
bool g_allowDrop = false;
std::vector<unsigned char> g_lastBitmap;

// Turns one argument into the text that tests compare. A null string becomes an empty text, a byte
// array gives its length and not its content, and a type without a case here shows its number, so
// an empty variant reads "vt 0".
std::string Text(const VARIANT& v) {
    switch (v.vt) {
    case VT_BSTR: return v.bstrVal ? CString(v.bstrVal).ToUtf8() : "";
    case VT_I4: return std::to_string(v.lVal);
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_ARRAY | VT_UI1: {
        // With these starting values the count is 0 if neither call below fills them in, since -1
        // - 0 + 1 is 0. Both bounds are inclusive, so 0 to 1071 counts as 1072 bytes.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        return "bytes " + std::to_string(upper - lower + 1);
    }
    default: return "vt " + std::to_string(v.vt);
    }
}

// Id 12 with the arguments "1.2" and 3 is kept as "12(1.2|3)". Bars inside an argument are not
// escaped, so a reader that splits at bars relies on the texts holding none.
void Record(DISPID id, const VARIANT* args, int count) {
    std::string line = std::to_string(id) + "(";
    for (int i = 0; i < count; ++i) line += (i ? "|" : "") + Text(args[i]);
    g_calls.push_back(line + ")");
}

class CThumbDouble final : public COleControl {
public:
    CThumbDouble() : COleControl({kClsid, IID_NULL, 1, 0, IID_NULL, kDoubleEvents, &g_objects}) {}

protected:
    void OnDraw(CDC*, const CRect&, const CRect&) override { ++g_paints; }

private:
    // The dispatch map holds plain function pointers that take the base class. The cast holds
    // because this class hands out the map for its own objects.
    static CThumbDouble& Self(COleControl* c) { return *static_cast<CThumbDouble*>(c); }

    // One body serves the recorded methods: the map's row sets id and count at compile time, so
    // the function keeps the signature an entry needs. The count must match the parameter types in
    // that row, because Record reads that many variants.
    template <DISPID id, int count>
    static HRESULT Call(COleControl*, VARIANT* a, VARIANT* r) {
        Record(id, a, count);
        // The id is tested first because members with fewer parameters have no a[2]. The bytes are
        // copied so that tests can read them after the call has ended.
        if (id == dispSetThumbnail && a[2].vt == (VT_ARRAY | VT_UI1)) {
            const auto* bytes = static_cast<const unsigned char*>(a[2].parray->pvData);
            g_lastBitmap.assign(bytes, bytes + a[2].parray->rgsabound[0].cElements);
        }
        // Without a result pointer there is nowhere to answer; the call is already recorded by
        // then.
        if (!r) return S_OK;
        switch (id) {
        case dispGetSelectedImages: NUi::ResultText(r, L"1.2.3,1.2.4"); break;
        case dispGetHighlightedFrames: NUi::ResultText(r, L"9.8,9.9"); break;
        case dispGetMultiFrameDisplayMode: NUi::ResultLong(r, 1); break;
        // Answers from the disk, so a test can lead the host down either path by naming a file
        // that exists or one that does not.
        case dispLoadLocaleDb: NUi::ResultBool(r, std::filesystem::exists(Text(a[0]))); break;
        default: NUi::ResultBool(r, true);
        }
        return S_OK;
    }
    // The caller supplies the first and the last argument of the event, the text of UIDs and the
    // request type; the three between are fixed at 0, 64 and 64.
    static HRESULT FireRequest(COleControl* c, VARIANT* a, VARIANT*) {
        CComVariant args[5];
        args[0] = a[0].bstrVal;
        for (int i = 1; i < 5; ++i) args[i].vt = VT_I4;
        args[1].lVal = 0;
        args[2].lVal = 64;
        args[3].lVal = 64;
        args[4].lVal = a[1].lVal;
        Self(c).FireEvent(eventRequestThumbnail, args, 5);
        return S_OK;
    }
    static HRESULT FireCheckDrop(COleControl* c, VARIANT* a, VARIANT* r) {
        // Cleared first so that an earlier grant cannot pass for an answer: a host that leaves
        // AllowDrop alone during the event counts as refusing.
        g_allowDrop = false;
        CComVariant args[2];
        args[0] = a[0].bstrVal;
        args[1] = a[1].bstrVal;
        Self(c).FireEvent(eventCheckDrop, args, 2);
        NUi::ResultBool(r, g_allowDrop);
        return S_OK;
    }
    // By reference, as the control sends it: what the host writes comes back.
    static HRESULT FireSelectImage(COleControl* c, VARIANT* a, VARIANT* r) {
        BSTR texts[3] = {SysAllocString(L"st"), SysAllocString(L"se"), SysAllocString(a[0].bstrVal)};
        // Plain variants, since they refer to the strings by address and do not own them; the loop
        // at the end frees the strings.
        VARIANT args[4];
        for (int i = 0; i < 3; ++i) {
            VariantInit(&args[i]);
            args[i].vt = VT_BSTR | VT_BYREF;
            args[i].pbstrVal = &texts[i];
        }
        VariantInit(&args[3]);
        args[3].vt = VT_I4;
        args[3].lVal = 2;
        Self(c).FireEvent(eventSelectImage, args, 4);
        // Must come before the strings are freed. The host may have left a null pointer in the
        // third place, which gives an empty text.
        NUi::ResultText(r, CString(texts[2] ? texts[2] : L""));
        for (BSTR t : texts) SysFreeString(t);
        return S_OK;
    }

    const AFX_DISPMAP& GetDispatchMap() const override {
        // AllowDrop is the one property here: it has a setter, no method, and true as its last
        // field. The table is static because the map that is returned refers to it.
        static const AFX_DISPMAP_ENTRY entries[] = {
            {L"AllowDrop", dispAllowDrop, VT_BOOL, {}, nullptr,
             [](COleControl*, VARIANT* v) {
                 g_allowDrop = v->boolVal != 0;
                 Record(dispAllowDrop, v, 1);
                 return S_OK;
             },
             true},
            {L"ClearAll", dispClearAll, VT_EMPTY, {}, &Call<dispClearAll, 0>, nullptr, false},
            {L"AddStudy", dispAddStudy, VT_BOOL, {VT_BSTR, VT_BSTR}, &Call<dispAddStudy, 2>, nullptr, false},
            {L"AddSeries", dispAddSeries, VT_BOOL, {VT_BSTR, VT_BSTR, VT_BSTR}, &Call<dispAddSeries, 3>, nullptr,
             false},
            {L"AddImages", dispAddImages, VT_BOOL, {VT_BSTR, VT_BSTR, VT_I4, VT_BSTR, VT_BSTR},
             &Call<dispAddImages, 5>, nullptr, false},
            {L"SelectImages", dispSelectImages, VT_BOOL, {VT_BSTR, VT_BOOL}, &Call<dispSelectImages, 2>, nullptr,
             false},
            {L"GetSelectedImages", dispGetSelectedImages, VT_BSTR, {}, &Call<dispGetSelectedImages, 0>, nullptr,
             false},
            {L"HighlightFrames", dispHighlightFrames, VT_BOOL, {VT_BSTR, VT_BOOL}, &Call<dispHighlightFrames, 2>,
             nullptr, false},
            {L"GetHighlightedFrames", dispGetHighlightedFrames, VT_BSTR, {}, &Call<dispGetHighlightedFrames, 0>,
             nullptr, false},
            {L"SetThumbnail", dispSetThumbnail, VT_BOOL, {VT_BSTR, VT_I4, VT_VARIANT, VT_I4},
             &Call<dispSetThumbnail, 4>, nullptr, false},
            {L"SetSeriesDisplayMode", dispSetSeriesDisplayMode, VT_BOOL, {VT_BSTR, VT_I4},
             &Call<dispSetSeriesDisplayMode, 2>, nullptr, false},
            {L"SetOption", dispSetOption, VT_BOOL, {VT_I4, VT_I4}, &Call<dispSetOption, 2>, nullptr, false},
            {L"Update", dispUpdate, VT_EMPTY, {}, &Call<dispUpdate, 0>, nullptr, false},
            {L"SetOptionStr", dispSetOptionStr, VT_BOOL, {VT_I4, VT_BSTR}, &Call<dispSetOptionStr, 2>, nullptr,
             false},
            {L"RemoveStudy", dispRemoveStudy, VT_BOOL, {VT_BSTR}, &Call<dispRemoveStudy, 1>, nullptr, false},
            {L"GetMultiFrameDisplayMode", dispGetMultiFrameDisplayMode, VT_I4, {VT_BSTR},
             &Call<dispGetMultiFrameDisplayMode, 1>, nullptr, false},
            {L"SetLocaleId", dispSetLocaleId, VT_EMPTY, {VT_BSTR}, &Call<dispSetLocaleId, 1>, nullptr, false},
            {L"LoadLocaleDb", dispLoadLocaleDb, VT_BOOL, {VT_BSTR}, &Call<dispLoadLocaleDb, 1>, nullptr, false},
            {L"SetColor", dispSetColor, VT_EMPTY, {VT_I4, VT_I4}, &Call<dispSetColor, 2>, nullptr, false},
            {L"SetActiveViewport", dispSetActiveViewport, VT_EMPTY, {VT_BSTR}, &Call<dispSetActiveViewport, 1>,
             nullptr, false},
            {L"FireRequest", kDispFireRequest, VT_EMPTY, {VT_BSTR, VT_I4}, &FireRequest, nullptr, false},
            {L"FireCheckDrop", kDispFireCheckDrop, VT_BOOL, {VT_BSTR, VT_BSTR}, &FireCheckDrop, nullptr, false},
            {L"FireSelectImage", kDispFireSelectImage, VT_BSTR, {VT_BSTR}, &FireSelectImage, nullptr, false},
        };
        static const AFX_DISPMAP map{entries, static_cast<UINT>(std::size(entries))};
        return map;
    }
};

TOleObjectFactory<CThumbDouble> g_factory(kClsid);

} // namespace

// C linkage keeps the names unmangled, so that GetProcAddress finds them as written, and the
// visibility exports them even where a build hides symbols by default.
#define LV_DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

LV_DOUBLE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return g_factory.GetClassObject(clsid, iid, object);
}
LV_DOUBLE_EXPORT HRESULT DllCanUnloadNow() { return g_objects.load() == 0 && !g_factory.Locked() ? S_OK : S_FALSE; }

// The calls since the last reset, one per line: "dispid(arg|arg...)".
LV_DOUBLE_EXPORT void ThumbDoubleCalls(std::vector<std::string>* calls) { *calls = g_calls; }
// The bytes of the picture last passed to SetThumbnail.
LV_DOUBLE_EXPORT void ThumbDoubleLastBitmap(std::vector<unsigned char>* bytes) { *bytes = g_lastBitmap; }
LV_DOUBLE_EXPORT int ThumbDoublePaints() { return g_paints; }
LV_DOUBLE_EXPORT long ThumbDoubleObjects() { return g_objects.load(); }
// The last picture and the drop answer survive a reset, so a test that wants a new picture has to
// cause another SetThumbnail first.
LV_DOUBLE_EXPORT void ThumbDoubleReset() {
    g_calls.clear();
    g_paints = 0;
}
