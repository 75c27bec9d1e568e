/*
 * Builds, once, the table that maps each RTF control word name the reader knows to what it does.
 * Plain words map to their kind. Every underline style maps to Underline. Symbol words map to
 * Character plus the character they stand for. A list of destinations maps to Skip. Words() builds
 * the table on its first call and hands back the same table by reference after that. The keys are
 * QStringViews, so each one must point at text that lives as long as the table.
 */
#include "platform/RtfControlWords.h"

#include <QString>

#include <utility>

namespace RtfControlWords
{

const QHash<QStringView, WordInfo>& Words()
{
    // A function-local static set by a lambda: C++ runs the initialisation exactly once, even when
    // several threads make the first call together.
    static const QHash<QStringView, WordInfo> words = [] {
        QHash<QStringView, WordInfo> w;
        // Several names share a kind so the reader treats them alike: "sect" and "page" both give
        // SectionEnd, "cell" and "nestcell" give Cell, "ql" gives AlignLeft and "qd" gives
        // AlignJustify.
        const std::pair<const char16_t*, Word> plain[] = {
            {u"par", Word::Par},           {u"line", Word::Line},
            {u"tab", Word::Tab},           {u"sect", Word::SectionEnd},
            {u"page", Word::SectionEnd},   {u"cell", Word::Cell},
            {u"nestcell", Word::Cell},     {u"row", Word::Row},
            {u"nestrow", Word::Row},       {u"plain", Word::Plain},
            {u"pard", Word::Pard},         {u"b", Word::Bold},
            {u"i", Word::Italic},          {u"ulnone", Word::UnderlineNone},
            {u"strike", Word::Strike},     {u"striked", Word::Strike},
            {u"v", Word::Hidden},          {u"f", Word::Font},
            {u"fs", Word::FontSize},       {u"cf", Word::Color},
            {u"ql", Word::AlignLeft},      {u"qc", Word::AlignCenter},
            {u"qr", Word::AlignRight},     {u"qj", Word::AlignJustify},
            {u"qd", Word::AlignJustify},   {u"uc", Word::UnicodeSkip},
            {u"u", Word::Unicode},         {u"ansi", Word::Ansi},
            {u"mac", Word::Mac},           {u"pc", Word::Pc},
            {u"pca", Word::Pca},           {u"ansicpg", Word::AnsiCodePage},
            {u"deff", Word::DefaultFont},  {u"fcharset", Word::FontCharset},
            {u"cpg", Word::FontCodePage},  {u"red", Word::Red},
            {u"green", Word::Green},       {u"blue", Word::Blue},
            {u"fonttbl", Word::FontTable}, {u"colortbl", Word::ColorTable},
            {u"upr", Word::Upr},           {u"ud", Word::Ud},
        };
        // The names are u"" literals with static storage, so views onto them stay valid. The
        // character is 0 because these words produce no text themselves.
        for (const auto& [name, kind] : plain)
            w.insert(QStringView(name), {kind, 0});

        // Every underline style shows as an underline; \ulc (its colour) is not one of them.
        for (const char16_t* name :
             {u"ul", u"uld", u"uldash", u"uldashd", u"uldashdd", u"uldb", u"ulhwave", u"ulldash", u"ulth", u"ulthd",
              u"ulthdash", u"ulthdashd", u"ulthdashdd", u"ulthldash", u"ululdbwave", u"ulw", u"ulwave"})
            w.insert(QStringView(name), {Word::Underline, 0});

        // The reader emits each of these characters as text in place of the word, e.g. \emdash
        // becomes U+2014 and \zwbo becomes U+200B.
        const std::pair<const char16_t*, char16_t> characters[] = {
            {u"emdash", 0x2014},  {u"endash", 0x2013},    {u"bullet", 0x2022},    {u"lquote", 0x2018},
            {u"rquote", 0x2019},  {u"ldblquote", 0x201C}, {u"rdblquote", 0x201D}, {u"emspace", 0x2003},
            {u"enspace", 0x2002}, {u"qmspace", 0x2005},   {u"zwj", 0x200D},       {u"zwnj", 0x200C},
            {u"ltrmark", 0x200E}, {u"rtlmark", 0x200F},   {u"zwbo", 0x200B},
        };
        for (const auto& [name, character] : characters)
            w.insert(QStringView(name), {Word::Character, character});

        // Destinations that some writers put without the \* that would tell a reader to skip them. The keys are
        // views into this text, which lives as long as the table.
        static const QString skipped = QStringLiteral(
            "info stylesheet pict object objdata objclass objname header headerl headerr headerf footer footerl "
            "footerr footerf footnote annotation atnid atnauthor atndate atnicn atnref atntime atrfstart atrfend "
            "bkmkstart bkmkend fldinst datafield fldtype formfield listtable listoverridetable revtbl rsidtbl "
            "filetbl pgdsctbl xmlnstbl nonshppict shp shpinst shppict template xe tc txe rxe pn pntxta pntxtb "
            "ftnsep ftnsepc ftncn aftnsep aftnsepc aftncn docvar userprops private author operator title subject "
            "keywords comment doccomm hlinkbase creatim revtim printim buptim themedata colorschememapping "
            "datastore latentstyles generator falt panose fname picprop blipuid category company manager pgptbl "
            "protusertbl password passwordhash wgrffmtfilter listpicture mmathPr");
        // Splitting on single spaces yields views into the static string. QHash::insert replaces
        // any earlier value, so a name listed both here and above ends up as Skip.
        for (QStringView name : QStringView(skipped).split(u' '))
            w.insert(name, {Word::Skip, 0});
        return w;
    }();
    return words;
}

} // namespace RtfControlWords
