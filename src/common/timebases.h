#ifndef TIMEBASES_H
#define TIMEBASES_H

#include <array>

// The time bases and vertical ranges the option buttons choose, in plot
// units (a sample every two units). The sweep starts with the spans of
// StartUp; the window's marks show "4ms" and "625" then, options that choose
// nothing themselves.
namespace timebase {

// Choosing a time base moves the cursor back to 0 and redraws it. For the
// short spans the plot is rescaled first, so the cursor is drawn in the new
// system; for the long ones after, so it is still drawn in the old one.
enum class CursorRedraw { InNewSystem, InOldSystem };

struct TimeBase
{
    const char *option;
    const char *caption;
    int span;
    CursorRedraw cursorRedraw;
};

inline constexpr std::array<TimeBase, 6> TimeBases{{
    {"Option14", "1ms", 50, CursorRedraw::InNewSystem},
    {"Option3", "4ms", 200, CursorRedraw::InNewSystem},
    {"Option1", "8ms", 400, CursorRedraw::InNewSystem},
    {"Option2", "16ms", 800, CursorRedraw::InOldSystem},
    {"Option15", "32ms", 1600, CursorRedraw::InOldSystem},
    {"Option16", "64ms", 3200, CursorRedraw::InOldSystem},
}};

// The widest span, which the stored trace holds.
constexpr int widestSpan()
{
    int widest = 0;
    for (const TimeBase &t : TimeBases)
        widest = t.span > widest ? t.span : widest;
    return widest;
}

struct Range
{
    const char *option;
    const char *caption;
    int span;
};

inline constexpr std::array<Range, 3> Ranges{{
    {"Option4", "200", 150},
    {"Option5", "625", 250},
    {"Option6", "800", 300},
}};

// In force at start-up, under the marks of Option13 and Option12.
struct StartUp
{
    static constexpr const char *timeBaseMark = "Option13";
    static constexpr const char *timeBaseCaption = "4ms";
    static constexpr int xSpan = 400;
    static constexpr const char *rangeMark = "Option12";
    static constexpr const char *rangeCaption = "625";
    static constexpr int ySpan = 250;
};

constexpr bool sameText(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The time base an option chooses. An unknown option throws, so that in a
// constant expression it does not compile.
constexpr const TimeBase &timeBaseOf(const char *option)
{
    for (const TimeBase &t : TimeBases) {
        if (sameText(t.option, option))
            return t;
    }
    throw "no time base for this option";
}

constexpr const Range &rangeOf(const char *option)
{
    for (const Range &r : Ranges) {
        if (sameText(r.option, option))
            return r;
    }
    throw "no vertical range for this option";
}

} // namespace timebase

#endif // TIMEBASES_H
