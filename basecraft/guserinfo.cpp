/*
 * Keeps the user's language and measurement system in one lazily created object and tells
 * observers when either changes. The measurement system takes three forms: text in the library
 * key, a number cached in memory and, for the regional setting, a 0 or 1 asked from the locale at
 * the time of the call. Without a usable setting or locale the answer is metric.
 */
#include "basecraft/guserinfo.h"

#include "platform/cruntime.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"

#include <clocale>

std::unique_ptr<CGUserInfo> CGUserInfo::s_qtype;
std::mutex CGUserInfo::s_sect;

namespace {

const wchar_t kTag[] = L"MeasurementSystem";

// glibc answers 1 for metric and 2 for US units; anything else is unknown.
int QueryLocaleMeasure() {
    // Shifting by one lines the known answers up with EIMeasure: 1 becomes IMEASURE_METRIC (0) and
    // 2 becomes IMEASURE_US (1).
    const int glibc = NPlat::UserMeasurementSystem();
    return glibc == 0 ? -1 : glibc - 1;
}

CGUserInfo::LocaleMeasureQuery g_query = QueryLocaleMeasure;

int FromText(const CString& text) {
    if (text == L"US") return IMEASURE_US;
    if (text == L"REGIONAL SETTINGS") return IMEASURE_REGIONAL;
    return IMEASURE_METRIC; // "METRIC" and every unknown text
}

const wchar_t* ToText(EIMeasure m) {
    switch (m) {
    case IMEASURE_US: return L"US";
    case IMEASURE_REGIONAL: return L"REGIONAL SETTINGS";
    default: return L"METRIC";
    }
}

} // namespace

CGUserInfo* CGUserInfo::Instance() {
    std::lock_guard lock(s_sect);
    if (!s_qtype) s_qtype.reset(new CGUserInfo);
    return s_qtype.get();
}

CGUserInfo::LocaleMeasureQuery CGUserInfo::SetLocaleMeasureQuery(LocaleMeasureQuery query) {
    const LocaleMeasureQuery old = g_query;
    // Null puts the default query back, so g_query can be called without a check.
    g_query = query ? query : QueryLocaleMeasure;
    return old;
}

void CGUserInfo::SetLanguage(const CString& language) {
    if (language == m_language) return;
    m_language = language;
    NotifyObservers(*this);
}

EIMeasure CGUserInfo::GetMeasurementSystem(bool resolveRegional) {
    // -1 marks a value not read yet; after the first read the key is not consulted again.
    if (m_measure == -1) {
        CGKey key;
        m_measure = key.OpenVestral(CString(), false) ? FromText(key.GetTagCString(kTag, L"METRIC", true, false))
                                                      : IMEASURE_METRIC;
    }
    if (m_measure == IMEASURE_REGIONAL && resolveRegional) {
        const int locale = g_query();
        // The cached value stays IMEASURE_REGIONAL, so a later call asks the locale afresh. An
        // answer of 2 must not be cast: it would come back as IMEASURE_REGIONAL, the very value to
        // be resolved.
        if (locale == 0 || locale == 1) return static_cast<EIMeasure>(locale);
        if (locale < 0) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(
                    NGEventLog::Error, 10654,
                    NGEventLog::CMessage(L"failed to obtain Locale Info for Measurement System; defaulting to metric"));
        } else if (NGEventLog::IsBeingLogged(NGEventLog::Error)) {
            NGEventLog::Log(NGEventLog::Error, 10655,
                            NGEventLog::CMessage(L"Unknown LOCALE IMEASURE value: %1, defaulting to metric") << locale);
        }
        return IMEASURE_METRIC;
    }
    return static_cast<EIMeasure>(m_measure);
}

void CGUserInfo::SetMeasurementSystem(EIMeasure measure) {
    // Before the first read m_measure is -1, so a first call stores and notifies even if the key
    // already holds this value.
    if (measure == m_measure) return;
    m_measure = measure;
    CGKey key;
    if (key.OpenVestral(CString(), false)) key.SetString(kTag, ToText(measure), 0);
    NotifyObservers(*this);
}
