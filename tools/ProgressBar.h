#pragma once
// Progress on a text stream. On a terminal, a one-line bar: "[##########..........]  50%", redrawn in
// place with a carriage return. Elsewhere (a file, a pipe), a line "progress: 50%" each time another
// tenth is done, with no carriage returns. It writes only when what it shows changes, so it may be
// updated as often as wanted.

#include <iosfwd>
#include <string>

namespace orvtools {

class ProgressBar {
public:
    enum class Style { Bar, Lines };

    // Draws on `out`, which must outlive the bar; `width` is the number of cells between the brackets.
    explicit ProgressBar(std::ostream& out, int width = 40, Style style = Style::Bar);

    // Shows `fraction` (clamped to [0, 1]; NaN counts as 0).
    void Update(double fraction);

    // Shows 100% and ends the line. Further updates start a new bar.
    void Finish();

    // Ends the line where the bar stands, when one was drawn. Further updates start a new bar.
    void EndLine();

    // The text of the bar for `fraction`, without the carriage return.
    std::string Render(double fraction) const;

private:
    std::ostream& out_;
    int width_;
    Style style_;
    int tenthsShown_ = 0; // Lines: the tenths already printed
    std::string shown_;   // the text last written; empty before the first update
};

} // namespace orvtools
