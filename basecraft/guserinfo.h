// CGUserInfo: the user-interface language and the measurement system of the
// user, a subject whose observers hear of every change of either.
#pragma once

#include "basecraft/messages.h"
#include "platform/cstring.h"

#include <memory>
#include <mutex>

enum EIMeasure { IMEASURE_METRIC = 0, IMEASURE_US = 1, IMEASURE_REGIONAL = 2 };

class CGUserInfo final : public TSubject<CGUserInfo> {
public:
    // The process's one object; further objects serve tests only.
    static CGUserInfo* Instance();
    CGUserInfo() = default;

    CString GetLanguage() const { return m_language; }
    // Notifies the observers when the language differs from the current one.
    void SetLanguage(const CString& language);

    // The stored system, read once from the library key; with resolveRegional
    // the "regional settings" value is answered from the user's locale.
    EIMeasure GetMeasurementSystem(bool resolveRegional);
    // Stores the system in the library key and notifies the observers.
    void SetMeasurementSystem(EIMeasure measure);

    // The measurement system of the user's locale: 0 metric, 1 US; -1 when
    // the locale cannot tell. Replaceable for tests.
    using LocaleMeasureQuery = int (*)();
    static LocaleMeasureQuery SetLocaleMeasureQuery(LocaleMeasureQuery query);

private:
    CString m_language;
    int m_measure = -1;

    static std::unique_ptr<CGUserInfo> s_qtype;
    static std::mutex s_sect;
};
