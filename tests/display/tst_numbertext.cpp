/*
 * Checks the number formatting of the display: numberText(), its trimmed variant and
 * frequencyText(). Hand-written examples pin the format, and three whole ranges of values are then
 * compared with expectedText(), which builds the same text from std::to_chars. A further test
 * changes the default locale to show that the decimal point stays a point.
 */
#include "display/numbertext.h"

#include <QLocale>
#include <QTest>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The same rule, formulated from the C++ library's shortest-general output
// with 15 significant digits rather than from Qt's exponent form.
QString expectedText(double value)
{
    char buffer[64];
    // The sign is left out here and put in front at the end. With 15 digits the general form turns
    // to an exponent from 1E+15 up and below 0.0001.
    auto general = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                 std::chars_format::general, 15);
    std::string plain(buffer, general.ptr);
    auto exponentForm = [&] {
        // This overwrites the buffer, which is harmless because plain already holds its own copy.
        // Fourteen decimals and the digit before the point make the same 15 significant digits.
        auto sci = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                 std::chars_format::scientific, 14);
        std::string s(buffer, sci.ptr);
        const auto e = s.find('e');
        std::string mantissa = s.substr(0, e);
        const int exponent = std::stoi(s.substr(e + 1));
        // The mantissa has a point, so the loop stops there at the latest: 1.00000000000000
        // becomes "1." and then "1".
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
        // The exponent gets at least two digits, so -2 is written as E-02.
        std::string exp = std::to_string(std::abs(exponent));
        if (exp.size() < 2)
            exp = "0" + exp;
        return mantissa + "E" + (exponent < 0 ? "-" : "+") + exp;
    };
    std::string text;
    if (plain.find('e') != std::string::npos) {
        text = exponentForm();
    } else {
        // 0.5 becomes .5, while a plain 0 has no point and keeps its digit.
        if (plain.rfind("0.", 0) == 0)
            plain.erase(0, 1);
        const auto point = plain.find('.');
        // More than 15 decimals force the exponent form. 5/255 is 0.0196078431372549 with 16
        // decimals, so it becomes 1.96078431372549E-02; 6/51 has 15 and stays .117647058823529.
        text = (point != std::string::npos && plain.size() - point - 1 > 15) ? exponentForm() : plain;
    }
    // A value that is not negative gets a space where the minus sign would stand.
    return QString::fromStdString((value < 0 ? "-" : " ") + text);
}

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void systemRanges_data();
    void systemRanges();
    void independentOfLocale();
    void trimmedDropsOnlyTheLeadingSpace();
    void frequencies_data();
    void frequencies();
};

void TestNumberText::examples_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << " 0";
    QTest::newRow("128") << 128.0 << " 128";
    QTest::newRow("0.5") << 0.5 << " .5";
    QTest::newRow("0.04") << 0.04 << " .04";
    QTest::newRow("640/255") << 640.0 / 255 << " 2.50980392156863";
    QTest::newRow("5/255") << 5.0 / 255 << " 1.96078431372549E-02";
    QTest::newRow("6/51") << 6.0 / 51 << " .117647058823529";
    QTest::newRow("255") << 255.0 << " 255";
    QTest::newRow("5") << 5.0 << " 5";
    QTest::newRow("3*0.04") << 3 * 0.04 << " .12";
    QTest::newRow("3200*0.04") << 3200 * 0.04 << " 128";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("negative small") << -5.0 / 255 << "-1.96078431372549E-02";
    QTest::newRow("tiny") << 1e-20 << " 1E-20";
    // The smallest power of ten with 16 digits needs an exponent; the 15-digit number in the next
    // row is still written out.
    QTest::newRow("large") << 1e15 << " 1E+15";
    QTest::newRow("15 digits") << 123456789012345.0 << " 123456789012345";
}

void TestNumberText::examples()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numberText(value), text);
}

void TestNumberText::systemRanges_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("samples 0..255") << 0;
    QTest::newRow("times v*0.04, v 0..3200") << 1;
    QTest::newRow("volts k*5/255, k 0..1275") << 2;
}

// Every number the window ever formats, against the independent formulation.
void TestNumberText::systemRanges()
{
    QFETCH(int, kind);
    const int last = kind == 0 ? 255 : kind == 1 ? 3200 : 1275;
    for (int i = 0; i <= last; ++i) {
        const double value = kind == 0 ? double(i) : kind == 1 ? i * 0.04 : i / 255.0;
        const QString text = numberText(value);
        QCOMPARE(text, expectedText(value));
        // 21 characters is the length of a sign, a digit, the point, 14 decimals and a
        // four-character exponent such as E-02.
        QVERIFY2(text.size() <= 21, qPrintable(text));
    }
}

void TestNumberText::independentOfLocale()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = numberText(640.0 / 255);
    // Restored before the comparison, because QCOMPARE returns from the function on failure and
    // would leave the German locale set for later tests.
    QLocale::setDefault(saved);
    QCOMPARE(text, QStringLiteral(" 2.50980392156863"));
}

void TestNumberText::trimmedDropsOnlyTheLeadingSpace()
{
    QCOMPARE(trimmedNumberText(0), QStringLiteral("0"));
    QCOMPARE(trimmedNumberText(0.04), QStringLiteral(".04"));
    QCOMPARE(trimmedNumberText(-1.5), QStringLiteral("-1.5"));
}

void TestNumberText::frequencies_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three figures") << 156.25 << QStringLiteral("156Hz");
    QTest::newRow("decimals kept") << 41.6667 << QStringLiteral("41.7Hz");
    QTest::newRow("trailing zero kept") << 50.0 << QStringLiteral("50.0Hz");
    QTest::newRow("just below 1 kHz") << 999.4 << QStringLiteral("999Hz");
    QTest::newRow("rounds up to 1 kHz") << 999.6 << QStringLiteral("1.00kHz");
    QTest::newRow("1 kHz") << 1000.0 << QStringLiteral("1.00kHz");
    QTest::newRow("kHz") << 1250.0 << QStringLiteral("1.25kHz");
    QTest::newRow("the default top") << 6250.0 << QStringLiteral("6.25kHz");
    QTest::newRow("tens of kHz") << 12345.0 << QStringLiteral("12.3kHz");
}

void TestNumberText::frequencies()
{
    QFETCH(double, hz);
    QFETCH(QString, expected);
    QCOMPARE(frequencyText(hz), expected);
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
