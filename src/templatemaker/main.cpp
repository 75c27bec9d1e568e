#include "ShippedTemplates.h"

#include "app/General.h"
#include "app/clsCatalog.h"
#include "cli/CliUserInterface.h"
#include "model/Category.h"
#include "model/Subject.h"
#include "model/clsQuery.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

// Makes the category templates that come with the program: each is defined in a scratch catalog through the
// same model the program uses, then written out as a template file. Run by the build:
//   kestrowan-templatemaker FOLDER [STAMP-FILE]
namespace
{

DbError Define(const ShippedTemplate& shipped, Category& category)
{
    for (const ShippedColumn& column : shipped.columns)
        if (!modDBOperations::AddField(*category.database(), category.DBName(), QString::fromUtf8(column.name),
                                       column.type, false, false, false, 0, &category))
            return {DbErrorNumber::FieldExists,
                    QStringLiteral("The column '%1' could not be added.").arg(QString::fromUtf8(column.name))};
    static_cast<void>(category.ResetColumns()); // read again below through Columns(), which says why it fails
    if (DbError error = category.SetSingleDisplay(QString::fromUtf8(shipped.singleDisplay)); !error.ok())
        return error;
    if (DbError error = category.SetDescription(QString::fromUtf8(shipped.description)); !error.ok())
        return error;
    QHash<QString, QString> keys;
    for (const ShippedSubject& subject : shipped.subjects) {
        const Result<qint64> id =
            Subject::Create(category, QString::fromUtf8(subject.name),
                            subject.parent ? keys.value(QString::fromUtf8(subject.parent)) : QString());
        if (!id)
            return id.error();
        keys.insert(QString::fromUtf8(subject.name), QString::number(*id));
    }
    const Result<qint64> id = Subject::Create(category, QString::fromUtf8(shipped.query.name));
    if (!id)
        return id.error();
    clsQuery query(Subject(QString::number(*id)));
    query.Add(QString::fromUtf8(shipped.query.column), shipped.query.condition, QString::fromUtf8(shipped.query.value));
    if (DbError error = query.SetDefinable(true); !error.ok())
        return error;
    return query.WriteData();
}

int Fail(QTextStream& err, const QString& message)
{
    err << "kestrowan-templatemaker: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    CliUserInterface ui(err);
    SetUi(&ui);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return Fail(err, QStringLiteral("usage: kestrowan-templatemaker FOLDER [STAMP-FILE]"));
    const QDir folder(args.at(1));
    if (!QDir().mkpath(folder.path()))
        return Fail(err, QStringLiteral("the folder '%1' could not be made").arg(folder.path()));

    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("templates.kst"));
    if (DbError error = modDBCreation::CreateCatalogFile(path); !error.ok())
        return Fail(err, error.message);
    Result<std::unique_ptr<Database>> opened = Database::Open(path);
    if (!opened)
        return Fail(err, opened.error().message);
    // The catalog object holds the scratch catalog without opening it as a person would: nothing is recorded
    // in the user's settings.
    Catalog().SetDatabase(std::move(opened.value()));
    Catalog().categories() = LoadCategories(Catalog().database());

    int result = 0;
    for (const ShippedTemplate& shipped : ShippedTemplates()) {
        const QString name = QString::fromUtf8(shipped.name);
        const Result<int> id = modDBCreation::CreateCategory(
            *Catalog().database(), name, QString::fromUtf8(shipped.titleColumn), Category::Ordinary);
        Category* category = id ? Catalog().categories().Add(*id, Catalog().database()) : nullptr;
        DbError error = id ? DbError{} : id.error();
        if (error.ok())
            error = Define(shipped, *category);
        if (error.ok())
            error = category->Export(folder.filePath(name + QStringLiteral(".kpf")));
        if (!error.ok())
            result = Fail(err, QStringLiteral("the template '%1' could not be made: %2").arg(name, error.message));
    }
    Catalog().categories().Clear();
    Catalog().CloseDatabase();
    if (result == 0 && args.size() > 2) {
        QFile stamp(args.at(2));
        if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Fail(err, QStringLiteral("the stamp '%1' could not be written").arg(args.at(2)));
    }
    return result;
}
