#ifndef COLUMNRUNS_H
#define COLUMNRUNS_H

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

// Which pixels a one-pixel line sets, as vertical pieces per column, with no
// image behind it: the drawing surface's lines, its dirty rows and the solid
// trace's gathering all walk the same pixels. Width and Height are the image
// the pieces are clipped to.
namespace columnruns {

// The steps 0..delta of a walk from start by step (+1 or -1) that stay within
// lo..hi; first > last when none does.
struct StepRange
{
    int first;
    int last;
};

constexpr StepRange stepsWithin(int start, int delta, int step, int lo, int hi)
{
    if (step > 0)
        return {std::max(0, lo - start), std::min(delta, hi - start)};
    return {std::max(0, start - hi), std::min(delta, start - lo)};
}

// The pixels of a one-pixel line from a to b, one pixel per step along the
// major axis (y when the line is at least as steep as a diagonal), the minor
// coordinate rounded to nearest, halves away from a; closed-form, so
// clipping the major axis first does not change which pixels are chosen.
// Given clipped to the image, as one or more vertical pieces per column:
// run(x, y0, y1), y0 the piece's first row along the line, the pieces in
// the order the line passes them.
template <int Width, int Height, typename Run>
void forEachColumnRun(int ax, int ay, int bx, int by, Run &&run)
{
    const int dx = std::abs(bx - ax);
    const int dy = std::abs(by - ay);
    const int sx = bx >= ax ? 1 : -1;
    const int sy = by >= ay ? 1 : -1;
    if (dy >= dx) {
        const StepRange steps = stepsWithin(ay, dy, sy, 0, Height - 1);
        const int first = steps.first, last = steps.last;
        if (first > last)
            return;
        if (dx == 0) {
            if (unsigned(ax) < unsigned(Width))
                run(ax, ay + sy * first, ay + sy * last);
            return;
        }
        // Step i lies in column offset floor((2 i dx + dy) / (2 dy)), so
        // column offset j > 0 starts at step ceil((2 j - 1) dy / (2 dx)).
        const qint64 twoDx = 2 * qint64(dx);
        const qint64 twoDy = 2 * qint64(dy);
        const auto columnOf = [&](int i) { return int((i * twoDx + dy) / twoDy); };
        const auto startOf = [&](int j) {
            return int(((2 * qint64(j) - 1) * dy + twoDx - 1) / twoDx);
        };
        const int lastColumn = columnOf(last);
        int from = first;
        for (int j = columnOf(first); j <= lastColumn; ++j) {
            const int to = std::min(last, startOf(j + 1) - 1);
            const int x = ax + sx * j;
            if (from <= to && unsigned(x) < unsigned(Width))
                run(x, ay + sy * from, ay + sy * to);
            from = to + 1;
        }
        return;
    }
    const StepRange steps = stepsWithin(ax, dx, sx, 0, Width - 1);
    const int first = steps.first, last = steps.last;
    if (first > last)
        return;
    const qint64 twoMajor = 2 * qint64(dx);
    const qint64 twoMinor = 2 * qint64(dy);
    const qint64 start = qint64(first) * twoMinor + dx;
    int y = ay + sy * int(start / twoMajor);
    qint64 rest = start % twoMajor;
    int x = ax + sx * first;
    for (int i = first; i <= last; ++i, x += sx) {
        if (unsigned(y) < unsigned(Height))
            run(x, y, y);
        rest += twoMinor;
        if (rest >= twoMajor) {
            rest -= twoMajor;
            y += sy;
        }
    }
}

// The pixels of solid one-pixel lines of one colour, gathered per column as
// one pending vertical run, so that a pixel crossed by many lines in a row
// is mostly written once. A run apart from the pending one of its column has
// the pending one written out first; all runs share the colour, so the
// order of writing does not matter.
template <int Width, int Height, typename WriteRun>
class ColumnRuns
{
public:
    // writeRun(x, top, bottom) sets the pixels of column x from row top to
    // row bottom.
    explicit ColumnRuns(WriteRun writeRun) : m_writeRun(std::move(writeRun))
    {
        m_top.fill(Height);
        m_bottom.fill(-1);
    }

    // The pixels of a solid one-pixel line.
    void addLine(int ax, int ay, int bx, int by)
    {
        forEachColumnRun<Width, Height>(ax, ay, bx, by,
                                        [this](int x, int y0, int y1) { add(x, y0, y1); });
    }

    // Rows y0 to y1 of column x (in either order, within the image): merged
    // into the pending run when they overlap or touch it.
    void add(int x, int y0, int y1)
    {
        const int top = std::min(y0, y1);
        const int bottom = std::max(y0, y1);
        qint16 &pendingTop = m_top[std::size_t(x)];
        qint16 &pendingBottom = m_bottom[std::size_t(x)];
        if (pendingTop > pendingBottom) {
            m_left = std::min(m_left, x);
            m_right = std::max(m_right, x);
        } else if (bottom + 1 >= pendingTop && top <= pendingBottom + 1) {
            pendingTop = qint16(std::min<int>(pendingTop, top));
            pendingBottom = qint16(std::max<int>(pendingBottom, bottom));
            return;
        } else {
            m_writeRun(x, int(pendingTop), int(pendingBottom));
        }
        pendingTop = qint16(top);
        pendingBottom = qint16(bottom);
    }

    // Writes every pending run, column by column from the left.
    void flush()
    {
        for (int x = m_left; x <= m_right; ++x) {
            qint16 &pendingTop = m_top[std::size_t(x)];
            qint16 &pendingBottom = m_bottom[std::size_t(x)];
            if (pendingTop <= pendingBottom)
                m_writeRun(x, int(pendingTop), int(pendingBottom));
            pendingTop = qint16(Height);
            pendingBottom = qint16(-1);
        }
        m_left = Width;
        m_right = -1;
    }

private:
    WriteRun m_writeRun;
    std::array<qint16, Width> m_top;
    std::array<qint16, Width> m_bottom;
    int m_left = Width;
    int m_right = -1;
};

} // namespace columnruns

#endif // COLUMNRUNS_H
