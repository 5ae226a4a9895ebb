/*
 * Turns record text into typed variants and variants into search keys. FieldValue picks a decoder
 * by field type, and the numeric decoders throw EConvertError on bad text. MakeSearchKey turns a
 * variant into text or into a number matching the stored NDX key. Date keys are compared as Julian
 * day numbers, and dates held as plain numbers are day counts from the zero date.
 */
#include "components/dbf/Values.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Text.h"

namespace ktr::dbf {
namespace {

bool ParseInteger(const std::string &text, std::int64_t &value) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    // Only digits after an optional sign are allowed, so " 12a" or "1 2" are rejected rather than
    // partly read.
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    // Numbers beyond the 64-bit range fail instead of being clamped.
    if (errno == ERANGE) return false;
    value = v;
    return true;
}

bool ParseFloat(const std::string &text, double &value) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    // The character filter keeps out "inf", "nan" and hexadecimal forms, and strtod must then
    // consume every character.
    for (char c : t)
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return false;
    char *end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool DigitsOnly(const std::string &s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// YYYYMMDD, YYYY/MM/DD or YYYY-MM-DD.
std::optional<Date> ParseDate(const std::string &text) {
    std::string t = Trim(text);
    // "2024/01/05" and "2024-01-05" become "20240105"; mixed separators are left as they are and
    // then fail the digit check.
    if (t.size() == 10 && (t[4] == '/' || t[4] == '-') && t[7] == t[4])
        t = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
    if (t.size() != 8 || !DigitsOnly(t)) return std::nullopt;
    Date d{std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2))};
    if (!IsValidDate(d.year, d.month, d.day)) return std::nullopt;
    return d;
}

Variant DateValue(const std::string &text) {
    std::string t = text;
    t.resize(8, ' ');
    // A blank field returns its own spaces rebuilt with separators, "    /  /  ", rather than a
    // date.
    if (Trim(t).empty())
        return t.substr(0, 4) + kDateSeparator + t.substr(4, 2) + kDateSeparator + t.substr(6, 2);
    auto d = ParseDate(t);
    // Text that is not a valid date yields the zero date.
    return d ? *d : Date{};
}

std::string FloatText(double v) {
    char buf[32];
    // 15 significant digits keep key texts short while still showing typical stored decimals.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::optional<std::string> KeyText(const Variant &key) {
    if (auto s = std::get_if<std::string>(&key)) return *s;
    if (auto i = std::get_if<std::int64_t>(&key)) return std::to_string(*i);
    if (auto f = std::get_if<double>(&key)) return FloatText(*f);
    if (auto b = std::get_if<bool>(&key)) return std::string(*b ? "True" : "False");
    if (auto d = std::get_if<Date>(&key)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
        return std::string(buf);
    }
    return std::nullopt;
}

std::optional<double> KeyNumber(const Variant &key) {
    if (auto f = std::get_if<double>(&key)) return *f;
    if (auto i = std::get_if<std::int64_t>(&key)) return static_cast<double>(*i);
    // A date becomes its day count from the zero date, the same scale KeyJulian then shifts.
    if (auto d = std::get_if<Date>(&key)) return static_cast<double>(DaysSinceZero(*d));
    double v;
    if (auto s = std::get_if<std::string>(&key); s && ParseFloat(*s, v)) return v;
    return std::nullopt;
}

std::optional<double> KeyJulian(const Variant &key) {
    if (auto d = std::get_if<Date>(&key)) return JulianDay(*d);
    if (auto s = std::get_if<std::string>(&key)) {
        auto d = ParseDate(*s);
        if (d) return JulianDay(*d);
        return std::nullopt;
    }
    // A number is a day count from the zero date, as date variants hold it.
    if (auto n = KeyNumber(key)) return *n + 2415019;
    return std::nullopt;
}

} // namespace

std::int64_t ToInteger(const std::string &text) {
    std::int64_t v;
    if (!ParseInteger(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

double ToFloat(const std::string &text) {
    double v;
    if (!ParseFloat(text, v))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

Variant FieldValue(const FieldDef &field, const std::string &text) {
    switch (field.type) {
    case 'D':
        return DateValue(text);
    case 'F':
        return ToFloat(text);
    case 'L': {
        std::string t = UpperAscii(Trim(text));
        // Only Y or T, in either case, are true; blank or "?" give false.
        return t == "Y" || t == "T";
    }
    case 'M':
        // A memo field holds a block number, and a blank one reads as 0.
        return Trim(text).empty() ? std::int64_t{0} : ToInteger(text);
    case 'N':
        if (field.decimals > 0) return ToFloat(text);
        return ToInteger(text);
    default:
        return text;
    }
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one break, but LF CR counts as two.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::optional<SearchKey> MakeSearchKey(const Variant &key, char kind, std::size_t keyLength,
                                       bool exact) {
    SearchKey k;
    // Both numeric and date indexes store doubles; date keys are compared as Julian days.
    if (kind == 'N' || kind == 'D') {
        auto n = kind == 'N' ? KeyNumber(key) : KeyJulian(key);
        if (!n) return std::nullopt;
        k.numeric = true;
        k.number = *n;
        return k;
    }
    auto text = KeyText(key);
    if (!text) return std::nullopt;
    k.text = *text;
    // With exact, comparison runs over at least the index key length, and bytes past the text
    // count as NUL. Otherwise only the text's bytes count, so "AB" matches "ABC".
    k.length = exact ? std::max(k.text.size(), keyLength) : k.text.size();
    return k;
}

std::string FormatDate(const Date &d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
    return buf;
}

} // namespace ktr::dbf
