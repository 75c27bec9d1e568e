#pragma once
#include <QHash>
#include <QStringView>

// The RTF control words the reader knows, and what each does; every other word is read and ignored.
namespace RtfControlWords
{

enum class Word {
    Par,
    Line,
    Tab,
    SectionEnd, // \sect, \page: end the paragraph they interrupt, if any
    Cell,
    Row,
    Plain,
    Pard,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    Font,
    FontSize,
    Color,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    UnicodeSkip,
    Unicode,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    DefaultFont,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    Character, // a word that stands for one character
    FontTable,
    ColorTable,
    Upr,
    Ud,
    Skip, // a destination whose text is not part of the document's text
};

struct WordInfo {
    Word kind = Word::Skip;
    char16_t character = 0;
};

// The words by name.
const QHash<QStringView, WordInfo>& Words();

} // namespace RtfControlWords
