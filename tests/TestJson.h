// SPDX-License-Identifier: MIT
// Just enough JSON for test-vector files: objects, arrays, strings, numbers,
// true, false and null. Throws std::runtime_error on anything malformed.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::test {

// Parses a JSON text by recursive descent into a tree in which each value owns its children. One
// offset, passed by reference, runs through the parsing functions, and each leaves it just after
// what it has read. ParseValue chooses by the first character and calls itself for items and
// members. Errors in the text are thrown with their offset. Afterwards the accessors for numbers,
// arrays and objects check the kind before they read.
class TJson {
public:
    enum class TKind { Null, Boolean, Number, String, Array, Object };

    TKind Kind() const { return FKind; }
    // A string's text, or a number's digits as written.
    const std::string& Text() const { return FText; }
    // Digits become a number only here, so one too large for long long still parses and throws
    // std::out_of_range when it is asked for.
    long long Integer() const { return std::stoll(Expect(TKind::Number).FText); }
    const std::vector<TJson>& Items() const { return Expect(TKind::Array).FItems; }

    // A member of an object; throws when there is none of that name.
    const TJson& operator[](std::string_view name) const
    {
        const TJson* member = Find(name);
        if (member == nullptr) {
            throw std::runtime_error("JSON object has no member " + std::string(name));
        }
        return *member;
    }
    // Searches in file order, so the first of two members with the same name wins. The pointer
    // leads into this value and must not outlive it. A missing name gives null, but a value that
    // is no object throws.
    const TJson* Find(std::string_view name) const
    {
        for (const auto& [key, value] : Expect(TKind::Object).FMembers) {
            if (key == name) {
                return &value;
            }
        }
        return nullptr;
    }

    static TJson Parse(std::string_view text)
    {
        std::size_t at = 0;
        TJson value = ParseValue(text, at);
        SkipSpace(text, at);
        // The text must hold one value and nothing but blanks after it: "1 2" fails at offset 2.
        if (at != text.size()) {
            Fail(at, "text after the value");
        }
        return value;
    }

private:
    TKind FKind = TKind::Null;
    // For true, false and null this holds the word itself; for arrays and objects it stays empty.
    std::string FText;
    std::vector<TJson> FItems;
    // A vector of pairs rather than a map, which keeps the members in file order.
    std::vector<std::pair<std::string, TJson>> FMembers;

    // Returns the value itself, so that the check and the access fit in one expression.
    const TJson& Expect(TKind kind) const
    {
        if (FKind != kind) {
            throw std::runtime_error("JSON value of another type");
        }
        return *this;
    }

    [[noreturn]] static void Fail(std::size_t at, const char* what)
    {
        throw std::runtime_error("JSON: " + std::string(what) + " at offset " + std::to_string(at));
    }

    static void SkipSpace(std::string_view text, std::size_t& at)
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) {
            ++at;
        }
    }

    // Skips blanks, then demands c and steps over it. The end of the text counts as a wrong
    // character, which is how unclosed strings, arrays and objects are reported.
    static void Take(std::string_view text, std::size_t& at, char c)
    {
        SkipSpace(text, at);
        if (at >= text.size() || text[at] != c) {
            Fail(at, "unexpected character");
        }
        ++at;
    }

    // Four hex digits give at most 0xFFFF, so three bytes are the longest form needed. 0xE9 takes
    // the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 make C3 A9.
    static void AppendUTF8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Expects the offset at the opening quote or at blanks before it, and returns the text with
    // its escapes resolved.
    static std::string ParseString(std::string_view text, std::size_t& at)
    {
        Take(text, at, '"');
        std::string out;
        while (at < text.size() && text[at] != '"') {
            char c = text[at++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= text.size()) {
                Fail(at, "unfinished escape");
            }
            c = text[at++];
            switch (c) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                // Checked first, since substr would quietly hand over fewer than four digits at
                // the end of the text.
                if (at + 4 > text.size()) {
                    Fail(at, "short \\u escape");
                }
                AppendUTF8(out, static_cast<unsigned>(std::stoul(std::string(text.substr(at, 4)), nullptr, 16)));
                at += 4;
                break;
            default:
                out += c;
                break; // \" \\ \/
            }
        }
        // The loop stops at a quote or at the end of the text, so no blanks are skipped here, and
        // a string without its closing quote fails.
        Take(text, at, '"');
        return out;
    }

    static TJson ParseValue(std::string_view text, std::size_t& at)
    {
        SkipSpace(text, at);
        if (at >= text.size()) {
            Fail(at, "missing value");
        }
        TJson value;
        const char c = text[at];
        if (c == '{') {
            value.FKind = TKind::Object;
            Take(text, at, '{');
            // With the blanks gone, "{ }" ends the loop before a name is looked for.
            SkipSpace(text, at);
            while (at < text.size() && text[at] != '}') {
                std::string name = ParseString(text, at);
                Take(text, at, ':');
                // std::move is only a cast here: name is emptied inside emplace_back, after
                // ParseValue has returned or thrown.
                value.FMembers.emplace_back(std::move(name), ParseValue(text, at));
                SkipSpace(text, at);
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    SkipSpace(text, at);
                }
            }
            Take(text, at, '}');
        } else if (c == '[') {
            value.FKind = TKind::Array;
            Take(text, at, '[');
            SkipSpace(text, at);
            while (at < text.size() && text[at] != ']') {
                value.FItems.push_back(ParseValue(text, at));
                SkipSpace(text, at);
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    SkipSpace(text, at);
                }
            }
            Take(text, at, ']');
        } else if (c == '"') {
            value.FKind = TKind::String;
            value.FText = ParseString(text, at);
        } else if (text.substr(at, 4) == "true" || text.substr(at, 4) == "null") {
            value.FKind = text[at] == 't' ? TKind::Boolean : TKind::Null;
            value.FText = std::string(text.substr(at, 4));
            at += 4;
        } else if (text.substr(at, 5) == "false") {
            value.FKind = TKind::Boolean;
            value.FText = "false";
            at += 5;
        } else {
            const std::size_t start = at;
            while (at < text.size() && std::string_view("+-0123456789.eE").find(text[at]) != std::string_view::npos) {
                ++at;
            }
            // Nothing was consumed, so the character starts no kind of value. Without this check
            // an empty number would be returned.
            if (at == start) {
                Fail(at, "unexpected character");
            }
            value.FKind = TKind::Number;
            // Kept as written, with no rounding: -1.50 stays "-1.50".
            value.FText = std::string(text.substr(start, at - start));
        }
        return value;
    }
};

// A test-vector file of CORVANE_TEST_VECTOR_DIR; nothing when it is not
// there (the tests that need it skip). Throws when it is not valid JSON.
inline std::optional<TJson> LoadTestVectors(std::string_view fileName)
{
    std::ifstream file(std::string(CORVANE_TEST_VECTOR_DIR) + "/" + std::string(fileName), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return TJson::Parse(text.str());
}

} // namespace corvane::test
