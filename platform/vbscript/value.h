// Values of the VBScript language: Variant subtypes, arrays of any rank,
// the language's coercions and its runtime errors with their numbers.
#pragma once

#include "platform/comauto.h"

#include <memory>
#include <string>
#include <vector>

namespace vbs {

enum class T { Empty, Null, Bool, Int, Long, Double, Date, String, Object, Array };

struct Array;
struct Value;

// Counts the array elements alive in the process, so that scripts together
// cannot hold more than a bounded number; beyond it allocation raises
// "Out of memory".
void ReserveElements(std::size_t n);
void ReleaseElements(std::size_t n) noexcept;
template <class V>
struct CountedAllocator {
    using value_type = V;
    CountedAllocator() = default;
    template <class U>
    CountedAllocator(const CountedAllocator<U>&) {}
    V* allocate(std::size_t n) {
        ReserveElements(n);
        try {
            return std::allocator<V>().allocate(n);
        } catch (...) {
            ReleaseElements(n);
            throw;
        }
    }
    void deallocate(V* p, std::size_t n) noexcept {
        std::allocator<V>().deallocate(p, n);
        ReleaseElements(n);
    }
    template <class U>
    bool operator==(const CountedAllocator<U>&) const {
        return true;
    }
};

struct Value {
    T t = T::Empty;
    long long i = 0; // Bool (-1 or 0), Int, Long
    double d = 0; // Double, Date
    std::wstring s;
    std::shared_ptr<Array> a;
    CComPtr<IDispatch> o; // null: Nothing

    static Value Bool(bool b) {
        Value v;
        v.t = T::Bool;
        v.i = b ? -1 : 0;
        return v;
    }
    static Value Num(long long n); // Integer, Long or Double by size
    static Value Dbl(double x) {
        Value v;
        v.t = T::Double;
        v.d = x;
        return v;
    }
    static Value Str(std::wstring x) {
        Value v;
        v.t = T::String;
        v.s = std::move(x);
        return v;
    }
    static Value Date(double x) {
        Value v;
        v.t = T::Date;
        v.d = x;
        return v;
    }
    static Value Null() {
        Value v;
        v.t = T::Null;
        return v;
    }
    bool IsNumeric() const { return t == T::Bool || t == T::Int || t == T::Long || t == T::Double || t == T::Date; }
};

struct Array {
    std::vector<long> lower, upper; // per dimension, first dimension first
    std::vector<Value, CountedAllocator<Value>> data; // first dimension varies fastest
    std::size_t Index(const std::vector<long>& at) const; // throws 9
};

// A runtime error of the language.
struct Error {
    long number;
    std::wstring text;
    bool fatal = false; // not catchable by On Error Resume Next
};
[[noreturn]] void Raise(long number);
[[noreturn]] void RaiseText(long number, std::wstring text);
std::wstring ErrorText(long number);

double ToDouble(const Value& v); // 13 for texts that are no number, 94 for Null
long long ToLong(const Value& v); // banker's rounding, 6 on overflow
bool ToBool(const Value& v);
std::wstring ToStr(const Value& v);
bool ParseNumber(const std::wstring& s, double* out);
std::wstring FormatDouble(double x);
std::wstring FormatDate(double d);
double MakeDate(long y, long m, long d);
void SplitDate(double d, int* y, int* m, int* day, int* h, int* mi, int* s);
std::shared_ptr<Array> CloneArray(const std::shared_ptr<Array>& a);

// Conversions to and from automation values.
Value FromVariant(const VARIANT& v);
void ToVariant(const Value& v, VARIANT* out);

} // namespace vbs
