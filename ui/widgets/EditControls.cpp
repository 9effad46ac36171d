// Enter-reporting edits and the browse edit.
#include "ui/widgets/EditControls.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/DialogRules.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

CMFCEditWithReturn::CMFCEditWithReturn(QWidget* parent) : QLineEdit(parent) {}

void CMFCEditWithReturn::setReturnMessage(uint32_t message, std::function<void(uint32_t)> send)
{
    m_message = message;
    m_send = std::move(send);
}

void CMFCEditWithReturn::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_send)
            m_send(m_message);
        event->accept(); // Enter belongs to this edit, not to the dialog's default button
        return;
    }
    QLineEdit::keyPressEvent(event);
}

CFocusEdit::CFocusEdit(QWidget* parent) : QLineEdit(parent) {}

void CFocusEdit::setPostCommit(std::function<void()> post)
{
    m_post = std::move(post);
}

void CFocusEdit::post()
{
    if (!m_post)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_post)
            m_post();
    });
}

void CFocusEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        post();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CFocusEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    post();
}

CMFCEditBrowseCtrlEx::CMFCEditBrowseCtrlEx(QWidget* parent) : QLineEdit(parent) {}

void CMFCEditBrowseCtrlEx::EnableFileBrowseButton(const QString& filter)
{
    m_mode = Mode::File;
    m_filter = filter;
    if (!m_browse) {
        m_browse = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), TrailingPosition);
        connect(m_browse, &QAction::triggered, this, [this] { OnBrowse(); });
    }
}

void CMFCEditBrowseCtrlEx::EnableFolderBrowseButton()
{
    EnableFileBrowseButton();
    m_mode = Mode::Folder;
}

bool CMFCEditBrowseCtrlEx::OnIllegalFileName(const QString&)
{
    ShowDialogMessage(this, MsgIcon::Information, i18n_string(QStringLiteral("ids_filenr")));
    return false;
}

void CMFCEditBrowseCtrlEx::OnBrowse()
{
    ChooserRequest request;
    request.initial = text();
    if (m_mode == Mode::File) {
        const QString name = QFileInfo(text()).fileName();
        if (HasIllegalFileNameChar(name) && !OnIllegalFileName(name)) {
            setFocus();
            return;
        }
        request.kind = ChooserKind::OpenFile;
        request.filter = m_filter;
    } else if (m_mode == Mode::Folder) {
        request.kind = ChooserKind::Folder;
    } else {
        return;
    }
    if (const auto answer = RunChooser(this, request)) {
        setText(answer->path);
        setModified(true);
    }
}

void LoadEditBrowseButtonImage(CMFCEditBrowseCtrlEx* edit)
{
    if (!edit || !edit->browseAction())
        return;
    const QSize size(ScaleDpiX(16), ScaleDpiY(16));
    const QIcon source = edit->style()->standardIcon(QStyle::SP_DirOpenIcon);
    edit->browseAction()->setIcon(QIcon(source.pixmap(size)));
}
