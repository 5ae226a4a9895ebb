#pragma once
// Splits a text at a delimiter into tokens, hands them out one by one and joins them again.
// With the delimiter "," a field enclosed in double quotes may hold commas.
#include <string>
#include <vector>

namespace ktr::components {

class TStringTokenizer {
public:
    TStringTokenizer() = default;

    const std::string &Punc() const { return FPunc; }
    void SetPunc(std::string punc) { FPunc = std::move(punc); }
    bool Belong() const { return FBelong; } // each token but the last keeps its delimiter
    void SetBelong(bool belong) { FBelong = belong; }
    bool Remove() const { return FRemove; } // strip one quote from each end of every token
    void SetRemove(bool remove) { FRemove = remove; }

    // Splits value into the tokens and rewinds NextToken. An empty value changes nothing.
    void SetText(std::string value);
    // Joins the tokens with the delimiter (quoting those that hold a comma when it is ",").
    std::string GetText() const;

    int GetCount() const { return static_cast<int>(FTokens.size()); }
    bool HasMoreTokens() const { return FIndex < GetCount(); }
    // The next token, or the empty text when there is none left.
    std::string NextToken();

    // Drops a leading double quote, then a trailing one from what is left.
    static std::string RemoveAround(std::string s);

    const std::vector<std::string> &Tokens() const { return FTokens; }

private:
    std::string FPunc = ",";
    std::vector<std::string> FTokens;
    bool FBelong = false;
    bool FRemove = true;
    int FIndex = 0;

    std::string Finish(std::string token, bool last) const;
};

} // namespace ktr::components
