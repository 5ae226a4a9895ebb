#pragma once
// Field values as variants, one decoder per field type, and search keys built from variants.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Exception.h"
#include "components/dbf/Ndx.h"
#include "components/dbf/Table.h"

namespace ktr::dbf {

// Unassigned, text, floating point, integer, logical, date.
using Variant = std::variant<std::monostate, std::string, double, std::int64_t, bool, Date>;

// The conversion error of a numeric field whose text is not a number (raised to the caller).
class EConvertError : public ktr::Exception {
public:
    using ktr::Exception::Exception;
};

// Separator of the rebuilt text of a blank date field.
inline constexpr char kDateSeparator = '/';

// The value of one field from its text in the record. Throws EConvertError for a numeric
// field without digits.
Variant FieldValue(const FieldDef &field, const std::string &text);

std::int64_t ToInteger(const std::string &text);
double ToFloat(const std::string &text);

// The memo text cut into lines at CR LF, CR or LF; a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string &text);

// The search key for an index of kind 'C', 'N' or 'D'; nothing when the variant does not
// convert (the key type does not match).
std::optional<SearchKey> MakeSearchKey(const Variant &key, char kind, std::size_t keyLength,
                                       bool exact);

std::string FormatDate(const Date &d); // YYYY/MM/DD

} // namespace ktr::dbf
