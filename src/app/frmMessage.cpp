#include "app/frmMessage.h"

#include "controls/IconLibrary.h"
#include "controls/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
QPointer<QWidget> g_mainWindow;
}

void frmMessage::SetMainWindow(QWidget* mainWindow)
{
    g_mainWindow = mainWindow;
}

QList<int>& frmMessage::PendingAnswersForTesting()
{
    static QList<int> answers;
    return answers;
}

QStringList& frmMessage::ShownMessagesForTesting()
{
    static QStringList shown;
    return shown;
}

void frmMessage::QueueAnswerForTesting(int result)
{
    PendingAnswersForTesting().append(result);
}

frmMessage::frmMessage(const QString& message, QWidget* owner, int type, const QString& title,
                       const QString& optionCaption)
    : QDialog(owner)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Kestrowan") : title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The program's font first: the text is measured in it.
    WindowHelpers::ApplyFont(this);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* picture = new QLabel(this);
    const QStyle::StandardPixmap kind =
        type == YesNo ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation;
    picture->setPixmap(style()->standardIcon(kind).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(message, this);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(picture);
    body->addSpacing(8);
    // A long message (an import's list of refused values) scrolls, so the buttons stay on the screen.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int tallest = screen ? screen->availableGeometry().height() * 3 / 5 : 600;
    text->setFixedWidth(std::clamp(text->sizeHint().width(), 320, 520));
    if (text->heightForWidth(text->width()) > tallest) {
        auto* scroll = new QScrollArea(this);
        scroll->setWidget(text);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedSize(text->width() + scroll->verticalScrollBar()->sizeHint().width(), tallest);
        body->addWidget(scroll, 1);
    } else {
        body->addWidget(text, 1);
    }
    layout->addLayout(body);
    if (type == YesNo && !optionCaption.isEmpty()) {
        m_option = new QCheckBox(optionCaption, this);
        layout->addWidget(m_option);
    }
    auto* buttons = new QDialogButtonBox(this);
    if (type == YesNo) {
        QPushButton* yes = buttons->addButton(tr("&Yes"), QDialogButtonBox::YesRole);
        QPushButton* no = buttons->addButton(tr("&No"), QDialogButtonBox::NoRole);
        // Every question of the program deletes or changes data when answered Yes, so Enter answers No: the
        // default button, and the focused one, since Enter presses whichever button has the focus.
        no->setDefault(true);
        setTabOrder(yes, no);
        no->setFocus();
        connect(yes, &QPushButton::clicked, this, [this] { done(m_option && m_option->isChecked() ? 2 : 1); });
        connect(no, &QPushButton::clicked, this, [this] { done(0); });
    } else {
        QPushButton* ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { done(m_option && m_option->isChecked() ? 2 : 1); });
    }
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int frmMessage::ShowMessage(const QString& message, QWidget* owner, int type, const QString& title,
                            const QString& optionCaption, bool modeless)
{
    ShownMessagesForTesting().append(message);
    if (!PendingAnswersForTesting().isEmpty())
        return PendingAnswersForTesting().takeFirst();
    QWidget* parent = g_mainWindow ? g_mainWindow.data() : owner;
    // The pointer the caller had is put back afterwards; a message is read with the normal arrow.
    const bool hadOverride = QApplication::overrideCursor() != nullptr;
    if (hadOverride)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    auto* box = new frmMessage(message, parent, type, title, optionCaption);
    int result = 0;
    if (modeless) {
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    } else {
        box->setModal(true);
        result = box->exec();
        delete box;
    }
    if (hadOverride)
        QApplication::restoreOverrideCursor();
    return result;
}
