// The settings file's text: values looked up and written back into any text.
#include <optional>
#include <string>

#include "app/IniFile.h"
#include "base/Text.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"

namespace ktr::fuzz {
namespace {

using namespace ktr::ini;

struct Entry {
    std::string section, key;
};

bool SameEntry(const Entry &a, const Entry &b) {
    return LowerAscii(a.section) == LowerAscii(b.section) && LowerAscii(a.key) == LowerAscii(b.key);
}

void CheckFound(const std::optional<std::string> &value) {
    if (!value) return;
    KTR_FUZZ_REQUIRE(Trim(*value) == *value);
    KTR_FUZZ_REQUIRE(value->find_first_of("\r\n") == std::string::npos);
}

} // namespace

// Three length bytes (each taken modulo 16), then the section, key and value of a write, then
// the file's text.
int IniFileText(const std::uint8_t *data, std::size_t size) {
    if (size < 3) return 0;
    std::string_view rest = AsText(data + 3, size - 3);
    auto take = [&rest](std::size_t n) {
        std::string part(rest.substr(0, n));
        rest.remove_prefix(part.size());
        return part;
    };
    const Entry written{take(data[0] % 16), take(data[1] % 16)};
    const std::string value = take(data[2] % 16);
    const std::string_view text = rest;
    const Entry settings{"FILE", "INIFOLDER"};

    const auto before = FindValue(text, settings.section, settings.key);
    CheckFound(before);
    CheckFound(FindValue(text, written.section, written.key));
    if (!CanStore(written.section, written.key, value)) return 0;

    for (std::string_view lineEnd : {"\n", "\r\n"}) {
        const std::string after = WithValue(text, written.section, written.key, value, lineEnd);
        // The value reads back as written (without the blanks around it) ...
        KTR_FUZZ_REQUIRE(FindValue(after, written.section, written.key) == Trim(value));
        // ... writing it again changes nothing (blanks after "=" are kept, so a value that
        // begins with blanks would add its own again) ...
        if (value.empty() || !IsBlankOrControl(value.front()))
            KTR_FUZZ_REQUIRE(WithValue(after, written.section, written.key, value, lineEnd) ==
                             after);
        // ... and another entry keeps its value.
        if (!SameEntry(written, settings))
            KTR_FUZZ_REQUIRE(FindValue(after, settings.section, settings.key) == before);
    }
    return 0;
}

} // namespace ktr::fuzz
