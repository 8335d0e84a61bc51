#ifndef CONTROLS_H
#define CONTROLS_H

#include "common/timebases.h"
#include "window/captions.h"

#include <QRect>

#include <array>

// The window's controls as laid out: object name, parent, geometry in
// twips (1440 to the inch, 15 to the pixel at 96 dots per inch; inside a
// frame relative to the frame), tab index, caption and what each is for.
// The window builds itself from this table, and the tests and scripts that
// drive it find the controls by it.
namespace controls {

inline constexpr int TwipsPerPixel = 15;
inline constexpr int ClientWidthTwips = 8850;
inline constexpr int ClientHeightTwips = 6315;

enum class Kind { TextBox, Button, PictureBox, Frame, Label, ScrollBar, Option };

struct Control
{
    const char *name;
    Kind kind;
    const char *parent; // "Form1" or a frame
    int left, top, width, height;
    int tabIndex;
    const char *caption; // UTF-8; empty when the control has none
    const char *meaning; // in English
};

inline constexpr std::array<Control, 23> Table{{
    {"Text2", Kind::TextBox, "Form1", 7680, 1080, 1095, 375, 0, "", "last sample received"},
    {"Command1", Kind::Button, "Form1", 7680, 2520, 1095, 375, 1, caption::StartSampling, "start / stop sampling"},
    {"Command2", Kind::Button, "Form1", 7680, 3120, 1095, 375, 2, caption::Connect, "connect / disconnect the serial port"},
    {"Command4", Kind::Button, "Form1", 7680, 1920, 1095, 375, 3, caption::Clear, "clear the plot and the last sample"},
    {"Picture1", Kind::PictureBox, "Form1", 1440, 600, 6015, 4815, 4, "", "plot area"},
    {"Frame1", Kind::Frame, "Form1", 240, 2760, 1095, 1935, 5, caption::TimeBaseFrame, "time base (S: seconds)"},
    {"Frame2", Kind::Frame, "Form1", 240, 1080, 1095, 1215, 8, caption::VerticalFrame, "vertical range (V: volts)"},
    {"Label1", Kind::Label, "Form1", 4680, 5640, 2535, 615, 13, "", "status line"},
    {"HScroll2", Kind::ScrollBar, "Form1", 1200, 5400, 6495, 150, 14, "", "cursor position"},
    {"Text6", Kind::TextBox, "Form1", 120, 5760, 2295, 270, 15, caption::InitialReadout, "cursor readout"},
    {"Label4", Kind::Label, "Form1", 120, 5280, 495, 255, 16, caption::ReadoutLabel, "caption of the cursor readout"},
    {"Command3", Kind::Button, "Form1", 7680, 4080, 1095, 375, 19, caption::Exit, "exit"},
    {"Option12", Kind::Option, "Frame2", 120, 240, 855, 180, 17, timebase::StartUp::rangeCaption, "vertical range mark at start-up, no action"},
    {"Option4", Kind::Option, "Frame2", 120, 480, 855, 180, 9, timebase::rangeOf("Option4").caption, "chooses its vertical range"},
    {"Option5", Kind::Option, "Frame2", 120, 720, 855, 150, 10, timebase::rangeOf("Option5").caption, "chooses its vertical range"},
    {"Option6", Kind::Option, "Frame2", 120, 960, 855, 150, 11, timebase::rangeOf("Option6").caption, "chooses its vertical range"},
    {"Option13", Kind::Option, "Frame1", 120, 240, 735, 255, 18, timebase::StartUp::timeBaseCaption, "time base mark at start-up, no action"},
    {"Option14", Kind::Option, "Frame1", 120, 480, 735, 180, 20, timebase::timeBaseOf("Option14").caption, "chooses its time base"},
    {"Option3", Kind::Option, "Frame1", 120, 720, 735, 150, 12, timebase::timeBaseOf("Option3").caption, "chooses its time base"},
    {"Option1", Kind::Option, "Frame1", 120, 840, 735, 255, 6, timebase::timeBaseOf("Option1").caption, "chooses its time base"},
    {"Option2", Kind::Option, "Frame1", 120, 1080, 735, 180, 7, timebase::timeBaseOf("Option2").caption, "chooses its time base"},
    {"Option15", Kind::Option, "Frame1", 120, 1320, 735, 180, 21, timebase::timeBaseOf("Option15").caption, "chooses its time base"},
    {"Option16", Kind::Option, "Frame1", 120, 1560, 735, 180, 22, timebase::timeBaseOf("Option16").caption, "chooses its time base"},
}};

constexpr bool sameName(const char *a, const char *b)
{
    return timebase::sameText(a, b);
}

// The control of that name, nullptr for a name the window does not use.
constexpr const Control *find(const char *name)
{
    for (const Control &c : Table) {
        if (sameName(c.name, name))
            return &c;
    }
    return nullptr;
}

// The control of that name; a name not in the table does not compile where
// the result is a constant, and throws elsewhere.
constexpr const Control &byName(const char *name)
{
    if (const Control *c = find(name))
        return *c;
    throw "no control of this name";
}

// Geometry in pixels at 96 dots per inch, relative to its parent.
constexpr QRect pixelRect(const Control &c)
{
    return {c.left / TwipsPerPixel, c.top / TwipsPerPixel, c.width / TwipsPerPixel,
            c.height / TwipsPerPixel};
}

// Geometry in the window's pixels, through its frame for an option.
constexpr QRect windowRect(const Control &c)
{
    QRect r = pixelRect(c);
    if (!sameName(c.parent, "Form1"))
        r.translate(pixelRect(byName(c.parent)).topLeft());
    return r;
}

} // namespace controls

#endif // CONTROLS_H
