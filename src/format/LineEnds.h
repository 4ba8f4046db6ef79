// SPDX-License-Identifier: MIT
// Line ends as the generated files and the message readers take them: CR,
// LF and CR LF all end a line, CR LF is written.
#pragma once

#include "TextSink.h"

#include <string>
#include <string_view>

namespace corvane {

// The text as a line list gives it back: a line ends at CR, LF or CR LF, the
// first NUL ends the text, and every line, the last one too, is followed by
// CR LF. The empty text (or one starting with NUL) stays empty.
std::string NormalizeLineEnds(std::string_view text);

// NormalizeLineEnds for a text handed over in pieces: Put() passes each
// piece on to the sink as soon as it can, Finish() ends the text.
class TLineEndNormalizer {
public:
    explicit TLineEndNormalizer(TTextSink& sink) noexcept : FSink(sink) {}
    void Put(std::string_view piece);
    // A piece already in the output's form (no NUL, every CR followed by
    // LF, no other LF) that does not begin with LF: passed on as it is,
    // without a look at its bytes.
    void PutNormalized(std::string_view piece);
    void Finish();

private:
    TTextSink& FSink;
    bool FAfterCr = false;  // the last byte was a CR, whose line end is out
    bool FLineOpen = false; // bytes of an unfinished line are out
    bool FEnded = false;    // a NUL has ended the text
};

} // namespace corvane
