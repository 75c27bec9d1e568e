#include "cli/CliCommand.h"

#include "app/clsCatalog.h"
#include "exchange/DelimitedExport.h"
#include "exchange/DelimitedImport.h"
#include "model/Category.h"

namespace
{

using Context = CliContext;

// The options after the fixed arguments: flags, and options with a value (repeatable ones collected).
struct Options {
    QHash<QString, QStringList> values;
    QSet<QString> flags;
};

bool ReadOptions(Context& c, int from, const QStringList& flagNames, const QStringList& valueNames, Options* options)
{
    for (int i = from; i < c.args.size(); ++i) {
        const QString& arg = c.args.at(i);
        if (flagNames.contains(arg)) {
            options->flags.insert(arg);
        } else if (valueNames.contains(arg)) {
            if (i + 1 >= c.args.size()) {
                c.Fail(QStringLiteral("'%1' needs a value.").arg(arg));
                return false;
            }
            options->values[arg] << c.args.at(++i);
        } else {
            c.Fail(QStringLiteral("Unknown option '%1'.").arg(arg));
            return false;
        }
    }
    return true;
}

// A delimiter or qualifier: one character, "\t", or a caption of the wizard's lists ("Comma", "Tab", ...).
bool CharacterOption(Context& c, const Options& options, const QString& name, const QList<DelimiterChoice>& choices,
                     QChar* character)
{
    if (!options.values.contains(name))
        return true;
    const QString text = options.values.value(name).constLast();
    if (text == QLatin1String("\\t")) {
        *character = QLatin1Char('\t');
        return true;
    }
    if (text.size() == 1 && text != QLatin1String("\r") && text != QLatin1String("\n")) {
        *character = text.at(0);
        return true;
    }
    for (const DelimiterChoice& choice : choices)
        if (text.compare(QLatin1String(choice.caption), Qt::CaseInsensitive) == 0) {
            *character = QChar(choice.character);
            return true;
        }
    c.Fail(QStringLiteral("'%1' is no character for %2: give one character, \\t or a name such as Comma or Tab.")
               .arg(text, name));
    return false;
}

bool ReadFormat(Context& c, const Options& options, DelimitedFormat* format)
{
    if (!CharacterOption(c, options, QStringLiteral("--delimiter"), DelimiterChoices(), &format->delimiter) ||
        !CharacterOption(c, options, QStringLiteral("--qualifier"), QualifierChoices(), &format->qualifier))
        return false;
    if (format->delimiter == format->qualifier) {
        c.Fail(QStringLiteral("The delimiter and the qualifier must be different characters."));
        return false;
    }
    return true;
}

// A category that can take or give items: any but the Relational one.
Category* ExchangeCategory(Context& c, const QString& text)
{
    Category* category = FindCategory(c, text);
    if (category && category->CType() == Category::Relational) {
        c.Fail(QStringLiteral("The Relational category cannot be imported to or exported from."));
        return nullptr;
    }
    return category;
}

int Import(Context& c)
{
    Options options;
    if (!ReadOptions(c, 4, {QStringLiteral("--header")},
                     {QStringLiteral("--delimiter"), QStringLiteral("--qualifier"), QStringLiteral("--encoding"),
                      QStringLiteral("--map")},
                     &options))
        return 1;
    ImportSettings settings;
    settings.path = c.args.value(3);
    settings.header = options.flags.contains(QStringLiteral("--header"));
    if (!ReadFormat(c, options, &settings.format))
        return 1;
    std::optional<TextEncoding> encoding;
    if (options.values.contains(QStringLiteral("--encoding"))) {
        encoding = EncodingFromName(options.values.value(QStringLiteral("--encoding")).constLast());
        if (!encoding)
            return c.Fail(QStringLiteral("The encoding is utf-8 or windows-1252."));
    }
    if (!c.OpenCatalog(c.args.value(1)))
        return 1;
    Category* category = ExchangeCategory(c, c.args.value(2));
    if (!category)
        return 1;
    const Result<ImportPreview> preview =
        DelimitedImport::Preview(settings.path, settings.format, settings.header, encoding);
    if (!preview)
        return c.Fail(preview.error().message);
    settings.encoding = preview->encoding;

    const QStringList columns = DelimitedImport::ImportableColumns(*category);
    const qsizetype fieldCount = std::max(preview->firstRecord.size(), preview->headerNames.size());
    if (!options.values.contains(QStringLiteral("--map"))) {
        settings.assignment = DelimitedImport::AutoAssign(preview->headerNames, columns);
    } else {
        settings.assignment = QStringList(fieldCount, QString());
        for (const QString& map : options.values.value(QStringLiteral("--map"))) {
            const qsizetype equals = map.indexOf(QLatin1Char('='));
            const QString field = map.left(equals);
            const QString column = equals < 0 ? QString() : map.mid(equals + 1);
            bool numeric = false;
            qsizetype position = field.toInt(&numeric) - 1;
            if (!numeric)
                position = preview->headerNames.indexOf(field);
            if (equals < 0 || position < 0 || position >= fieldCount)
                return c.Fail(QStringLiteral("'%1' maps no field of the file: give FIELD=COLUMN, FIELD being a "
                                             "field's position from 1 or its name on the header line.")
                                  .arg(map));
            const auto found = std::find_if(columns.begin(), columns.end(), [&](const QString& name) {
                return name.compare(column, Qt::CaseInsensitive) == 0;
            });
            if (found == columns.end())
                return c.Fail(
                    QStringLiteral("The category '%1' has no column '%2' to import to.").arg(category->Name(), column));
            settings.assignment[position] = *found;
        }
    }
    if (std::all_of(settings.assignment.begin(), settings.assignment.end(),
                    [](const QString& name) { return name.isEmpty(); }))
        return c.Fail(QStringLiteral("No field of the file is assigned to a column: give --map FIELD=COLUMN, or "
                                     "--header when the first line names the columns."));

    DelimitedImport import;
    const Result<ImportSummary> summary = import.Run(*category, settings);
    if (!summary)
        return c.Fail(summary.error());
    c.out << QStringLiteral("Imported %1 items into '%2' (%3), %4 values refused")
                 .arg(summary->items)
                 .arg(category->Name(), EncodingName(settings.encoding))
                 .arg(summary->refused)
          << (summary->changed > 0 ? QStringLiteral(", %1 stored only in part.").arg(summary->changed)
                                   : QStringLiteral("."))
          << '\n';
    if (const QString report = summary->RefusalReport(); !report.isEmpty())
        c.out << QString(report).replace(QLatin1String("\r\n"), QLatin1String("\n")) << '\n';
    c.out.flush();
    return 0;
}

int Export(Context& c)
{
    Options options;
    if (!ReadOptions(c, 4, {QStringLiteral("--header")},
                     {QStringLiteral("--delimiter"), QStringLiteral("--qualifier"), QStringLiteral("--encoding"),
                      QStringLiteral("--columns")},
                     &options))
        return 1;
    ExportSettings settings;
    settings.path = c.args.value(3);
    settings.header = options.flags.contains(QStringLiteral("--header"));
    if (!ReadFormat(c, options, &settings.format))
        return 1;
    if (options.values.contains(QStringLiteral("--encoding"))) {
        const auto encoding = EncodingFromName(options.values.value(QStringLiteral("--encoding")).constLast());
        if (!encoding)
            return c.Fail(QStringLiteral("The encoding is utf-8 or windows-1252."));
        settings.encoding = *encoding;
    }
    if (!c.OpenCatalog(c.args.value(1), Database::OpenMode::ReadOnly))
        return 1;
    Category* category = ExchangeCategory(c, c.args.value(2));
    if (!category)
        return 1;
    settings.columns = options.values.contains(QStringLiteral("--columns"))
                           ? options.values.value(QStringLiteral("--columns")).constLast().split(QLatin1Char(','))
                           : DelimitedExport::ExportableColumns(*category);
    DelimitedExport exporter;
    const Result<qint64> written = exporter.Run(*category, settings);
    if (!written)
        return c.Fail(written.error());
    c.out << QStringLiteral("Exported %1 items of '%2' to %3.").arg(*written).arg(category->Name(), settings.path)
          << Qt::endl;
    return 0;
}

} // namespace

const std::vector<CliCommand>& ExchangeCommands()
{
    static const std::vector<CliCommand> commands = {
        {"import", 4, Import,
         "import PATH CATEGORY FILE [--delimiter C] [--qualifier C] [--header] [--encoding utf-8|windows-1252]\n"
         "                        [--map FIELD=COLUMN]...\n"
         "                        add one item per line of a delimited text file (comma and double quote\n"
         "                        unless given); without --map the header names choose the columns"},
        {"export", 4, Export,
         "export PATH CATEGORY FILE [--columns A,B,...] [--header] [--delimiter C] [--qualifier C]\n"
         "                        [--encoding utf-8|windows-1252]\n"
         "                        write the category's items to a delimited text file (every column\n"
         "                        but pictures unless given; UTF-8 unless given)"},
    };
    return commands;
}
