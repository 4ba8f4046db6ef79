// SPDX-License-Identifier: MIT
#include "TemplateNames.h"

#include "PascalNames.h"
#include "Template.h"
#include "TextRules.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <span>
#include <vector>

namespace corvane {
namespace {

std::string Folded(std::string_view text)
{
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), LowerCaseAscii);
    return folded;
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) noexcept
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Routine directives: read as such after a heading, never looked up, so a
// name equal to one hides nothing.
// clang-format off
constexpr std::string_view Directives[] = {
    "alias", "assembler", "cdecl", "cppdecl", "cvar", "deprecated", "experimental", "export", "external", "far",
    "forward", "interrupt", "local", "mwpascal", "name", "near", "noreturn", "nostackframe", "oldfpccall",
    "overload", "pascal", "platform", "public", "register", "safecall", "softfloat", "stdcall", "unimplemented",
    "varargs", "winapi",
};
// clang-format on

struct TToken {
    enum class TKind { Identifier, Name, Symbol, Other };
    TKind kind = TKind::Other;
    std::string text;   // Identifier: as spelt; Symbol: the symbol (":=" and ".." are one)
    std::string prefix; // Name: what the identifier holds before and after the placeholder
    std::string suffix;
};

// A conditional directive's branch: taken or not when FPC decides it,
// possibly taken when anything else does.
struct TBranch {
    bool onFpc = false;
    bool taken = true;
};

class TTokenizer {
public:
    explicit TTokenizer(std::string_view text) noexcept : FText(text) {}

    std::vector<TToken> Tokens()
    {
        std::vector<TToken> tokens;
        while (FAt < FText.size()) {
            TToken token = Next();
            if (token.kind != TToken::TKind::Other && Active()) {
                tokens.push_back(std::move(token));
            }
        }
        return tokens;
    }

private:
    std::string_view FText;
    std::size_t FAt = 0;
    std::vector<TBranch> FBranches;

    bool Active() const noexcept
    {
        return std::all_of(FBranches.begin(), FBranches.end(),
                           [](const TBranch& branch) { return !branch.onFpc || branch.taken; });
    }

    bool At(std::string_view what) const noexcept { return FText.substr(FAt).starts_with(what); }
    char Peek(std::size_t ahead = 0) const noexcept { return FAt + ahead < FText.size() ? FText[FAt + ahead] : '\0'; }

    // The length of a placeholder ("$" letters "$") at the position, or 0.
    std::size_t PlaceholderAt(std::size_t at) const noexcept
    {
        if (at >= FText.size() || FText[at] != '$') {
            return 0;
        }
        std::size_t end = at + 1;
        while (end < FText.size() && IsIdentifierStart(FText[end]) && FText[end] != '_') {
            ++end;
        }
        return end > at + 1 && end < FText.size() && FText[end] == '$' ? end + 1 - at : 0;
    }
    bool NameAt(std::size_t at) const noexcept
    {
        const std::size_t size = PlaceholderAt(at);
        return size != 0 && EqualIgnoringCase(FText.substr(at, size), NamePlaceholder);
    }

    // A compiler directive's text, the part after "$": the conditionals
    // move the branches, all else is no concern here.
    void Directive(std::string_view text)
    {
        std::size_t wordEnd = 0;
        while (wordEnd < text.size() && IsIdentifierByte(text[wordEnd])) {
            ++wordEnd;
        }
        const std::string word = Folded(text.substr(0, wordEnd));
        std::string_view argument = TrimControlBytes(text.substr(wordEnd));
        const std::size_t argumentEnd = argument.find_first_of(" \t\r\n");
        if (argumentEnd != std::string_view::npos) {
            argument = argument.substr(0, argumentEnd);
        }
        const bool onFpc = EqualIgnoringCase(argument, "FPC");
        if (word == "ifdef" || word == "ifndef") {
            FBranches.push_back({onFpc, word == "ifdef"});
        } else if (word == "if" || word == "ifopt" || word == "ifc") {
            FBranches.push_back({});
        } else if ((word == "else" || word == "elsec") && !FBranches.empty()) {
            FBranches.back().taken = !FBranches.back().taken;
        } else if ((word == "elseif" || word == "elifc") && !FBranches.empty()) {
            FBranches.back() = {};
        } else if ((word == "endif" || word == "ifend" || word == "endc") && !FBranches.empty()) {
            FBranches.pop_back();
        }
    }

    TToken Next()
    {
        const char c = Peek();
        if (IsControlOrBlank(c)) {
            ++FAt;
            return {};
        }
        if (c == '{' || At("(*")) {
            const std::string_view end = c == '{' ? "}" : "*)";
            const std::size_t start = FAt + (c == '{' ? 1 : 2);
            const std::size_t found = FText.find(end, start);
            const std::size_t stop = found == std::string_view::npos ? FText.size() : found;
            if (start < stop && FText[start] == '$') {
                Directive(FText.substr(start + 1, stop - start - 1));
            }
            FAt = found == std::string_view::npos ? FText.size() : found + end.size();
            return {};
        }
        if (At("//")) {
            const std::size_t lineEnd = FText.find('\n', FAt);
            FAt = lineEnd == std::string_view::npos ? FText.size() : lineEnd;
            return {};
        }
        if (c == '\'') {
            ++FAt;
            while (FAt < FText.size()) {
                const char d = FText[FAt++];
                if (d == '\'' && Peek() == '\'') {
                    ++FAt;
                } else if (d == '\'' || d == '\n') {
                    break;
                }
            }
            return {};
        }
        if (IsIdentifierStart(c) || NameAt(FAt)) {
            return Word();
        }
        if (const std::size_t size = PlaceholderAt(FAt)) {
            FAt += size; // a declaration's or a format's placeholder
            return {};
        }
        if (c == '$' || c == '#' || c == '%' || c == '&' || IsDigit(c)) {
            Number();
            return {};
        }
        TToken symbol;
        symbol.kind = TToken::TKind::Symbol;
        symbol.text = std::string(1, c);
        ++FAt;
        if ((c == ':' && Peek() == '=') || (c == '.' && Peek() == '.')) {
            symbol.text += FText[FAt++];
        }
        return symbol;
    }

    // An identifier, or one with the name's placeholder inside.
    TToken Word()
    {
        TToken token;
        token.kind = TToken::TKind::Identifier;
        bool named = false;
        while (FAt < FText.size()) {
            if (NameAt(FAt) && !named) {
                named = true;
                token.prefix = std::move(token.text);
                token.text.clear();
                FAt += NamePlaceholder.size();
            } else if (IsIdentifierByte(FText[FAt])) {
                token.text += FText[FAt++];
            } else {
                break;
            }
        }
        if (named) {
            token.kind = TToken::TKind::Name;
            token.suffix = std::move(token.text);
            token.text.clear();
        }
        return token;
    }

    // Numbers and character codes: $FF, %101, &17, #13, #$0D, 1.5e3; "&"
    // before an identifier only lets it be a keyword's spelling.
    void Number() noexcept
    {
        const char c = FText[FAt++];
        if (c == '&' && IsIdentifierStart(Peek())) {
            return;
        }
        if (c == '$' || (c == '#' && Peek() == '$')) {
            FAt += c == '#' ? 1 : 0;
            while (IsHexDigit(Peek())) {
                ++FAt;
            }
            return;
        }
        while (IsDigit(Peek())) {
            ++FAt;
        }
        if (!IsDigit(c)) {
            return;
        }
        if (Peek() == '.' && IsDigit(Peek(1))) {
            ++FAt;
            while (IsDigit(Peek())) {
                ++FAt;
            }
        }
        if ((Peek() == 'e' || Peek() == 'E') &&
            (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
            FAt += 2;
            while (IsDigit(Peek())) {
                ++FAt;
            }
        }
    }
};

bool IsSymbol(const TToken& token, std::string_view symbol) noexcept
{
    return token.kind == TToken::TKind::Symbol && token.text == symbol;
}

bool IsWord(const TToken& token, std::string_view word) noexcept
{
    return token.kind == TToken::TKind::Identifier && EqualIgnoringCase(token.text, word);
}

using TSpellings = std::map<std::string, std::string>; // folded: as first spelt

void Add(TSpellings& to, const std::string& spelt)
{
    to.emplace(Folded(spelt), spelt);
}

const std::string* Find(const TSpellings& in, std::string_view folded)
{
    const auto found = in.find(std::string(folded));
    return found == in.end() ? nullptr : &found->second;
}

bool IsDirective(const TToken& token) noexcept
{
    return token.kind == TToken::TKind::Identifier &&
           (EqualIgnoringCase(token.text, "inline") ||
            std::any_of(std::begin(Directives), std::end(Directives),
                        [&](std::string_view word) { return EqualIgnoringCase(token.text, word); }));
}

// The identifiers of the template by what it does with them.
struct TTemplateNames {
    bool isUnit = false;
    TSpellings global;   // declared outside every routine and record
    TSpellings exported; // of those, the ones of a unit's interface
    TSpellings used;     // named where no declaration of the template is in scope
    std::vector<std::pair<std::string, std::string>> nameParts; // prefix, suffix
};

// A routine while its heading and body are read: what it declares (its
// parameters, Result, its locals) hides what lies outside.
struct TRoutine {
    TSpellings locals;
    std::size_t headingEnd = 0; // the ";" after its directives
    bool hasBody = false;
    bool bodyBegun = false;
    int blocks = 0; // begin, case, try, asm not yet closed by end
};

// Where a routine's heading, directives included, ends, and whether a body
// follows it (not for "external" and "forward").
std::size_t HeadingEnd(const std::vector<TToken>& tokens, std::size_t name, bool& bodyless)
{
    std::size_t at = name + 1;
    int depth = 0;
    for (; at < tokens.size(); ++at) {
        if (IsSymbol(tokens[at], "(")) {
            ++depth;
        } else if (IsSymbol(tokens[at], ")")) {
            --depth;
        } else if (depth == 0 && IsSymbol(tokens[at], ";")) {
            break;
        }
    }
    while (at + 1 < tokens.size() && IsDirective(tokens[at + 1])) {
        bodyless = bodyless || IsWord(tokens[at + 1], "external") || IsWord(tokens[at + 1], "forward");
        ++at;
        while (at < tokens.size() && !IsSymbol(tokens[at], ";")) {
            ++at;
        }
    }
    return at;
}

TTemplateNames Scan(std::string_view text)
{
    const std::vector<TToken> tokens = TTokenizer(text).Tokens();
    TTemplateNames names;
    std::vector<TRoutine> routines;
    bool inInterface = false;
    int parentheses = 0;
    int records = 0;
    const auto inScope = [&](const std::string& spelt) {
        const std::string folded = Folded(spelt);
        return std::any_of(routines.begin(), routines.end(),
                           [&](const TRoutine& routine) { return Find(routine.locals, folded) != nullptr; });
    };
    const auto declare = [&](const std::string& spelt) {
        if (records > 0) {
            return; // a field, found through its record
        }
        if (!routines.empty()) {
            Add(routines.back().locals, spelt);
        } else if (parentheses == 0) {
            Add(names.global, spelt);
            if (inInterface) {
                Add(names.exported, spelt);
            }
        }
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TToken& token = tokens[i];
        const TToken* before = i > 0 ? &tokens[i - 1] : nullptr;
        while (!routines.empty() && !routines.back().hasBody && i > routines.back().headingEnd) {
            routines.pop_back();
        }
        if (token.kind == TToken::TKind::Symbol) {
            parentheses += token.text == "(" ? 1 : token.text == ")" ? -1 : 0;
            continue;
        }
        if (token.kind == TToken::TKind::Name) {
            if (before != nullptr && IsWord(*before, "unit") && token.prefix.empty() && token.suffix.empty()) {
                names.isUnit = true;
            }
            if (!token.prefix.empty() || !token.suffix.empty()) {
                names.nameParts.emplace_back(token.prefix, token.suffix);
            }
            continue;
        }
        if (before != nullptr && IsSymbol(*before, ".")) {
            continue; // a field or a member, found in its record or unit
        }
        const bool routineWord = IsWord(token, "procedure") || IsWord(token, "function") ||
                                 IsWord(token, "constructor") || IsWord(token, "destructor");
        if (routineWord && parentheses == 0 && records == 0 && i + 1 < tokens.size() &&
            tokens[i + 1].kind == TToken::TKind::Identifier) {
            declare(tokens[i + 1].text);
            bool bodyless = inInterface;
            TRoutine routine;
            routine.headingEnd = HeadingEnd(tokens, i + 1, bodyless);
            routine.hasBody = !bodyless;
            if (IsWord(token, "function")) {
                Add(routine.locals, "Result");
            }
            routines.push_back(std::move(routine));
            ++i;
            continue;
        }
        if (IsPascalKeyword(token.text)) {
            TRoutine* routine = routines.empty() ? nullptr : &routines.back();
            if (IsWord(token, "interface") && parentheses == 0 && records == 0 && routine == nullptr) {
                inInterface = true;
            } else if (IsWord(token, "implementation")) {
                inInterface = false;
            } else if (IsWord(token, "record") || ((IsWord(token, "object") || IsWord(token, "class")) &&
                                                   !(before != nullptr && IsWord(*before, "of")))) {
                ++records;
            } else if (IsWord(token, "end") && records > 0) {
                --records;
            } else if (routine != nullptr && routine->hasBody &&
                       (IsWord(token, "begin") || IsWord(token, "asm") || IsWord(token, "case") ||
                        IsWord(token, "try"))) {
                routine->bodyBegun = routine->bodyBegun || routine->blocks == 0;
                ++routine->blocks;
            } else if (routine != nullptr && IsWord(token, "end") && routine->blocks > 0 && --routine->blocks == 0 &&
                       routine->bodyBegun) {
                routines.pop_back();
            }
            if (IsWord(token, "asm")) {
                // Up to its end the words are registers, instructions and
                // local labels (eax, movdqu, @@Done), which no unit's name
                // hides: the templates' asm names no Pascal identifier.
                while (i + 1 < tokens.size() && !IsWord(tokens[i + 1], "end")) {
                    ++i;
                }
            }
            continue;
        }
        // Declared: in a list that ends in ":" (variables, fields,
        // parameters), or before "=" where a declaration of a type or
        // constant begins.
        std::size_t next = i + 1;
        while (next + 1 < tokens.size() && IsSymbol(tokens[next], ",") &&
               tokens[next + 1].kind == TToken::TKind::Identifier) {
            next += 2;
        }
        const bool declared =
            (next < tokens.size() && IsSymbol(tokens[next], ":")) ||
            (i + 1 < tokens.size() && IsSymbol(tokens[i + 1], "=") &&
             (before == nullptr || IsSymbol(*before, ";") || IsWord(*before, "type") || IsWord(*before, "const")));
        if (declared) {
            declare(token.text);
        } else if (!IsDirective(token) && !inScope(token.text)) {
            Add(names.used, token.text);
        }
    }
    return names;
}

} // namespace

std::optional<TNameClash> FindNameClash(std::string_view templateText, std::string_view name,
                                        std::span<const std::string_view> filled)
{
    TTemplateNames names = Scan(templateText);
    for (const std::string_view constant : filled) {
        Add(names.global, std::string(constant));
    }
    std::erase_if(names.used, [&](const auto& entry) { return Find(names.global, entry.first) != nullptr; });
    const std::string folded = Folded(name);
    if (folded == "system" || folded == "objpas") {
        return TNameClash{TNameClashKind::CompilerUnit, std::string(name), {}};
    }
    if (const std::string* spelt = Find(names.used, folded)) {
        return TNameClash{TNameClashKind::UsedIdentifier, *spelt, {}};
    }
    if (names.isUnit) {
        if (const std::string* spelt = Find(names.exported, folded)) {
            return TNameClash{TNameClashKind::InterfaceIdentifier, *spelt, {}};
        }
    }
    for (const auto& [prefix, suffix] : names.nameParts) {
        const std::string made = prefix + std::string(name) + suffix;
        const std::string madeFolded = Folded(made);
        const std::string* spelt = Find(names.global, madeFolded);
        spelt = spelt != nullptr ? spelt : Find(names.used, madeFolded);
        if (spelt != nullptr || IsPascalKeyword(made)) {
            return TNameClash{TNameClashKind::MadeIdentifier, spelt != nullptr ? *spelt : made,
                              prefix + std::string(NamePlaceholder) + suffix};
        }
    }
    return std::nullopt;
}

} // namespace corvane
