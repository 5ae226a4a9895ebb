#include "components/StringTokenizer.h"

namespace ktr::components {
namespace {

constexpr std::size_t npos = std::string::npos;

// A field that opens with a quote and does not close before this comma (or a lone quote):
// the comma belongs to the field.
bool OpensQuotedField(const std::string &token) {
    if (token == "\"") return true;
    return !token.empty() && token.front() == '"' && token.back() != '"';
}

} // namespace

std::string TStringTokenizer::RemoveAround(std::string s) {
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

std::string TStringTokenizer::Finish(std::string token, bool last) const {
    if (FRemove) token = RemoveAround(std::move(token));
    if (FBelong && !last) token += FPunc;
    return token;
}

void TStringTokenizer::SetText(std::string value) {
    if (value.empty()) return;
    FTokens.clear();
    // An empty delimiter never matches: the whole text is one token.
    std::size_t p = FPunc.empty() ? npos : value.find(FPunc);
    while (p != npos) {
        std::string token = value.substr(0, p);
        if (FPunc == "," && OpensQuotedField(token)) {
            value.erase(0, FPunc.size() + p);
            const std::size_t quote = value.find('"');
            // Up to and including the closing quote; with none, up to the next delimiter.
            // Neither: the rest of the text stays for the last token.
            p = quote != npos ? quote + 1 : value.find(FPunc);
            token += FPunc + value.substr(0, p == npos ? 0 : p);
        }
        FTokens.push_back(Finish(std::move(token), false));
        if (p == npos) break;
        value.erase(0, FPunc.size() + p);
        p = value.find(FPunc);
    }
    FTokens.push_back(Finish(std::move(value), true));
    FIndex = 0;
}

std::string TStringTokenizer::GetText() const {
    std::string result;
    if (FTokens.empty()) return result;
    for (std::size_t i = 0; i + 1 < FTokens.size(); ++i) {
        const std::string &token = FTokens[i];
        if (FPunc == "," && token.find(',') != npos)
            result += '"' + token + '"';
        else
            result += token;
        result += FPunc;
    }
    result += FTokens.back();
    return result;
}

std::string TStringTokenizer::NextToken() {
    if (!HasMoreTokens()) return {};
    return FTokens[static_cast<std::size_t>(FIndex++)];
}

} // namespace ktr::components
