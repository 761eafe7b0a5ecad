#include "svcbridge/rfxunicode.h"

#include <algorithm>
#include <cstring>

namespace NSvcRfx {

SQLULEN TextColumnChars(SQLSMALLINT sqlType, SQLULEN precision, int maxLength) {
    SQLULEN chars;
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WVARCHAR: chars = precision; break;
    // Sign and decimal point.
    case SQL_NUMERIC:
    case SQL_DECIMAL: chars = precision + 2; break;
    // The sign.
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT: chars = precision + 1; break;
    // Exponents, date and time separators and the rest.
    default: chars = precision + 10; break;
    }
    const auto most = static_cast<SQLULEN>(maxLength > 0 ? maxLength : 0);
    if (chars > most || chars < 256) chars = most;
    return chars;
}

} // namespace NSvcRfx

namespace {

// The value's UTF-16 units with a terminating zero, at most `chars` of them
// before it, in a buffer of at least chars + 1 units.
char16_t* FillWide(CRecordset* rs, CString& value, std::size_t chars) {
    char16_t* buffer = rs->GetWideBuffer(&value, chars + 1);
    const std::string bytes = value.ToUtf16LE();
    std::size_t units = std::min(bytes.size() / 2, chars);
    // A surrogate pair is not cut in half.
    if (units > 0 && units < bytes.size() / 2) {
        const unsigned last =
            static_cast<unsigned char>(bytes[2 * units - 2]) | static_cast<unsigned char>(bytes[2 * units - 1]) << 8;
        if (last >= 0xD800 && last < 0xDC00) --units;
    }
    std::memcpy(buffer, bytes.data(), units * 2);
    buffer[units] = u'\0';
    return buffer;
}

// The text the buffer holds up to its terminating zero.
CString TakeWide(CRecordset* rs, CString& value) {
    std::u16string* buffer = rs->FindWideBuffer(&value);
    if (!buffer) return CString();
    std::size_t units = 0;
    while (units < buffer->size() && (*buffer)[units] != u'\0') ++units;
    std::string bytes(units * 2, '\0');
    for (std::size_t i = 0; i < units; ++i) {
        bytes[2 * i] = static_cast<char>((*buffer)[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>((*buffer)[i] >> 8);
    }
    return CString::FromUtf16LE(bytes.data(), bytes.size());
}

SQLLEN Bytes(const CString& value) { return static_cast<SQLLEN>(value.Utf16Length()) * 2; }

} // namespace

void RFX_TextUnicode(CFieldExchange* fx, const wchar_t* name, CString& value, int maxLength, int columnType,
                     short scale) {
    unsigned field = 0;
    if (!fx->IsFieldType(&field)) return;
    CRecordset* rs = fx->m_prs;
    SQLLEN* length = rs->GetFieldLengthBuffer(field, fx->m_nFieldType);
    const auto most = static_cast<std::size_t>(maxLength > 0 ? maxLength : 0);

    switch (fx->m_nOperation) {
    case CFieldExchange::BindParam: {
        char16_t* buffer = FillWide(rs, value, most);
        *length = rs->IsParamStatusNull(field - 1) ? SQL_NULL_DATA : SQL_NTS;
        const SQLRETURN r = SQLBindParameter(
            fx->m_hstmt, static_cast<SQLUSMALLINT>(field), static_cast<SQLSMALLINT>(fx->m_nFieldType), SQL_C_WCHAR,
            static_cast<SQLSMALLINT>(columnType), most, scale, buffer, static_cast<SQLLEN>(most * 2), length);
        if (r != SQL_SUCCESS) rs->ThrowDBException(r);
        rs->m_mapParamIndex[&value] = field;
        return;
    }
    case CFieldExchange::BindFieldToColumn: {
        SQLSMALLINT sqlType = 0;
        SQLULEN precision = 0;
        rs->GetColumnInfo(field, &sqlType, &precision);
        const SQLULEN chars = NSvcRfx::TextColumnChars(sqlType, precision, maxLength);
        char16_t* buffer = rs->GetWideBuffer(&value, chars + 1);
        const SQLRETURN r = SQLBindCol(fx->m_hstmt, static_cast<SQLUSMALLINT>(field), SQL_C_WCHAR, buffer,
                                       static_cast<SQLLEN>((chars + 1) * 2), length);
        if (!rs->Check(r)) rs->ThrowDBException(r);
        rs->m_mapFieldIndex[&value] = field;
        return;
    }
    case CFieldExchange::Fixup:
        if (*length == SQL_NULL_DATA) {
            rs->SetNullFieldStatus(field - 1);
            value.Empty();
            return;
        }
        value = TakeWide(rs, value);
        if (rs->m_pDatabase && rs->m_pDatabase->m_bStripTrailingSpaces) value.TrimRight(L' ');
        *length = Bytes(value);
        return;
    case CFieldExchange::MarkForAddNew:
        if (!value.IsEmpty()) {
            rs->SetDirtyFieldStatus(field - 1);
            rs->ClearNullFieldStatus(field - 1);
        }
        return;
    case CFieldExchange::MarkForUpdate:
        if (value.IsEmpty())
            rs->SetNullFieldStatus(field - 1);
        else
            rs->ClearNullFieldStatus(field - 1);
        CFieldExchange::Default(fx, name, &value, length, SQL_C_WCHAR, static_cast<SQLULEN>(Bytes(value)), most);
        return;
    case CFieldExchange::SetFieldNull:
        if (fx->m_pvField == &value || (!fx->m_pvField && fx->m_nFieldType == CFieldExchange::outputColumn)) {
            if (fx->m_bField) {
                rs->SetNullFieldStatus(field - 1);
                value.Empty();
                *length = SQL_NULL_DATA;
            } else {
                rs->ClearNullFieldStatus(field - 1);
                *length = SQL_NTS;
            }
        }
        return;
    case CFieldExchange::StoreField:
    case CFieldExchange::LoadField:
        CFieldExchange::Default(fx, name, &value, length, SQL_C_WCHAR, static_cast<SQLULEN>(Bytes(value)), most);
        return;
    case CFieldExchange::AllocCache: {
        CRecordset::CCache& cache = rs->GetCache(field);
        cache.text = std::make_unique<CString>();
        cache.dataType = 10;
        return;
    }
    default:
        CFieldExchange::Default(fx, name, &value, length, SQL_C_WCHAR, static_cast<SQLULEN>(Bytes(value)), most);
        return;
    }
}
