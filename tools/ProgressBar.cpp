/*
 * Turns a fraction into either a redrawn bar or one line per tenth, remembering what was last
 * shown to suppress repeats. Finish goes through Update and EndLine, which clears that memory for
 * the next run.
 */
#include "tools/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace orvtools {

ProgressBar::ProgressBar(std::ostream& out, int width, Style style)
    : out_(out), width_(std::max(1, width)), style_(style) {}

std::string ProgressBar::Render(double fraction) const {
    double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // Floor, not round: the bar shows 100% only when the work is really done.
    int cells = int(std::floor(f * width_));
    int percent = int(std::floor(f * 100.0));
    char tail[8];
    // Padding to three digits keeps every bar equally long, so each redraw covers the previous one
    // completely.
    std::snprintf(tail, sizeof tail, " %3d%%", percent);
    std::string text;
    text.reserve(std::size_t(width_) + 8);
    text += '[';
    text.append(std::size_t(cells), '#');
    text.append(std::size_t(width_ - cells), '.');
    text += ']';
    text += tail;
    return text;
}

void ProgressBar::Update(double fraction) {
    if (style_ == Style::Lines) {
        const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
        const int tenths = int(std::floor(f * 10.0));
        // Lines only move forward: 0.57 prints 50%, and a later 0.4 prints nothing.
        if (tenths <= tenthsShown_) return;
        tenthsShown_ = tenths;
        out_ << "progress: " << tenths * 10 << "%\n" << std::flush;
        return;
    }
    std::string text = Render(fraction);
    if (text == shown_) return;
    shown_ = text;
    out_ << '\r' << text << std::flush;
}

void ProgressBar::Finish() {
    Update(1.0);
    EndLine();
}

void ProgressBar::EndLine() {
    // Reset before the early return, because in Lines style shown_ stays empty.
    tenthsShown_ = 0;
    if (shown_.empty()) return;
    out_ << '\n' << std::flush;
    shown_.clear();
}

} // namespace orvtools
