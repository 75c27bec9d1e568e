#pragma once
#include <QChar>

// The characters that make up blanks and bare words in SQL text, the same for the catalog's dialect and for the
// SQLite statements it becomes.
namespace SqlCharacters
{

inline bool IsBlank(QChar c)
{
    return c.isSpace();
}
inline bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
inline bool IsWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || (c.unicode() >= 0x80 && !c.isSpace());
}
inline bool IsWordChar(QChar c)
{
    return IsWordStart(c) || IsDigit(c) || c == QLatin1Char('$');
}

} // namespace SqlCharacters
