/*
 * Lays out one paragraph as lines of glyphs in visual order. The text is split into runs and
 * shaped once as a whole; Break chooses line ends from those widths, and ShapeLine emits each
 * line, reusing the shaped glyphs of runs the breaks left alone. Results are appended to the
 * caller's vectors, and each LaidLine refers to its glyphs by index. Working buffers are static,
 * so calls must not overlap.
 */
#include "ui/text_layout.h"

#include "ui/bidi_levels.h"
#include "ui/line_breaks.h"

#include <algorithm>

namespace folio::ui {

namespace {

struct Span {
    size_t begin, end;
};

struct Paragraph {
    std::vector<uint8_t> levels;
    std::vector<TextRun> runs;
    std::vector<int> advance;       // 26.6, per character: its cluster's on the first
    std::vector<bool> clusterStart; // a break between characters may fall before it
    std::vector<BreakAfter> breaks;
    std::vector<ShapedGlyph> shaped; // each run's in turn, shaped within the whole paragraph
    std::vector<size_t> runGlyphs;   // where each run starts in `shaped`, then the end
};

// Glyph advances are added to the character their cluster starts at. If characters 4 and 5 form
// one ligature, 4 carries the whole width, 5 has 0 and is no cluster start.
void Measure(std::u32string_view text, FontSet& fonts, Paragraph& p) {
    p.advance.assign(text.size(), 0);
    p.clusterStart.assign(text.size(), false);
    p.shaped.clear();
    p.runGlyphs.clear();
    for (const TextRun& run : p.runs) {
        p.runGlyphs.push_back(p.shaped.size());
        ShapeRun(text, run, run.begin, run.end, 0, text.size(), fonts, p.shaped);
    }
    p.runGlyphs.push_back(p.shaped.size());
    for (const ShapedGlyph& g : p.shaped) {
        p.advance[g.cluster] += g.advance;
        p.clusterStart[g.cluster] = true;
    }
}

// A run inside the line, away from its breaks, shapes as it did in the whole paragraph.
bool ShapedAsMeasured(const TextRun& r, size_t begin, size_t end, size_t length) {
    // An edge made by a break changes the shaping context, while the paragraph's own ends do not.
    // With 20 characters and a line of 0 to 10, a run 0 to 5 is reused and a run 5 to 10 is shaped
    // again.
    return r.begin >= begin && r.end <= end && (r.begin > begin || begin == 0) &&
           (r.end < end || end == length);
}

// Greedy: each line takes as much as fits up to its last allowed break.
void Break(std::u32string_view text, const Paragraph& p, int maxWidth, std::vector<Span>& spans) {
    constexpr size_t kNone = ~size_t{0};
    size_t start = 0, lastBreak = kNone;
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Spaces may run past the width, since ShapeLine trims them. Requiring i > start gives
        // each line at least one character.
        if (i > start && !IsSpace(text[i]) && width + p.advance[i] > maxWidth) {
            size_t next = lastBreak != kNone ? lastBreak + 1 : i;
            // Without an allowed break the line is cut before i, moved back to a cluster start so
            // that a ligature or a letter with its mark stays whole.
            while (lastBreak == kNone && next > start + 1 && !p.clusterStart[next])
                --next;
            spans.push_back({start, next});
            start = next;
            lastBreak = kNone;
            width = 0;
            // Characters after the break move to the new line, so their widths are counted again.
            for (size_t k = start; k < i; ++k)
                width += p.advance[k];
        }
        width += p.advance[i];
        // A mandatory break after the last character is ignored, because the final push already
        // closes that line.
        if (i + 1 < text.size() && p.breaks[i] == BreakAfter::Must) {
            spans.push_back({start, i + 1});
            start = i + 1;
            lastBreak = kNone;
            width = 0;
        } else if (p.breaks[i] == BreakAfter::Allowed) {
            lastBreak = i;
        }
    }
    spans.push_back({start, text.size()});
}

void ShapeLine(std::u32string_view text, const Paragraph& p, Span line, FontSet& fonts,
               std::vector<ShapedGlyph>& glyphs, std::vector<LaidLine>& lines) {
    static std::vector<size_t> runs;
    static std::vector<uint8_t> runLevels;
    static std::vector<int> order;
    // Trailing spaces and control characters such as the newline are dropped before shaping, so
    // they add nothing to the line's width.
    while (line.end > line.begin && (IsSpace(text[line.end - 1]) || text[line.end - 1] < 0x20))
        --line.end;
    runs.clear();
    runLevels.clear();
    for (size_t k = 0; k < p.runs.size(); ++k)
        if (p.runs[k].end > line.begin && p.runs[k].begin < line.end) {
            runs.push_back(k);
            runLevels.push_back(p.runs[k].level);
        }
    VisualOrder(runLevels, order);
    LaidLine laid{glyphs.size(), glyphs.size(), 0};
    // The order holds positions in the line's own list of runs, which lead back to the
    // paragraph's.
    for (int o : order) {
        size_t k = runs[static_cast<size_t>(o)];
        const TextRun& r = p.runs[k];
        if (ShapedAsMeasured(r, line.begin, line.end, text.size()))
            glyphs.insert(glyphs.end(), p.shaped.begin() + static_cast<ptrdiff_t>(p.runGlyphs[k]),
                          p.shaped.begin() + static_cast<ptrdiff_t>(p.runGlyphs[k + 1]));
        else
            ShapeRun(text, r, std::max(r.begin, line.begin), std::min(r.end, line.end), line.begin,
                     line.end, fonts, glyphs);
    }
    laid.end = glyphs.size();
    for (size_t i = laid.begin; i < laid.end; ++i)
        laid.width += glyphs[i].advance;
    lines.push_back(laid);
}

} // namespace

void LayOutParagraph(std::u32string_view text, int maxWidth, FontSet& fonts,
                     std::vector<ShapedGlyph>& glyphs, std::vector<LaidLine>& lines) {
    static Paragraph p;
    static std::vector<Span> spans;
    spans.clear();
    if (text.empty()) {
        // An empty paragraph still yields one line without glyphs, so a blank line keeps its
        // place.
        lines.push_back({glyphs.size(), glyphs.size(), 0});
        return;
    }
    // Each step needs the ones before it: runs need levels, measuring needs runs, and Break needs
    // both widths and break opportunities.
    BidiLevels(text, p.levels);
    ItemizeRuns(text, p.levels, fonts, p.runs);
    Measure(text, fonts, p);
    LineBreaks(text, p.breaks);
    Break(text, p, maxWidth, spans);
    for (Span s : spans)
        ShapeLine(text, p, s, fonts, glyphs, lines);
}

} // namespace folio::ui
