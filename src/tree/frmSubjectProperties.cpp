#include "tree/frmSubjectProperties.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/WindowHelpers.h"
#include "model/Category.h"
#include "model/SubjectViewInterface.h"
#include "model/ctlQueryBuilder.h"
#include "platform/JetSql.h"
#include "storage/modDBOperations.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

void frmSubjectProperties::OpenSubjectProperties(QWidget* owner, SubjectViewInterface& view, const QString& subjectId)
{
    {
        frmSubjectProperties dialog(owner);
        dialog.Load(view, subjectId);
        dialog.exec();
    }
    // A subject whose query cannot run has said so; there is nothing more to do about it here.
    static_cast<void>(view.Item(subjectId).OpenSubject());
}

frmSubjectProperties::frmSubjectProperties(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Subject Properties"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);

    auto* general = new QWidget(m_tabs);
    auto* form = new QFormLayout(general);
    m_name = new QLineEdit(general);
    m_name->setObjectName(QStringLiteral("NameBox"));
    m_name->setMaxLength(255);
    m_type = new QLabel(general);
    m_location = new QLabel(general);
    m_size = new QLabel(general);
    m_notes = new QPlainTextEdit(general);
    m_notes->setObjectName(QStringLiteral("NotesBox"));
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Type:"), m_type);
    form->addRow(QStringLiteral("Location:"), m_location);
    form->addRow(QStringLiteral("Size:"), m_size);
    form->addRow(QStringLiteral("Notes:"), m_notes);
    m_tabs->addTab(general, QStringLiteral("General"));

    auto* queryPage = new QWidget(m_tabs);
    auto* queryLayout = new QVBoxLayout(queryPage);
    m_useAsQuery = new QCheckBox(QStringLiteral("Use this subject as a query"), queryPage);
    m_builder = new ctlQueryBuilder(queryPage);
    queryLayout->addWidget(m_useAsQuery);
    queryLayout->addWidget(m_builder, 1);
    m_tabs->addTab(queryPage, QStringLiteral("Query"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(m_name, &QLineEdit::textEdited, this, [this] { m_nameChanged = true; });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_notesChanged = true;
    });
    connect(m_useAsQuery, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            ApplyQuerySwitch(on);
    });
    WindowHelpers::ApplyFont(this);
    resize(560, 420);
}

void frmSubjectProperties::Load(SubjectViewInterface& view, const QString& subjectId)
{
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_subject = view.Item(subjectId);
    const Subject& subject = *m_subject;
    Category* category = subject.category();

    m_name->setText(subject.HasNode() ? view.NodeText(subject.NodeKey())
                                      : modDBOperations::QueryValue(Catalog().database(),
                                                                    QStringLiteral("SELECT [Subject] FROM [Tree] "
                                                                                   "WHERE [ID] = ") +
                                                                        QString::number(subject.TreeID())));
    m_nameChanged = false;
    m_location->setText(LocationText());
    m_type->setText((category ? category->SingleDisplay() : QString()) + QStringLiteral(" Subject"));
    // QueryCount gives 0 when the count cannot be read.
    const qint64 size = category ? modDBOperations::QueryCount(
                                       QStringLiteral("SELECT COUNT(*) FROM ") + JetSql::Bracket(category->DBName()) +
                                           QStringLiteral(" WHERE [TreeID] = ") + QString::number(subject.TreeID()),
                                       Catalog().database())
                                 : 0;
    m_size->setText(QString::number(size) + QStringLiteral(" Item(s)"));
    m_notes->setPlainText(subject.Notes());
    m_notesChanged = false;

    m_query = subject.Query();
    m_builder->SetCategory(category);
    m_builder->SetQuery(&m_query);
    m_builder->Refresh();
    const bool definable = m_query.IsDefinable();
    m_useAsQuery->setChecked(definable);
    m_builder->setEnabled(definable);
}

QString frmSubjectProperties::LocationText() const
{
    const Category* category = m_subject->category();
    const QString categoryName = category ? category->Name() : QString();
    Database* db = Catalog().database();
    const qint64 parent = modDBOperations::QueryValue(db,
                                                      QStringLiteral("SELECT [ParentID] FROM [Tree] WHERE [ID] = ") +
                                                          QString::number(m_subject->TreeID()),
                                                      QStringLiteral("0"), true)
                              .toLongLong();
    if (parent <= 0)
        return categoryName;
    const QString parentKey = QString::number(parent);
    SubjectViewInterface* view = m_subject->view();
    if (view && view->HasNode(SubjectViewInterface::NodeKey(parentKey)))
        return view->NodeText(SubjectViewInterface::NodeKey(parentKey));
    // A parent row that is gone leaves the subject at the category's top, as the tree shows it.
    const QString name =
        modDBOperations::QueryValue(db, QStringLiteral("SELECT [Subject] FROM [Tree] WHERE [ID] = ") + parentKey);
    return name.isEmpty() ? categoryName : name;
}

void frmSubjectProperties::ApplyQuerySwitch(bool definable)
{
    if (!m_subject)
        return;
    // The switch is written at once, whichever button closes the dialog later.
    if (DbError error = m_query.SetDefinable(definable); !error.ok()) {
        frmMessage::ShowMessage(QStringLiteral("The subject could not be changed.\n\n") + error.message, this);
        const QScopedValueRollback<bool> loading(m_loading, true);
        m_useAsQuery->setChecked(m_query.IsDefinable());
    }
    m_builder->setEnabled(m_useAsQuery->isChecked());
    // A subject that stops being a query has lost its criteria.
    m_builder->Refresh();
}

void frmSubjectProperties::Store()
{
    if (!m_subject)
        return;
    const Subject& subject = *m_subject;
    if (result() == QDialog::Accepted) {
        const QString name = m_name->text();
        // An empty name keeps the old one; Rename says why it refuses any other.
        if (!name.isEmpty() && m_nameChanged)
            static_cast<void>(subject.Rename(name));
        if (m_notesChanged)
            if (DbError error = subject.SetNotes(m_notes->toPlainText()); !error.ok())
                frmMessage::ShowMessage(QStringLiteral("The notes could not be stored.\n\n") + error.message, this);
    }
    // The criteria are kept however the dialog closes.
    m_builder->Update();
    if (DbError error = m_query.WriteData(); !error.ok())
        frmMessage::ShowMessage(QStringLiteral("The query could not be stored.\n\n") + error.message, this);
}

void frmSubjectProperties::done(int result)
{
    setResult(result);
    Store();
    m_subject.reset();
    QDialog::done(result);
}
