// Enter-reporting edits and the browse edit.
#include "ui/widgets/EditControls.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/HomeFolder.h"
#include "platform/win/ScreenDpi.h"
#include "ui/DialogRules.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"

#include <QAction>
#include <QDir>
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

void CMFCEditBrowseCtrlEx::AddBrowseButton()
{
    if (m_browse)
        return;
    m_browse = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), TrailingPosition);
    m_browse->setToolTip(QStringLiteral("Browse..."));
    connect(m_browse, &QAction::triggered, this, [this] { OnBrowse(); });
    if (IsHighDpi())
        LoadEditBrowseButtonImage(this);
}

void CMFCEditBrowseCtrlEx::EnableFileBrowseButton(const QString& filter)
{
    m_mode = Mode::File;
    m_filter = filter;
    AddBrowseButton();
}

void CMFCEditBrowseCtrlEx::EnableNewFileBrowseButton(const QString& defaultExtension,
                                                     const QString& filter)
{
    m_mode = Mode::NewFile;
    m_filter = filter;
    m_defaultExtension = defaultExtension;
    AddBrowseButton();
}

void CMFCEditBrowseCtrlEx::EnableFolderBrowseButton()
{
    m_mode = Mode::Folder;
    m_filter.clear();
    AddBrowseButton();
}

bool CMFCEditBrowseCtrlEx::OnIllegalFileName(const QString&)
{
    ShowDialogMessage(this, MsgIcon::Information, i18n_string(QStringLiteral("ids_filenr")));
    return false;
}

namespace {

// Where the chooser opens: the field's path, or the nearest folder above it that exists (a
// folder typed but not made yet opens its parent, not some unrelated place).
QString ChooserStart(const QString& path, bool folder)
{
    if (path.isEmpty() || PathExists(path))
        return path;
    QString at = folder ? path : QFileInfo(path).path();
    while (!IsFolderPath(at)) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    return folder ? at : QDir(at).filePath(QFileInfo(path).fileName());
}

} // namespace

void CMFCEditBrowseCtrlEx::OnBrowse()
{
    if (m_mode == Mode::None)
        return;
    const QString typed = text().trimmed();
    // A file's name is checked before the chooser opens; a folder is not: on this system a
    // folder may hold any of these characters, and the chooser itself may pick such a folder.
    if (m_mode != Mode::Folder) {
        const QString name = QFileInfo(typed).fileName();
        if (HasIllegalFileNameChar(name) && !OnIllegalFileName(name)) {
            setFocus();
            return;
        }
    }
    ChooserRequest request;
    // "~/rec1" lies in the home folder, as the owner reads it, not below the working folder.
    request.initial = ExpandHomeFolder(typed);
    if (!m_base.isEmpty() && QFileInfo(request.initial).isRelative())
        request.initial = typed.isEmpty() ? m_base : QDir(m_base).filePath(request.initial);
    request.initial = ChooserStart(request.initial, m_mode == Mode::Folder);
    request.filter = m_filter; // the chooser reads the class library's syntax
    switch (m_mode) {
    case Mode::File: request.kind = ChooserKind::OpenFile; break;
    case Mode::NewFile: request.kind = ChooserKind::NewFile; break;
    default: request.kind = ChooserKind::Folder; request.filter.clear(); break;
    }
    const auto answer = RunChooser(this, request);
    if (!answer || answer->path.isEmpty())
        return;
    QString path = answer->path;
    if (m_mode == Mode::NewFile && !m_defaultExtension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += m_defaultExtension.startsWith(QLatin1Char('.')) ? m_defaultExtension
                                                                : QLatin1Char('.') + m_defaultExtension;
    // A path cut to the limit would send the captures to another folder: refuse it instead.
    if (path.size() > m_pathLimit) {
        ShowDialogMessage(this, MsgIcon::Information, PathTooLongText(m_pathLimit));
        setFocus();
        return;
    }
    setText(path);
    setModified(true);
    emit textEdited(path);
}

QString PathTooLongText(int limit)
{
    return i18n_string(QStringLiteral("ids_pathtoolong")).arg(limit);
}

void LoadEditBrowseButtonImage(CMFCEditBrowseCtrlEx* edit)
{
    if (!edit || !edit->browseAction())
        return;
    const QSize size(ScaleDpiX(16), ScaleDpiY(16));
    const QIcon source = edit->style()->standardIcon(QStyle::SP_DirOpenIcon);
    edit->browseAction()->setIcon(QIcon(source.pixmap(size)));
}
