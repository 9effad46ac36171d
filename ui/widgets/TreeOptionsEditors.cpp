// In-place editors of the tree-options control.
#include "ui/widgets/TreeOptionsEditors.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/ModalChoosers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// Implements the widgets that edit one tree item's value in place, over the tree's viewport. Each
// class has a record holding its name, its family and this factory. SetTreeItem must supply the
// tree and the item before the focus handlers can do anything, since CommitLater returns on a null
// tree. When an editor loses the focus, its handler first asks whether the focus went to a widget
// that belongs to the same edit, such as the browse button or a popup; if not, CommitLater queues
// the tree's commit. The browse button runs a chooser and puts the answer into the neighbouring
// edit or straight into the item.
template <class T> QWidget* Make(CTreeOptionsCtrl* tree)
{
    return new T(tree->viewport());
}

// An editor lost the focus to another window: the tree commits and destroys its editors, a
// moment later, because the editor whose focus handler runs is one of the windows destroyed.
// Nothing happens when that editor is gone or hidden by then, or the focus came back into it.
void CommitLater(CTreeOptionsCtrl* tree, QTreeWidgetItem* item, QWidget* editor)
{
    // An editor whose item is no longer the one being edited has nothing to commit.
    if (!tree || tree->editorItem() != item)
        return;
    QPointer<QWidget> guard(editor);
    // A zero timer fires only after the running event handler has returned. Using the tree as
    // context drops the call if the tree is destroyed first. The item pointer is only compared in
    // the lambda, never dereferenced.
    QTimer::singleShot(0, tree, [tree, item, guard] {
        if (!guard || !guard->isVisible() || tree->editorItem() != item)
            return;
        if (IsWidgetInside(QApplication::focusWidget(), guard))
            return;
        tree->CommitEditor();
    });
}

// Tab from an editor goes to its browse button, or back to the tree.
bool HandleTab(QEvent* event, QWidget* browse, CTreeOptionsCtrl* tree)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Tab arrives in Qt as Key_Backtab, so it fails this test and keeps its usual handling.
    if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::NoModifier)
        return false;
    // Moving to the browse button does not end the edit, because the editors' focus handlers
    // recognise that button. Moving to the tree does lead to a commit.
    if (browse && browse->isVisible())
        browse->setFocus(Qt::TabFocusReason);
    else if (tree)
        tree->setFocus(Qt::TabFocusReason);
    // True tells the caller the key is used up, so Qt does not also move the focus along its own
    // tab chain.
    return true;
}

} // namespace

// The records of a family differ in name and factory. A subclass that declares no Class of its own
// would inherit its base's record by name lookup, and the factory there would create the base
// type.
const TreeOptionsClass CTreeOptionsCombo::Class{
    "CTreeOptionsCombo", TreeOptionsClass::Family::Combo, &Make<CTreeOptionsCombo>};
const TreeOptionsClass CTreeOptionsEdit::Class{"CTreeOptionsEdit", TreeOptionsClass::Family::Edit,
                                               &Make<CTreeOptionsEdit>};
const TreeOptionsClass CTreeOptionsEditEx::Class{
    "CTreeOptionsEditEx", TreeOptionsClass::Family::Edit, &Make<CTreeOptionsEditEx>};
const TreeOptionsClass CTreeOptionsNumEdit::Class{
    "CTreeOptionsNumEdit", TreeOptionsClass::Family::Edit, &Make<CTreeOptionsNumEdit>};
const TreeOptionsClass CTreeOptionsEditExternal::Class{
    "CTreeOptionsEditExternal", TreeOptionsClass::Family::Edit, &Make<CTreeOptionsEditExternal>};
const TreeOptionsClass CTreeOptionsMultiLineEdit::Class{
    "CTreeOptionsMultiLineEdit", TreeOptionsClass::Family::Edit, &Make<CTreeOptionsMultiLineEdit>};
const TreeOptionsClass CTreeOptionsDateCtrl::Class{
    "CTreeOptionsDateCtrl", TreeOptionsClass::Family::Date, &Make<CTreeOptionsDateCtrl>};
const TreeOptionsClass CTreeOptionsIPAddressCtrl::Class{"CTreeOptionsIPAddressCtrl",
                                                        TreeOptionsClass::Family::IpAddress,
                                                        &Make<CTreeOptionsIPAddressCtrl>};
const TreeOptionsClass CTreeOptionsSpinCtrl::Class{
    "CTreeOptionsSpinCtrl", TreeOptionsClass::Family::Spin, &Make<CTreeOptionsSpinCtrl>};
const TreeOptionsClass CTreeOptionsSpinCtrlRecentFiles::Class{
    "CTreeOptionsSpinCtrlRecentFiles", TreeOptionsClass::Family::Spin,
    &Make<CTreeOptionsSpinCtrlRecentFiles>};
const TreeOptionsClass CTreeOptionsSpinCtrlAeThreshold::Class{
    "CTreeOptionsSpinCtrlAeThreshold", TreeOptionsClass::Family::Spin,
    &Make<CTreeOptionsSpinCtrlAeThreshold>};
const TreeOptionsClass CTreeOptionsBrowseButton::Class{"CTreeOptionsBrowseButton",
                                                       TreeOptionsClass::Family::BrowseButton,
                                                       &Make<CTreeOptionsBrowseButton>};

// --- combo box ------------------------------------------------------------------------------

CTreeOptionsCombo::CTreeOptionsCombo(QWidget* parent) : QComboBox(parent) {}

bool CTreeOptionsCombo::event(QEvent* event)
{
    // Tab has to be caught here, because QWidget::event uses it to change the focus before
    // keyPressEvent could see it.
    if (HandleTab(event, browseButton, m_tree))
        return true;
    return QComboBox::event(event);
}

void CTreeOptionsCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    const QWidget* to = QApplication::focusWidget();
    // Qt has already set the new focus widget when this handler runs. The edit goes on while the
    // focus is in the combo's own parts, on a browse button or in the tree's spin control, or
    // while browsing is set.
    if (browsing || IsWidgetInside(to, this) || (browseButton && to == browseButton) ||
        (m_tree && (to == m_tree->browseButton() || IsWidgetInside(to, m_tree->spinControl()))))
        return;
    CommitLater(m_tree, m_item, this);
}

// --- edits ----------------------------------------------------------------------------------

CTreeOptionsEdit::CTreeOptionsEdit(QWidget* parent) : QLineEdit(parent) {}

bool CTreeOptionsEdit::event(QEvent* event)
{
    if (HandleTab(event, browseButton, m_tree))
        return true;
    return QLineEdit::event(event);
}

void CTreeOptionsEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // OnClicked sets browsing around a chooser. Without this test the dialog taking the focus
    // would queue a commit that destroys the edit while its browse method is still running.
    if (browsing || (browseButton && QApplication::focusWidget() == browseButton))
        return;
    CommitLater(m_tree, m_item, this);
}

bool CTreeOptionsEdit::BrowseForFile(const QString& current)
{
    ChooserRequest request;
    request.kind = ChooserKind::OpenFile;
    request.title = GetFileDialogTitle();
    request.filter = GetFileFilter();
    request.initial = current;
    request.okText = i18n_string(QStringLiteral("ids_ok"));
    const auto answer = RunChooser(m_tree, request);
    if (!answer)
        return false;
    // In CTreeOptionsEditEx and its subclasses setText also fires textChanged, so a chosen path is
    // reported to the owner just like typed text.
    setText(answer->path);
    return true;
}

bool CTreeOptionsEdit::BrowseForFolder(const QString& current)
{
    ChooserRequest request;
    request.kind = ChooserKind::Folder;
    request.title = GetFolderTitle();
    request.initial = current;
    const auto answer = RunChooser(m_tree, request);
    // An empty path counts as a cancel, so it cannot wipe the present text.
    if (!answer || answer->path.isEmpty())
        return false;
    setText(answer->path);
    return true;
}

CTreeOptionsEditEx::CTreeOptionsEditEx(QWidget* parent) : CTreeOptionsEdit(parent)
{
    // The flag creating starts out true, and nothing is reported until the code that builds the
    // editor clears it; otherwise filling in the initial text would look like a change by the
    // user.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!creating && m_tree)
            m_tree->NotifyOwner(TreeNotifyEditChange, m_item);
    });
}

// Every key stays as typed: one dropped in silence would make another number of the rest ("2,5"
// read as 25). The page that reads the number refuses what is no whole number.
CTreeOptionsNumEdit::CTreeOptionsNumEdit(QWidget* parent) : CTreeOptionsEditEx(parent) {}

QString CTreeOptionsEditExternal::GetFileFilter() const
{
    // Programs carry no extension here: every file is offered under the same label.
    return QStringLiteral("Executable Files (*)|*||");
}

// --- date and IP address --------------------------------------------------------------------

CTreeOptionsDateCtrl::CTreeOptionsDateCtrl(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDate(QDate::currentDate());
}

QString CTreeOptionsDateCtrl::DateText(const QDate& date)
{
    // The result depends on the default locale: 5 June 2024 reads 6/5/24 in US English, while
    // other locales order the parts differently.
    return QLocale().toString(date, QLocale::ShortFormat);
}

void CTreeOptionsDateCtrl::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    const QWidget* to = QApplication::focusWidget();
    // The calendar popup is a window of its own, so it is tested separately; picking a day there
    // must not end the edit.
    if (IsWidgetInside(to, this) || (calendarWidget() && IsWidgetInside(to, calendarWidget())))
        return;
    CommitLater(m_tree, m_item, this);
}

CTreeOptionsIPAddressCtrl::CTreeOptionsIPAddressCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new QLineEdit(this);
        // Three characters still allow 999, so GetAddress has to check the range itself.
        m_fields[i]->setMaxLength(3);
        m_fields[i]->setAlignment(Qt::AlignCenter);
        // The keyboard focus sits in the four fields, not in this container, so their Tab and
        // focus-out events are caught through the filter.
        m_fields[i]->installEventFilter(this);
        layout->addWidget(m_fields[i], 1);
        if (i < 3)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
    }
    // Giving the focus to the control as a whole puts it into the first field.
    setFocusProxy(m_fields[0]);
}

void CTreeOptionsIPAddressCtrl::SetAddress(uint32_t a)
{
    // The first field takes the highest byte. For 0xC0A80001 the shifts 24, 16, 8 and 0 give 192,
    // 168, 0 and 1.
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setText(QString::number((a >> (24 - 8 * i)) & 0xFF));
}

std::optional<uint32_t> CTreeOptionsIPAddressCtrl::GetAddress() const
{
    uint32_t address = 0;
    for (const QLineEdit* field : m_fields) {
        const std::optional<int64_t> v = ParseWholeNumber(field->text());
        // One bad field refuses the whole address. The range test also keeps a value from spilling
        // into its neighbour's byte below.
        if (!v || *v < 0 || *v > 255)
            return std::nullopt;
        address = (address << 8) | uint32_t(*v);
    }
    return address;
}

QLineEdit* CTreeOptionsIPAddressCtrl::NotWholeField() const
{
    // Searches from left to right. Null means only that no field matched this test; whether the
    // address is valid is still for GetAddress to say.
    for (QLineEdit* field : m_fields)
        if (IsNumberWithSeparatorOrExponent(field->text()))
            return field;
    return nullptr;
}

bool CTreeOptionsIPAddressCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // With no browse button passed, Tab from any of the four fields goes to the tree, not to the
    // next field.
    if (HandleTab(event, nullptr, m_tree))
        return true;
    if (event->type() == QEvent::FocusOut) {
        const QWidget* to = QApplication::focusWidget();
        // Moving from one field to another stays inside the control and commits nothing.
        if (!IsWidgetInside(to, this))
            CommitLater(m_tree, m_item, this);
    }
    return QWidget::eventFilter(watched, event);
}

// --- spin and browse ------------------------------------------------------------------------

CTreeOptionsSpinCtrl::CTreeOptionsSpinCtrl(QWidget* parent) : CSpinButtonCtrl(parent) {}

CTreeOptionsBrowseButton::CTreeOptionsBrowseButton(QWidget* parent) : QPushButton(parent)
{
    setText(QStringLiteral("..."));
    connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

int CTreeOptionsBrowseButton::GetWidth() const
{
    if (!m_tree)
        return 20;
    const QFontMetrics fm(m_tree->font());
    return fm.horizontalAdvance(QStringLiteral("    ")) + fm.horizontalAdvance(text());
}

void CTreeOptionsBrowseButton::OnClicked()
{
    // What a click does depends on the editor beside the button: an edit, a combo box, or none, in
    // which case the button itself is the item's editor.
    if (!m_tree)
        return;
    const TreeOptionsItemData* data = m_tree->ItemData(m_item);
    if (!data)
        return;
    if (auto* edit = dynamic_cast<CTreeOptionsEdit*>(m_tree->editEditor())) {
        // While a multi-line frame is open the text is edited there, so a click only hands the
        // focus back to it.
        if (CMultiLineEditFrameWnd* frame = m_tree->multiLineFrame()) {
            frame->edit()->setFocus();
            return;
        }
        if (data->kind == TOK_FILEBROWSE || data->kind == TOK_FOLDERBROWSE) {
            // The flag holds back the focus handlers of both the edit and this button while the
            // chooser runs. The edit is used again afterwards, so it must stay alive until the
            // flag is cleared.
            edit->browsing = true;
            if (data->kind == TOK_FILEBROWSE)
                edit->BrowseForFile(edit->text());
            else
                edit->BrowseForFolder(edit->text());
            edit->browsing = false;
        } else if (data->kind == TOK_CUSTOMBROWSE) {
            CustomBrowse();
        }
        return;
    }
    if (m_tree->comboEditor()) {
        if (data->kind == TOK_CUSTOMBROWSE)
            CustomBrowse();
        return;
    }
    if (data->kind == TOK_COLOUR)
        BrowseForColour();
    else if (data->kind == TOK_FONT)
        BrowseForFont();
    else if (data->kind == TOK_CUSTOMBROWSE)
        CustomBrowse();
}

void CTreeOptionsBrowseButton::BrowseForColour()
{
    ChooserRequest request;
    request.kind = ChooserKind::Colour;
    request.colour = colour;
    const auto answer = RunChooser(m_tree, request);
    if (!answer)
        return;
    colour = answer->colour;
    // The item gets the colour before the tree is asked to recreate the editor, so the new one can
    // start from the new value. A cancelled chooser changes neither button nor item.
    m_tree->SetColour(m_item, colour);
    m_tree->PostRecreateEditor();
}

void CTreeOptionsBrowseButton::BrowseForFont()
{
    ChooserRequest request;
    request.kind = ChooserKind::Font;
    request.font = chosenFont;
    const auto answer = RunChooser(m_tree, request);
    if (!answer)
        return;
    chosenFont = answer->font;
    // Same order as for the colour: store the font in the item first, then ask for the new editor.
    m_tree->SetFont(m_item, chosenFont);
    m_tree->PostRecreateEditor();
}

void CTreeOptionsBrowseButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    const QWidget* to = QApplication::focusWidget();
    // Going back to the served widget continues the same edit. A button that serves nothing has a
    // null pointer here, and the casts below then yield null too.
    if (served && (to == served || IsWidgetInside(to, served)))
        return;
    if (auto* edit = dynamic_cast<CTreeOptionsEdit*>(served); edit && edit->browsing)
        return;
    if (auto* combo = dynamic_cast<CTreeOptionsCombo*>(served); combo && combo->browsing)
        return;
    // A dialog of this button is open while the application has no focus widget of its own.
    if (!to && QApplication::activeModalWidget())
        return;
    CommitLater(m_tree, m_item, this);
}

void CTreeOptionsBrowseButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    const TreeOptionsItemData* data = m_tree ? m_tree->ItemData(m_item) : nullptr;
    // A button with no served widget is the colour item's own editor; one attached to an edit or
    // combo box gets no swatch.
    if (data && data->kind == TOK_COLOUR && !served) {
        // The colour item's own button shows its colour beside the caption.
        QPainter p(this);
        // The swatch is half the button's height, half as wide as it is tall, and centred
        // vertically. At height 24 it is 6 wide and 12 high, at x 3 and y 6.
        const int side = height() / 2;
        p.fillRect(QRect(3, (height() - side) / 2, side / 2, side), ToQColor(colour));
    }
}

// --- multi-line frame -----------------------------------------------------------------------

CMultiLineEditFrameWnd::CMultiLineEditFrameWnd(CTreeOptionsEdit* owner, const QRect& globalRect,
                                               const QString& text)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_owner(owner)
{
    // The frame appears without taking the activation from the current window. It has no parent
    // widget, so Qt's parent ownership does not delete it, and the owner edit must outlive it
    // because the event filter reads it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("multiLineEdit"));
    QString shown = text;
    // The edit works with bare line feeds and Text puts the pairs back. A lone line feed in the
    // input therefore also comes back as a pair.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(shown);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    // A null rectangle leaves the placement to the caller.
    if (!globalRect.isNull())
        setGeometry(globalRect);
    setFocusProxy(m_edit);
}

QString CMultiLineEditFrameWnd::Text() const
{
    QString text = m_edit->toPlainText();
    // QPlainTextEdit returns line feeds only, so no carriage return is doubled here.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void CMultiLineEditFrameWnd::focusInEvent(QFocusEvent*)
{
    m_edit->setFocus();
}

bool CMultiLineEditFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_owner) {
        const QWidget* to = QApplication::focusWidget();
        // The owner's browse button works on the same item, so moving to it leaves the frame open.
        // Returning false lets the text edit handle the event as usual.
        if (to && m_owner->browseButton && to == m_owner->browseButton)
            return false;
        // The frame is the widget passed on, not the owner edit, so the queued commit is dropped
        // if the focus returns to the frame or the frame is hidden by then.
        if (!to || !IsWidgetInside(to, this))
            CommitLater(m_owner->tree(), m_owner->item(), this);
    }
    return QWidget::eventFilter(watched, event);
}
