// The one rule for where a line of received text ends. The window's input
// box, kestivo-decode and every other source of text hand their text over
// through it, so the same text gives the same lines wherever it comes from.
#pragma once

#include <string>
#include <string_view>

namespace kestivo {

// Receives a text split into lines: the content of the current line in one
// or more pieces, then the break that ends it.
class LineSink {
public:
    // A piece of the current line; never empty, never holds a break.
    virtual void Text(std::u16string_view piece) = 0;
    // The current line ends here; the next piece starts a new line.
    virtual void LineBreak() = 0;

protected:
    ~LineSink() = default;
};

// Splits a text that arrives piece by piece into lines. CR LF, LF, CR,
// U+2028 (line separator) and U+2029 (paragraph separator) each end a line,
// and a byte order mark (U+FEFF) as the text's first character is dropped.
// A piece may be cut anywhere, also between the CR and the LF of a pair:
// the sink hears the same lines however the text was cut. Nothing is held
// back: a line is handed over as soon as its break has arrived.
class LineBreakHandOver {
public:
    void Feed(std::u16string_view text, LineSink& sink);

private:
    bool atStart_ = true;  // no character seen yet: a byte order mark may come
    bool afterCr_ = false; // the last character was CR: an LF now is the same break
};

// Collects the lines as the decode pass's input: CR LF after each line,
// appended to `out`.
class CrLfText final : public LineSink {
public:
    explicit CrLfText(std::u16string& out) : out_(out) {}
    void Text(std::u16string_view piece) override;
    void LineBreak() override;

private:
    std::u16string& out_;
};

// The whole text in the form the decode pass splits at: every line break
// becomes CR LF, a leading byte order mark is dropped. `out` is replaced and
// reused from call to call, so a steady text size allocates nothing.
void HandOverLineBreaks(std::u16string_view text, std::u16string& out);

} // namespace kestivo
