#pragma once
#include "platform/Database.h"
#include "storage/modBinaryField.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"

#include <QString>
#include <QStringList>

// Writes catalogs in the layouts of data versions 5 to 11, through the engine, with the same content in each:
// the categories "Books" and "Bob's Films" (a sub category of Books) beside People and Relational; the nested
// subjects Fiction > Jane's Picks > Classics and Non-fiction under Books, Drama under Bob's Films; the saved
// query "Austen"; a person named by Books; a relational link to Emma; a Media column "Cover" (a file path
// before version 9, the stored picture from then on) and a Memo column.
namespace LegacyCatalog
{

inline const QString AustenCriteria = QStringLiteral("Field\nAuthor\tCondition\n1\tValue\nAusten");

namespace Detail
{
inline QString Quoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

struct Field {
    const char* name;
    int code; // 0: the ID
    bool indexed = false;
};

inline DbError Table(Database& db, const QString& name, const QList<Field>& fields)
{
    TableDef table;
    table.name = name;
    for (const Field& field : fields)
        if (!modDBOperations::AddField(table, QString::fromUtf8(field.name), field.code, field.indexed, field.code == 0,
                                       true, 0))
            return {DbErrorNumber::FieldExists, QStringLiteral("field %1").arg(QString::fromUtf8(field.name))};
    return db.CreateTable(table);
}

inline DbError Sql(Database& db, const QString& sql)
{
    const Result<int> run = db.Execute(sql);
    return run ? DbError{} : DbError{run.error().number, run.error().message + QStringLiteral(" in ") + sql};
}

// Runs every statement; the first failure is the result.
inline DbError All(Database& db, const QStringList& statements)
{
    for (const QString& sql : statements)
        if (DbError error = Sql(db, sql); !error.ok())
            return error;
    return {};
}

inline DbError StorePicture(Database& db, const QString& table, const QString& picture)
{
    Result<std::unique_ptr<Recordset>> rows =
        db.OpenRecordset(QStringLiteral("SELECT * FROM [%1] WHERE [Title] = 'Emma'").arg(table));
    if (!rows)
        return rows.error();
    Recordset& rs = *rows.value();
    DbError error = rs.Edit();
    if (error.ok())
        error = modBinaryField::StoreFileInField(rs, QStringLiteral("Cover"), picture);
    return error.ok() ? rs.Update() : error;
}

inline DbError Catalog(Database& db, int version)
{
    if (DbError error = modDBCreation::CreateCatalogTable(db); !error.ok())
        return error;
    return Sql(db, QStringLiteral("INSERT INTO [Catalog] ([Name],[DataVersion]) VALUES ('Old books',%1)").arg(version));
}

// Versions 5 to 10: categories as tables named after them.
inline DbError WriteNamedTables(Database& db, int version, const QString& picture)
{
    const bool dated = version >= 8, storedMedia = version >= 9;
    auto withDates = [dated](QList<Field> head, const QList<Field>& tail) {
        if (dated)
            head << Field{"Created", 4} << Field{"Modified", 4};
        return head + tail;
    };
    const QList<Field> item{{"ID", 0}, {"TreeID", 10, true}, {"ParentID", 10, true}};
    struct Category {
        const char* name;
        QList<Field> fields;
    };
    const QList<Category> categories{
        {"Books",
         withDates(
             item,
             {{"Flag", 10, true}, {"Title", 1, true}, {"Author", 1}, {"Cover", storedMedia ? 6 : 7}, {"Summary", 7}})},
        {"Bob's Films", withDates(item, {{"Flag", 10, true}, {"Film", 1, true}})},
        {"People", withDates(item, {{"Flag", 10, true}, {"Name", 1, true}, {"Category", 1}})},
        {"Relational",
         withDates({{"ID", 0}, {"TreeID", 10, true}, {"RecordID", 10, true}},
                   {{"RecordTreeID", 10, true}, {"Flag", 10, true}, {"Title", 1, true}, {"Category", 1}})},
    };
    for (const Category& category : categories) {
        const QString name = QString::fromUtf8(category.name);
        if (DbError error = Table(db, name, category.fields); !error.ok())
            return error;
        if (DbError error = db.SetProperty({name, {}}, QStringLiteral("Category"), true, PropertyType::Boolean);
            !error.ok())
            return error;
    }
    for (const auto& [name, value, type] : {std::tuple{"Parent", QVariant("Books"), PropertyType::Text},
                                            std::tuple{"DrawFromParent", QVariant(true), PropertyType::Boolean},
                                            std::tuple{"SingleDisplay", QVariant("Film"), PropertyType::Text},
                                            std::tuple{"Hidden", QVariant(false), PropertyType::Boolean}})
        if (DbError error = db.SetProperty({QStringLiteral("Bob's Films"), {}}, QString::fromLatin1(name), value, type);
            !error.ok())
            return error;
    if (!storedMedia)
        if (DbError error = db.SetProperty({QStringLiteral("Books"), QStringLiteral("Cover")},
                                           QStringLiteral("ColumnType"), 6, PropertyType::Integer);
            !error.ok())
            return error;

    const QString dates = dated ? QStringLiteral(",[Created],[Modified]") : QString();
    const QString when = dated ? QStringLiteral(",#2001-02-03 04:05:06#,#2001-02-03 04:05:06#") : QString();
    QStringList rows{
        QStringLiteral("INSERT INTO [Books] ([ID],[TreeID],[ParentID],[Flag],[Title],[Author],[Cover],[Summary]%1) "
                       "VALUES (1,4,0,0,'Emma','Jane Austen',%2,'A matchmaker''s tale'%3)")
            .arg(dates, storedMedia ? QStringLiteral("Null") : Quoted(picture), when),
        QStringLiteral("INSERT INTO [Books] ([ID],[TreeID],[ParentID],[Flag],[Title],[Author],[Cover]%1) "
                       "VALUES (2,5,0,0,'Cosmos','Carl Sagan',%2%3)")
            .arg(dates, storedMedia ? QStringLiteral("Null") : QStringLiteral("'/no/such/cover.png'"), when),
        QStringLiteral("INSERT INTO [Books] ([ID],[TreeID],[ParentID],[Flag],[Title],[Author]%1) "
                       "VALUES (3,0,0,0,'Persuasion','Jane Austen'%2)")
            .arg(dates, when),
        QStringLiteral("INSERT INTO [Bob's Films] ([ID],[TreeID],[ParentID],[Flag],[Film]%1) "
                       "VALUES (1,7,0,0,'Casablanca'%2)")
            .arg(dates, when),
        QStringLiteral("INSERT INTO [People] ([ID],[TreeID],[ParentID],[Flag],[Name],[Category]%1) "
                       "VALUES (1,0,0,0,'Jane Austen','Books'%2)")
            .arg(dates, when),
        QStringLiteral("INSERT INTO [Relational] ([ID],[TreeID],[RecordID],[RecordTreeID],[Flag],[Title],[Category]%1) "
                       "VALUES (1,0,1,4,0,'Emma','Books'%2)")
            .arg(dates, when),
    };
    if (version <= 6) {
        rows << QStringLiteral("INSERT INTO [Relational] ([ID],[TreeID],[RecordID],[RecordTreeID],[Flag],[Title],"
                               "[Category]) VALUES (2,0,9,0,0,'Austen','Query')");
        if (DbError error = Table(db, QStringLiteral("Query"), {{"Category", 1}, {"Criteria", 7}, {"Title", 1}});
            !error.ok())
            return error;
        rows << QStringLiteral("INSERT INTO [Query] ([Category],[Criteria],[Title]) VALUES ('Books',%1,'Austen')")
                    .arg(Quoted(AustenCriteria))
             << QStringLiteral("INSERT INTO [Query] ([Category],[Criteria],[Title]) VALUES ('Gone','','Orphan')");
    }
    if (DbError error = Table(db, QStringLiteral("Options"), {{"Type", 1}, {"Value1", 1}, {"Value2", 1}}); !error.ok())
        return error;
    rows << QStringLiteral("INSERT INTO [Options] ([Type],[Value1]) VALUES ('Flag','Books')");
    if (version <= 6)
        rows << QStringLiteral("INSERT INTO [Options] ([Type],[Value1]) VALUES ('Flag','Query')");

    if (version == 5) {
        if (DbError error =
                Table(db, QStringLiteral("Tree"), {{"ID", 0}, {"Notes", 7}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}});
            !error.ok())
            return error;
        const QList<QStringList> paths{{"Books"},
                                       {"Books", "Fiction"},
                                       {"Books", "Fiction", "Jane's Picks"},
                                       {"Books", "Fiction", "Jane's Picks", "Classics"},
                                       {"Books", "Non-fiction"},
                                       {"Bob's Films"},
                                       {"Bob's Films", "Drama"},
                                       {"Query"},
                                       {"Query", "Austen"}};
        for (int i = 0; i < paths.size(); ++i) {
            QStringList fields{QStringLiteral("[ID]")}, values{QString::number(i + 1)};
            for (int level = 0; level < paths[i].size(); ++level) {
                fields << QStringLiteral("[%1]").arg(level + 1);
                values << Quoted(paths[i][level]);
            }
            if (i == 1)
                fields << QStringLiteral("[Notes]"), values << QStringLiteral("'Novels, mostly'");
            rows << QStringLiteral("INSERT INTO [Tree] (%1) VALUES (%2)")
                        .arg(fields.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
        }
    } else {
        QList<Field> tree{{"ID", 0}, {"Category", 1}, {"ParentID", 10}, {"Notes", 7}, {"Subject", 1}};
        if (version >= 7)
            tree << Field{"Criteria", 7} << Field{"Type", 10};
        if (version >= 10)
            tree << Field{"Groups", 1};
        if (DbError error = Table(db, QStringLiteral("Tree"), tree); !error.ok())
            return error;
        const QString insert = QStringLiteral("INSERT INTO [Tree] ([ID],[Category],[ParentID],[Notes],[Subject]) "
                                              "VALUES (%1,%2,%3,%4,%5)");
        rows << insert.arg("2", "'Books'", "0", "'Novels, mostly'", "'Fiction'")
             << insert.arg("3", "'Books'", "2", "Null", "'Jane''s Picks'")
             << insert.arg("4", "'Books'", "3", "Null", "'Classics'")
             << insert.arg("5", "'Books'", "0", "Null", "'Non-fiction'")
             << insert.arg("7", "'Bob''s Films'", "0", "Null", "'Drama'");
        if (version == 6)
            rows << insert.arg("9", "'Query'", "0", "Null", "'Austen'");
        else
            rows << QStringLiteral("UPDATE [Tree] SET [Type] = 0")
                 << QStringLiteral("INSERT INTO [Tree] ([ID],[Category],[ParentID],[Criteria],[Subject],[Type]) "
                                   "VALUES (10,'Books',0,%1,'Austen',1)")
                        .arg(Quoted(AustenCriteria));
    }
    if (DbError error = All(db, rows); !error.ok())
        return error;
    return storedMedia ? StorePicture(db, QStringLiteral("Books"), picture) : DbError{};
}

// Version 11: the current layout without [Columns].
inline DbError WriteVersion11(Database& db, const QString& picture)
{
    for (auto step : {modDBCreation::CreateCategoriesTable, modDBCreation::CreateTreeTable,
                      modDBCreation::CreateRelationalCategory, modDBCreation::CreatePeopleCategory})
        if (DbError error = step(db); !error.ok())
            return error;
    const Result<int> books = modDBCreation::CreateCategory(db, QStringLiteral("Books"), QStringLiteral("Title"), 0);
    const Result<int> films =
        modDBCreation::CreateCategory(db, QStringLiteral("Bob's Films"), QStringLiteral("Film"), 0);
    if (!books || !films)
        return {DbErrorNumber::Unexpected, QStringLiteral("categories not made")};
    for (const auto& [name, code] : {std::pair{"Author", 1}, std::pair{"Cover", 6}, std::pair{"Summary", 7}})
        if (!modDBOperations::AddField(db, QStringLiteral("ktbl3"), QString::fromLatin1(name), code, false, false, true,
                                       0))
            return {DbErrorNumber::FieldExists, QString::fromLatin1(name)};
    const QString tree =
        QStringLiteral("INSERT INTO [Tree] ([ID],[CID],[ParentID],[Notes],[Subject],[Criteria],[Type]) "
                       "VALUES (%1,%2,%3,%4,%5,%6,%7)");
    const DbError error =
        All(db, {QStringLiteral("UPDATE [Categories] SET [Parent] = 3, [DrawFromParent] = True, [SingleDisplay] = "
                                "'Film' WHERE [ID] = 4"),
                 tree.arg("2", "3", "0", "'Novels, mostly'", "'Fiction'", "Null", "0"),
                 tree.arg("3", "3", "2", "Null", "'Jane''s Picks'", "Null", "0"),
                 tree.arg("4", "3", "3", "Null", "'Classics'", "Null", "0"),
                 tree.arg("5", "3", "0", "Null", "'Non-fiction'", "Null", "0"),
                 tree.arg("7", "4", "0", "Null", "'Drama'", "Null", "0"),
                 tree.arg("10", "3", "0", "Null", "'Austen'", Quoted(AustenCriteria), "1"),
                 QStringLiteral("INSERT INTO [ktbl3] ([ID],[TreeID],[ParentID],[Flag],[Title],[Author],[Summary],"
                                "[Created],[Modified]) VALUES (1,4,0,0,'Emma','Jane Austen','A matchmaker''s tale',"
                                "#2001-02-03 04:05:06#,#2001-02-03 04:05:06#)"),
                 QStringLiteral("INSERT INTO [ktbl3] ([ID],[TreeID],[ParentID],[Flag],[Title],[Author],[Created]) "
                                "VALUES (2,5,0,0,'Cosmos','Carl Sagan',#2001-02-03 04:05:06#)"),
                 QStringLiteral("INSERT INTO [ktbl3] ([ID],[TreeID],[ParentID],[Flag],[Title],[Author],[Created]) "
                                "VALUES (3,0,0,0,'Persuasion','Jane Austen',#2001-02-03 04:05:06#)"),
                 QStringLiteral("INSERT INTO [ktbl4] ([ID],[TreeID],[ParentID],[Flag],[Film],[Created]) "
                                "VALUES (1,7,0,0,'Casablanca',#2001-02-03 04:05:06#)"),
                 QStringLiteral("INSERT INTO [ktbl2] ([ID],[TreeID],[ParentID],[Flag],[Name],[Category],[Created]) "
                                "VALUES (1,0,0,0,'Jane Austen','3',#2001-02-03 04:05:06#)"),
                 QStringLiteral("INSERT INTO [ktbl1] ([ID],[TreeID],[RecordID],[RecordTreeID],[Flag],[Title],"
                                "[Category],[Created]) VALUES (1,0,1,4,0,'Emma','3',#2001-02-03 04:05:06#)")});
    return error.ok() ? StorePicture(db, QStringLiteral("ktbl3"), picture) : error;
}
} // namespace Detail

// A new catalog at path in the layout of version (5 to 11; below 5, the version 5 layout marked older);
// picture is the file the Media column names or holds.
inline DbError Write(const QString& path, int version, const QString& picture)
{
    Result<std::unique_ptr<Database>> created = Database::Create(path);
    if (!created)
        return created.error();
    Database& db = *created.value();
    if (DbError error = Detail::Catalog(db, version); !error.ok())
        return error;
    return version >= 11 ? Detail::WriteVersion11(db, picture)
                         : Detail::WriteNamedTables(db, std::max(version, 5), picture);
}

} // namespace LegacyCatalog
