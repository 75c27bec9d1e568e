#include "exchange/ImportConversion.h"

#include <QDate>

#include <charconv>
#include <cstring>

namespace ImportConversion
{
std::optional<double> PlainDecimal(QStringView text)
{
    // Longer texts are rare enough to take the general way.
    constexpr qsizetype Longest = 40;
    if (text.isEmpty() || text.size() > Longest)
        return std::nullopt;
    char ascii[Longest];
    qsizetype i = 0;
    if (text[0] == u'-')
        ascii[i++] = '-';
    const qsizetype digitsFrom = i;
    qsizetype point = -1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            ascii[i] = char(c);
        else if (c == u'.' && point < 0 && i > digitsFrom)
            ascii[i] = '.', point = i;
        else
            return std::nullopt;
    }
    if (i == digitsFrom || point == i - 1)
        return std::nullopt; // no digit, or none after the point
    double value = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + i, value);
    if (error != std::errc() || end != ascii + i)
        return std::nullopt;
    return value;
}

bool StoredIsoDate(QStringView text, char (&stored)[19])
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    int number[10] = {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        number[i] = c - u'0';
    }
    const int year = number[0] * 1000 + number[1] * 100 + number[2] * 10 + number[3];
    const int month = number[5] * 10 + number[6];
    const int day = number[8] * 10 + number[9];
    if (year < 100 || !QDate::isValid(year, month, day))
        return false;
    for (int i = 0; i < 10; ++i)
        stored[i] = char(text[i].unicode());
    std::memcpy(stored + 10, " 00:00:00", 9);
    return true;
}
} // namespace ImportConversion
