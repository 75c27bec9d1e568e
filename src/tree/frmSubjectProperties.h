#pragma once
#include "model/Subject.h"
#include "model/clsQuery.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class SubjectViewInterface;
class ctlQueryBuilder;

// "Subject Properties": a plain or query subject's name and notes, and whether it is a query subject with
// the query's criteria. The query switch takes effect at once; the criteria are stored whichever button
// closes the dialog, the name and notes only by OK.
class frmSubjectProperties : public QDialog
{
    Q_OBJECT

public:
    // Shows the dialog modally over owner for the subject of view with that ID, then opens the subject again
    // so that the item view shows its new name or query.
    static void OpenSubjectProperties(QWidget* owner, SubjectViewInterface& view, const QString& subjectId);

    explicit frmSubjectProperties(QWidget* owner = nullptr);

    // Fills the dialog with the subject of view with that ID.
    void Load(SubjectViewInterface& view, const QString& subjectId);

    QLineEdit* NameBox() const { return m_name; }
    QPlainTextEdit* NotesBox() const { return m_notes; }
    QCheckBox* QueryBox() const { return m_useAsQuery; }
    ctlQueryBuilder* Builder() const { return m_builder; }
    QLabel* TypeLabel() const { return m_type; }
    QLabel* LocationLabel() const { return m_location; }
    QLabel* SizeLabel() const { return m_size; }
    QTabWidget* Tabs() const { return m_tabs; }

protected:
    void done(int result) override;

private:
    void ApplyQuerySwitch(bool definable);
    // The text of the subject's parent node: the parent subject's name, or the category's at its top.
    QString LocationText() const;
    void Store();

    QTabWidget* m_tabs;
    QLineEdit* m_name;
    QLabel* m_type;
    QLabel* m_location;
    QLabel* m_size;
    QPlainTextEdit* m_notes;
    QCheckBox* m_useAsQuery;
    ctlQueryBuilder* m_builder;

    std::optional<Subject> m_subject;
    clsQuery m_query;
    bool m_nameChanged = false;
    bool m_notesChanged = false;
    bool m_loading = false;
};
