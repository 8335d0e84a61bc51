// The number-to-text form over doubles made from the input: every 8 bytes
// as a raw double, every 2 bytes as a cursor position's time and every byte
// as a sample's voltage. Each text must read back as the value rounded to
// 15 significant digits and keep the form's rules. Only the first
// MaxExamined bytes are read, so an input costs at most a fixed amount of
// work however long libFuzzer lets inputs grow.

#include "display/cursorreadout.h"
#include "display/numbertext.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Every value any longer input could give (each aligned double, each byte
// pair, each byte with its mirror byte) is also given by one this long.
constexpr size_t MaxExamined = 256;

[[noreturn]] void fail(const char *what, double value, const QString &text)
{
    std::fprintf(stderr, "fuzz_numbertext: %s: %.17g gave \"%s\"\n", what, value, qPrintable(text));
    std::abort();
}

const QRegularExpression &plainForm()
{
    // Integer digits without a leading zero, or none at all below 1; a
    // fraction that never ends in 0.
    static const QRegularExpression re(QStringLiteral("^(0|[1-9][0-9]*|[1-9][0-9]*\\.[0-9]*[1-9]|\\.[0-9]*[1-9])$"));
    return re;
}

const QRegularExpression &exponentForm()
{
    static const QRegularExpression re(QStringLiteral("^[1-9](\\.[0-9]*[1-9])?E[+-][0-9]{2,3}$"));
    return re;
}

// The value to 15 significant digits, its digits without trailing zeros and
// its decimal exponent, from the C library's own correctly rounded printf.
struct Rounded
{
    double value = 0;
    QByteArray digits;
    int exponent = 0;
};

Rounded fromDigits(QByteArray digits, int exponent)
{
    Rounded r;
    r.value = std::strtod((digits + 'e' + QByteArray::number(exponent - int(digits.size()) + 1)).constData(), nullptr);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    r.digits = digits;
    r.exponent = exponent;
    return r;
}

// The magnitude to 15 digits, to nearest.
Rounded roundTo15(double magnitude)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    const char *e = std::strchr(buffer, 'e');
    QByteArray digits;
    for (const char *p = buffer; p < e; ++p)
        if (*p != '.')
            digits += *p;
    return fromDigits(digits, std::atoi(e + 1));
}

// When the magnitude lies exactly halfway between two 15-digit values, the
// one away from zero. Which way a tie goes is not the form's concern, and the
// values the window shows are never ties.
std::optional<Rounded> awayOnTie(double magnitude)
{
    // glibc prints the exact binary value when asked for enough digits.
    static char exact[1024];
    std::snprintf(exact, sizeof exact, "%.800e", magnitude);
    QByteArray all;
    for (const char *p = exact; *p && *p != 'e'; ++p)
        if (*p != '.')
            all += *p;
    if (all.size() <= 15 || all[15] != '5' || all.mid(16).count('0') != all.size() - 16)
        return std::nullopt;
    QByteArray up = "0" + all.left(15);
    for (qsizetype i = up.size() - 1; i >= 0; --i) {
        if (up[i] != '9') {
            ++up[i];
            break;
        }
        up[i] = '0';
    }
    const bool carried = up[0] != '0';
    const int exponent = std::atoi(std::strchr(exact, 'e') + 1);
    return fromDigits(carried ? up.left(15) : up.mid(1), exponent + (carried ? 1 : 0));
}

int checkNumber(double value)
{
    if (!std::isfinite(value))
        return 0;
    const QString text = numberText(value);
    if (text.isEmpty() || text[0] != QLatin1Char(value < 0 ? '-' : ' '))
        fail("wrong sign character", value, text);
    const QString body = text.mid(1);
    const QString trimmed = trimmedNumberText(value);
    if (trimmed != (value < 0 ? text : body))
        fail("trimmed form is not the text without its leading space", value, text);

    if (value == 0) {
        if (body != QLatin1String("0"))
            fail("zero", value, text);
        return 0;
    }
    const bool exponent = body.contains(QLatin1Char('E'));
    bool ok = false;
    const double back = body.toDouble(&ok);
    Rounded r = roundTo15(std::fabs(value));
    if (ok && back != r.value) {
        if (const std::optional<Rounded> away = awayOnTie(std::fabs(value)); away && back == away->value)
            r = *away;
    }
    if (!(exponent ? exponentForm() : plainForm()).match(body).hasMatch())
        fail("malformed", value, text);

    // Plain needs -exponent-1 zeros and then every digit after the point.
    if (r.exponent < 15) {
        const bool needsExponent = r.exponent < 0 && (-r.exponent - 1) + r.digits.size() > 15;
        if (exponent != needsExponent)
            fail(needsExponent ? "plain form with more than 15 decimals" : "exponent form where plain fits",
                 value, text);
    }
    if (exponent && body.mid(body.indexOf(QLatin1Char('E')) + 1).toInt() != r.exponent)
        fail("wrong exponent", value, text);

    // Reads back as the rounded value, with no more than 15 digits. Near
    // the largest double the rounded value itself is beyond the range.
    if (std::isfinite(r.value) && (!ok || back != r.value))
        fail("does not read back as the value to 15 digits", value, text);
    QString digits = body.left(exponent ? body.indexOf(QLatin1Char('E')) : body.size());
    digits.remove(QLatin1Char('.'));
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 15)
        fail("more than 15 significant digits", value, text);
    return 0;
}

void checkReadout(int v, qint16 sample)
{
    const double time = v * 0.04;
    const double volts = (sample * 5) / 255.0;
    checkNumber(time);
    checkNumber(volts);
    // Cursor times are multiples of 0.04: at most two decimals, never an
    // exponent.
    const QString t = trimmedNumberText(time);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (t.contains(QLatin1Char('E')) || (point >= 0 && t.size() - point - 1 > 2))
        fail("cursor time with more than two decimals", time, t);
    const QString readout = cursorReadout(v, sample);
    if (readout != t + QStringLiteral("ms,") + trimmedNumberText(volts) + QStringLiteral("V"))
        fail("cursor readout is not time ms, volts V", time, readout);
}

} // namespace

// ASan keeps the call stack of every allocation and free, each distinct one
// for good. Its fast unwinder follows frame pointers, which Qt and the C
// library do not keep, so past the second frame it reads whatever the stack
// holds. With the doubles each input puts there, stacks kept coming out new,
// and the process grew by about a megabyte a second for as long as it ran.
// Two frames (the allocator and its caller) are the ones that are sound;
// what is detected is unchanged, and the quarantine of freed memory keeps
// its size (it fills in the first seconds, then the process stays level).
// For deeper stacks in a report, run the failing input again with
// ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0.
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options()
{
    return "malloc_context_size=2";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The form uses "." whatever the locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size = std::min(size, MaxExamined);
    for (size_t i = 0; i + 8 <= size; i += 8) {
        double value;
        std::memcpy(&value, data + i, sizeof value);
        checkNumber(value);
    }
    for (size_t i = 0; i + 2 <= size; i += 2)
        checkReadout((data[i] | (data[i + 1] << 8)) % 3201, qint16(data[i] ^ data[i + 1]));
    for (size_t i = 0; i < size; ++i) {
        checkNumber(data[i]);
        checkNumber(-double(data[i]) / (1 + data[size - 1 - i]));
    }
    return 0;
}
