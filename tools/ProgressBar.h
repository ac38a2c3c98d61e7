#pragma once
// A one-line progress bar on a text stream: "[##########..........]  50%", redrawn in place with a
// carriage return. It writes only when what it shows changes, so it may be updated as often as wanted.

#include <iosfwd>
#include <string>

namespace orvtools {

class ProgressBar {
public:
    // Draws on `out`, which must outlive the bar; `width` is the number of cells between the brackets.
    explicit ProgressBar(std::ostream& out, int width = 40);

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
    std::string shown_; // the text last written; empty before the first update
};

} // namespace orvtools
