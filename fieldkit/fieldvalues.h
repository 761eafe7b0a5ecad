// How the values of a list field's element type meet a data set: the type
// in which a data set hands them out and takes them (texts unless said
// otherwise), and the value of one element read back from a scratch set.
// Shared by the multi-valued and the fixed-count array fields.
#pragma once

#include "fieldkit/atfield.h"
#include "fieldkit/numfield.h"
#include "fieldkit/sunrfield.h"
#include "platform/cstring.h"
#include "tagstream/set.h"

namespace NFieldKit {

template <class T>
struct CValueOf {
    using Type = CString;
};
template <>
struct CValueOf<CD_OSTREL_AT> {
    using Type = NDcm::CTag;
};
template <>
struct CValueOf<CD_OSTREL_NR<double, double>> {
    using Type = double;
};
template <>
struct CValueOf<CD_OSTREL_NR<float, double>> {
    using Type = double;
};
template <>
struct CValueOf<CD_OSTREL_NRS<16, double>> {
    using Type = double;
};
template <>
struct CValueOf<CD_OSTREL_NR<int, int>> {
    using Type = int;
};
template <>
struct CValueOf<CD_OSTREL_NR<short int, int>> {
    using Type = int;
};
template <>
struct CValueOf<CD_OSTREL_NRS<12, int>> {
    using Type = int;
};
template <class X, class S, class U>
struct CValueOf<CD_OSTREL_SUNR<X, S, U>> {
    using Type = int;
};
template <>
struct CValueOf<CD_OSTREL_NR<unsigned int, unsigned int>> {
    using Type = unsigned int;
};
template <>
struct CValueOf<CD_OSTREL_NR<unsigned short int, unsigned int>> {
    using Type = unsigned int;
};

// A value that the scratch set does not hold (an empty text slot) is the
// empty text or 0, so that the list keeps one entry per value.
inline CString FetchValue(const NDcm::CSet& set, NDcm::CTag tag, CString*) { return set.GetString(tag); }
template <class V>
V FetchValue(const NDcm::CSet& set, NDcm::CTag tag, V*) {
    V value{};
    set.GetValue(tag, &value);
    return value;
}

} // namespace NFieldKit
