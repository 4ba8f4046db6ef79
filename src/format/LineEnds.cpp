// SPDX-License-Identifier: MIT
#include "LineEnds.h"

#include <algorithm>

namespace corvane {

std::string NormalizeLineEnds(std::string_view text)
{
    std::string result;
    // Room for some LFs growing to CR LF and for a final line end; more growth only reallocates.
    result.reserve(text.size() + text.size() / 16 + 2);
    TStringSink sink(result);
    TLineEndNormalizer normalizer(sink);
    normalizer.Put(text);
    normalizer.Finish();
    return result;
}

void TLineEndNormalizer::Put(std::string_view piece)
{
    while (!FEnded && !piece.empty()) {
        // The CR may have ended the previous piece: "a\r" then "\nb" gives "a\r\nb", not an empty
        // line between.
        if (FAfterCr && piece.front() == '\n') {
            piece.remove_prefix(1); // CR LF is one line end
        }
        FAfterCr = false;
        // The explicit length 3 keeps the NUL in the searched set; min turns "not found" into the
        // piece's end.
        const std::size_t end = std::min(piece.find_first_of(std::string_view("\r\n\0", 3)), piece.size());
        if (end > 0) {
            FSink.Append(piece.substr(0, end));
            FLineOpen = true;
        }
        if (end == piece.size()) {
            return;
        }
        // FLineOpen stays as it is, so Finish() still closes a line cut off by the NUL.
        if (piece[end] == '\0') {
            FEnded = true;
            return;
        }
        FSink.Append("\r\n");
        FLineOpen = false;
        FAfterCr = piece[end] == '\r';
        piece.remove_prefix(end + 1);
    }
}

void TLineEndNormalizer::PutNormalized(std::string_view piece)
{
    if (FEnded || piece.empty()) {
        return;
    }
    FSink.Append(piece);
    FAfterCr = false;
    FLineOpen = !piece.ends_with("\r\n");
}

// Clearing FLineOpen makes a second call add nothing.
void TLineEndNormalizer::Finish()
{
    if (FLineOpen) {
        FSink.Append("\r\n");
        FLineOpen = false;
    }
}

} // namespace corvane
