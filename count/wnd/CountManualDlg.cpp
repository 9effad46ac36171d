// The manual counting dialog: categories of the attached view, clicks that add or erase marks,
// presets of category templates and the exports of the table and the marked image.
#include "count/wnd/CountManualDlg.h"

#include "count/CountPresets.h"
#include "count/CountResults.h"
#include "count/wnd/CountManualAddDlg.h"
#include "count/wnd/CountManualListCtrl.h"
#include "count/wnd/CountPresetUi.h"
#include "count/wnd/ManualMarkPainter.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewGeometry.h"
#include "view/ViewServices.h"
#include "ui/widgets/DragSource.h"
#include "view/wnd/ScopeView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcManualCount, "orbelund.count.manual")

namespace {

// The dialog opened last, or null. The constructor sets it and Leave() clears it.
CCountManualDlg* g_instance = nullptr;
// Templates taken from the categories at the last commit to a view. Without a value until the
// first commit; AttachTo() copies them into a view that has no categories yet.
std::optional<std::vector<CountManualCategory>> g_defaultCategories;
const QString ManualDlgSection = QStringLiteral("CountManual");

QString ManualDlgText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// An eraser in colour (erase mode on) or in grey (off).
QIcon EraserIcon(bool on)
{
    const int side = 16;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre of the icon before the turn, so the two parts are laid out
    // around 0: one from -6 to 1, the other from 1 to 6. The farthest corner is about 6.9 from the
    // centre (6 and 3.5), which stays inside the half side of 8 at any angle.
    painter.translate(side / 2.0, side / 2.0);
    painter.rotate(-45);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(on ? QColor(230, 80, 120) : QColor(170, 170, 170));
    painter.drawRect(QRectF(-6, -3.5, 7, 7));
    painter.setBrush(on ? QColor(90, 140, 230) : QColor(210, 210, 210));
    painter.drawRect(QRectF(1, -3.5, 5, 7));
    return QIcon(pixmap);
}

} // namespace

CCountManualDlg* CCountManualDlg::Instance()
{
    return g_instance;
}

const std::optional<std::vector<CountManualCategory>>& CCountManualDlg::DefaultCategories()
{
    return g_defaultCategories;
}

// The texts are looked up at each call rather than kept, so each export asks for them anew.
ManualCountTexts CCountManualDlg::Texts()
{
    ManualCountTexts t;
    t.type = ManualDlgText("ids_type");
    t.count = ManualDlgText("ids_count");
    t.percent = ManualDlgText("ids_perct");
    t.total = ManualDlgText("ids_total");
    t.noName = ManualDlgText("ids_noname");
    return t;
}

// The widgets have to exist before AttachTo(), which refills the list and sets the state of the
// buttons. The settings and presets are read here once; later changes go through the members and
// are stored as they happen.
CCountManualDlg::CCountManualDlg(CScopeView* view) : QDialog(view)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Manual Count"));
    g_instance = this;
    m_showSequence = ImageProfileInt(ManualDlgSection, QStringLiteral("showSeq"), 0) != 0;

    auto* layout = new QHBoxLayout(this);
    m_list = new CCountManualListCtrl(this, this);
    // Room for the fixed columns (50 + 50 + 64 + 64) and a readable name.
    m_list->setMinimumWidth(ScaleDpiX(400));
    layout->addWidget(m_list, 1);
    auto* column = new QVBoxLayout;
    // Adds each button to the column at once, so the order of the calls is the order on screen.
    // Auto-default is off because QDialog would otherwise let Enter press a button, while here
    // Enter closes the dialog.
    auto button = [&](const char* text, int id) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetControlId(b, id);
        b->setAutoDefault(false);
        column->addWidget(b);
        return b;
    };
    m_add = button("Add...", 1092);
    m_delete = button("Delete", 1101);
    m_reset = button("Reset", 1120);
    m_erase = button("Erase", 1093);
    m_erase->setCheckable(true);
    m_erase->setIcon(EraserIcon(false));
    m_sequence = new QCheckBox(QStringLiteral("Show the sequence"), this);
    SetControlId(m_sequence, 1059);
    // Checked before the toggled signal is connected, so restoring the setting does not write it
    // back.
    m_sequence->setChecked(m_showSequence);
    column->addWidget(m_sequence);
    column->addStretch(1);
    m_preset = new CountPresetButton(this);
    SetControlId(m_preset, 1131);
    m_preset->setAutoDefault(false);
    column->addWidget(m_preset);
    m_export = button("Export", 1097);
    m_exportMenu = new QMenu(m_export);
    const struct {
        uint32_t command;
        const char* text;
    } exports[] = {{CountManualCmd::ExportExcel, "Export to Microsoft &Excel"},
                   {CountManualCmd::ExportClipboard, "Export to &Clipboard"},
                   {CountManualCmd::ExportImage, "Export to &Image"}};
    for (const auto& e : exports) {
        QAction* a = m_exportMenu->addAction(QString::fromLatin1(e.text));
        // Copied by value into the lambda, since the table of exports is gone when the menu is
        // used.
        const uint32_t command = e.command;
        connect(a, &QAction::triggered, this, [this, command] { OnExport(command); });
    }
    m_export->setMenu(m_exportMenu);
    QPushButton* close = button("Close", 2);
    layout->addLayout(column);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
    // Uses clicked, not toggled: setChecked() from code does not emit clicked, so PickCategory()
    // and OnErase() can move the button without calling OnErase() again.
    connect(m_erase, &QPushButton::clicked, this, [this](bool on) { OnErase(on); });
    connect(m_sequence, &QCheckBox::toggled, this, [this](bool on) { OnShowSequence(on); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // The callback builds the names from m_presets each time it is called, so a preset saved or
    // managed in the meantime appears without rebuilding the button.
    m_preset->items = [this] {
        std::vector<QString> names;
        for (const CountManualSaveV2& p : m_presets)
            names.push_back(p.name);
        return CountPresetMenuItems(names, std::vector<int32_t>(names.size(), 0), std::nullopt,
                                    ManualDlgText("ids_countpresetmore"));
    };
    m_preset->canSave = [this] { return !m_categories.empty(); };
    m_preset->chosen = [this](uint32_t command) { OnPreset(command); };

    i18n_dialog(this, QStringLiteral("IDD_COUNT_MANUAL"));
    m_presets = LoadCountManualPresets();
    AttachTo(view);
    resize(ScaleDpiX(520), sizeHint().height());
}

CCountManualDlg::~CCountManualDlg()
{
    Leave();
}

// Hands the categories back to the view and gives up the instance pointer. It can run several
// times on one closing path (reject, closeEvent, destructor): a second run finds m_view null and
// changes nothing. The pointer is cleared only if it is still this dialog, because a newer one may
// have taken it over.
void CCountManualDlg::Leave()
{
    CommitToView();
    if (g_instance == this)
        g_instance = nullptr;
}

// Escape arrives here without a close event, so the categories must be handed back here too. Qt
// deletes an object once even when deleteLater() is called repeatedly.
void CCountManualDlg::reject()
{
    Leave();
    QDialog::reject();
    deleteLater();
}

// For a visible dialog QDialog::closeEvent() calls reject(), which already leaves the view; the
// call below also covers a dialog that was hidden. An ignored event leaves the dialog attached.
void CCountManualDlg::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        Leave();
}

// Takes the categories out of the view by swapping, not copying: while attached, the dialog holds
// the only live list and the view's own list is empty. CommitToView() must put them back before
// another view is attached, as the clear below would drop them.
void CCountManualDlg::AttachTo(CScopeView* view)
{
    m_view = view;
    m_categories.clear();
    std::swap(m_categories, view->manualCountCategories());
    if (m_categories.empty() && g_defaultCategories)
        m_categories = *g_defaultCategories;
    // The current index may come from another view with more categories, so it is fitted to the
    // new count before the list and buttons use it.
    m_current = FixManualCurrent(m_current, m_categories.size());
    RefreshNames();
    UpdateButtons();
    // Registers the dialog only if the view does not know it yet.
    if (view->countManualDialog() != this)
        view->SetCountManualDialog(this);
}

// The reverse of AttachTo(): the live list goes back to the view and the dialog is left without
// view and categories. Does nothing when no view is attached.
void CCountManualDlg::CommitToView()
{
    if (!m_view)
        return;
    // Has to come before the swap, while m_categories still holds the categories of this view.
    g_defaultCategories = ManualCategoryTemplates(m_categories);
    std::swap(m_categories, m_view->manualCountCategories());
    m_categories.clear();
    CScopeView* view = m_view;
    // Cleared before the view is told, so a call that comes back into this dialog already finds it
    // detached.
    m_view = nullptr;
    if (view->countManualDialog() == this)
        view->SetCountManualDialog(nullptr);
}

// Follows the user to another view. A target that is no scope view, or is the attached one,
// changes nothing. The order matters: commit to the old view, change the parent, then take the
// categories of the new view.
void CCountManualDlg::MoveToView(QWidget* target)
{
    auto* view = dynamic_cast<CScopeView*>(target);
    if (!view || view == m_view)
        return;
    CommitToView();
    // setParent() without flags would turn the dialog into a plain child widget, so its window
    // flags are passed along.
    setParent(view, windowFlags());
    AttachTo(view);
    // A window that gets a new parent is made anew: it is shown and put on top again.
    show();
    raise();
}

void CCountManualDlg::RefreshNames()
{
    m_list->Refill();
}

void CCountManualDlg::UpdateButtons()
{
    // -1 stands for no current category; deleting and resetting need one, exporting only needs a
    // non-empty list.
    const bool current = m_current >= 0;
    m_delete->setEnabled(current);
    m_reset->setEnabled(current);
    m_export->setEnabled(!m_categories.empty());
}

void CCountManualDlg::RepaintView()
{
    if (m_view)
        m_view->viewport()->update();
}

void CCountManualDlg::SetToolWindowsClosable(bool closable)
{
    if (m_view)
        m_view->SetToolWindowsClosable(closable);
}

// Makes a row current, or none for a negative index. An index past the end is ignored. Picking a
// real row also ends erase mode, so that the next click on the image adds a mark; a negative index
// leaves erase mode alone.
void CCountManualDlg::PickCategory(int32_t index)
{
    if (index >= int32_t(m_categories.size()))
        return;
    m_current = index;
    if (index >= 0 && m_eraseMode) {
        m_eraseMode = false;
        m_erase->setChecked(false);
        m_erase->setIcon(EraserIcon(false));
    }
    m_list->UpdateTexts();
    UpdateButtons();
}

void CCountManualDlg::OnAdd()
{
    // The proposed colour follows the number of categories: with two present, palette entry 2 is
    // asked for.
    CCountManualAddDlg dialog(CountPaletteColor(m_categories.size()), this);
    int result = 0;
    {
        // The inner block ends the lock as soon as exec() returns, whether the dialog was accepted
        // or cancelled. The other modal dialogs here use the same pattern.
        ToolWindowsLock lock([this](bool closable) { SetToolWindowsClosable(closable); });
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return;
    AddCategory(dialog.name(), dialog.color(), dialog.size(), dialog.shape());
}

void CCountManualDlg::AddCategory(const QString& name, COLORREF color, int32_t size, int32_t shape)
{
    m_current = AddManualCategory(m_categories, name, color, size, shape);
    // Switching erase mode off does not touch m_current, so the new category stays current and
    // takes the next clicks.
    if (m_eraseMode)
        OnErase(false);
    m_list->UpdateTexts();
    UpdateButtons();
}

void CCountManualDlg::OnDelete()
{
    // When nothing was deleted, the list, buttons and image need no update.
    if (!DeleteManualCategory(m_categories, m_current))
        return;
    m_list->Refill();
    UpdateButtons();
    RepaintView();
}

void CCountManualDlg::OnReset()
{
    if (!ResetManualCategory(m_categories, m_current))
        return;
    m_list->UpdateTexts();
    RepaintView();
}

void CCountManualDlg::OnErase(bool on)
{
    m_eraseMode = on;
    m_erase->setChecked(on);
    m_erase->setIcon(EraserIcon(on));
    // A click either erases or adds to the current category, so switching erase mode on drops the
    // selection. Switching it off selects nothing: clicks do nothing until a category is picked or
    // added.
    if (on && m_current >= 0) {
        m_current = -1;
        m_list->UpdateTexts();
        UpdateButtons();
    }
}

void CCountManualDlg::OnShowSequence(bool on)
{
    m_showSequence = on;
    // Keeps the box in step when the call does not come from it. setChecked() then emits toggled
    // and calls this method once more, where the states agree and the nesting ends.
    if (m_sequence->isChecked() != on)
        m_sequence->setChecked(on);
    ImageWriteProfileInt(ManualDlgSection, QStringLiteral("showSeq"), on ? 1 : 0);
    RepaintView();
}

// Takes a click in client coordinates of the view. Erase mode is tested first and works on all
// categories; otherwise the mark goes to the current category, if there is one.
void CCountManualDlg::OnImageClick(const QPoint& client)
{
    if (!m_view)
        return;
    if (m_eraseMode) {
        if (m_categories.empty())
            return;
        // Erasing compares in client coordinates, so it needs the zoom fraction and origin that
        // place the marks on screen. Adding converts the click to image coordinates instead.
        const ViewTransform t = m_view->transform();
        const ManualMarkPlacement place{t.zoom.numerator, t.zoom.denominator, t.origin};
        if (EraseManualMarks(m_categories, client, place, ScreenDpi.horizontalDpi) > 0)
            m_list->UpdateTexts();
        RepaintView();
        return;
    }
    if (m_current < 0)
        return;
    // ClientToImage() changes its argument in place, hence the copy. If it fails, AddManualMark()
    // is not reached and the texts stay as they are.
    QPoint image = client;
    if (m_view->ClientToImage(image) &&
        AddManualMark(m_categories, m_current, image, m_view->imageSize()))
        m_list->UpdateTexts();
    RepaintView();
}

// Paints from the dialog's list, because the view's own list is empty while the dialog is
// attached. The placement comes from the transform passed in, not from m_view.
void CCountManualDlg::DrawMarks(QPainter& painter, const ViewTransform& transform)
{
    ManualMarkStyle style;
    style.place =
        ManualMarkPlacement{transform.zoom.numerator, transform.zoom.denominator, transform.origin};
    style.showSequence = m_showSequence;
    style.dpiX = ScreenDpi.horizontalDpi;
    style.dpiY = ScreenDpi.verticalDpi;
    DrawManualMarks(painter, m_categories, style);
}

// Leaves the placement at its default, so no zoom or scroll position of the view enters the
// exported picture. The caller's weight and scale take their place.
void CCountManualDlg::DrawMarksForExport(QPainter& painter, int32_t weight, int32_t scalePercent)
{
    ManualMarkStyle style;
    style.showSequence = m_showSequence;
    style.weightChoice = weight;
    style.scalePercent = scalePercent;
    style.dpiX = ScreenDpi.horizontalDpi;
    style.dpiY = ScreenDpi.verticalDpi;
    DrawManualMarks(painter, m_categories, style);
}

void CCountManualDlg::OnPreset(uint32_t command)
{
    // Save and Manage are tested first; any other command counts as a preset only if it maps to an
    // index of 0 or more.
    if (command == CountPresetCmd::Save)
        SavePreset();
    else if (command == CountPresetCmd::Manage)
        ManagePresets();
    else if (const int index = CountPresetIndexOfCommand(command); index >= 0)
        LoadPreset(index);
}

void CCountManualDlg::SavePreset()
{
    // Checked here as well as in canSave, which looks only at the categories and not at the limit
    // on presets.
    if (int(m_presets.size()) >= CountPresetCmd::MaxPresets || m_categories.empty())
        return;
    // The names in use go to the name dialog along with the empty starting texts.
    QStringList used;
    for (const CountManualSaveV2& p : m_presets)
        used << p.name;
    CCountPresetNameDlg dialog(QString(), QString(), used, this);
    int result = 0;
    {
        ToolWindowsLock lock([this](bool closable) { SetToolWindowsClosable(closable); });
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return;
    m_presets.push_back(ManualPresetFromCategories(dialog.name(), m_categories));
    // The whole list is written at once, so a saved preset does not depend on how the dialog is
    // closed later.
    StoreCountManualPresets(m_presets);
}

void CCountManualDlg::LoadPreset(int index)
{
    // The index comes from a menu command, so it is checked against the presets held now.
    if (index < 0 || size_t(index) >= m_presets.size())
        return;
    // The current index stays: the row with that index (if any) is current afterwards.
    m_categories = ManualCategoriesFromPreset(m_presets[size_t(index)]);
    m_list->Refill();
    UpdateButtons();
    RepaintView();
}

void CCountManualDlg::ManagePresets()
{
    // The manager works on a freshly loaded list, not on m_presets. Cancelling it therefore leaves
    // both the stored presets and those of this dialog untouched.
    CCountPreset<CountManualSaveV2> manager(CountManualExtension, LoadCountManualPresets(),
                                            &ReadCountManualPresets, &WriteCountManualPresets,
                                            this);
    int result = 0;
    {
        ToolWindowsLock lock([this](bool closable) { SetToolWindowsClosable(closable); });
        result = manager.exec();
    }
    if (result != QDialog::Accepted)
        return;
    StoreCountManualPresets(manager.presets());
    // Read back after storing, so the menu offers what the store returns.
    m_presets = LoadCountManualPresets();
}

void CCountManualDlg::OnExport(uint32_t command)
{
    if (m_categories.empty())
        return;
    if (command == CountManualCmd::ExportExcel)
        ExportToExcel();
    else if (command == CountManualCmd::ExportClipboard)
        ExportToClipboard();
    else if (command == CountManualCmd::ExportImage)
        ExportImage();
}

void CCountManualDlg::ExportToClipboard()
{
    // Exports read back the same in every locale: the shares keep their points.
    const CNotationScope exports;
    SetClipboardText(ManualCountClipboardText(m_categories, Texts()));
}

QString CCountManualDlg::ExportWorkbookTo(const QString& path) const
{
    // Must live until the return expression has been evaluated, since the rows are turned into
    // text there. Returns an empty string on success, otherwise the error text.
    const CNotationScope exports;
    const ManualCountTexts texts = Texts();
    return WriteCountWorkbook(path, ManualCountHeaders(texts), ManualCountRows(m_categories, texts),
                              {false, true, false});
}

void CCountManualDlg::ExportToExcel()
{
    QString path;
    {
        ToolWindowsLock lock([this](bool closable) { SetToolWindowsClosable(closable); });
        path = QFileDialog::getSaveFileName(
            this, QString(), QString(),
            QStringLiteral("Excel Workbook (*.xlsx);;%1 (*)").arg(ManualDlgText("ids_allfiles")));
    }
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // The ending is added whichever filter was chosen: "cells" becomes "cells.xlsx", "cells.XLSX"
    // stays, and "cells.xls" becomes "cells.xls.xlsx".
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    const QString error = ExportWorkbookTo(path);
    if (!error.isEmpty()) {
        qCWarning(lcManualCount) << "workbook export failed:" << error;
        ShowTitledMessage(this, MsgIcon::Exclamation, windowTitle(), error);
    }
}

void CCountManualDlg::ExportImage()
{
    if (!m_view)
        return;
    // The lock captures this local pointer and not the dialog, so it is released on the same view
    // even if m_view changes while the picture is made.
    CScopeView* view = m_view;
    CaptureMetadata metadata{};
    bool captured = false;
    double scale = 0;
    PackedDibPtr picture;
    {
        ToolWindowsLock lock([view](bool closable) { view->SetToolWindowsClosable(closable); });
        picture = view->GetCountExportImage(&metadata, &captured, &scale);
    }
    // No picture ends the export without a message.
    if (!picture)
        return;
    // The picture is handed over by move and opened through the service, if one is installed;
    // metadata, capture flag and scale come from the call above.
    if (const ViewServices& s = TheViewServices(); s.openRenderedImage)
        s.openRenderedImage(std::move(picture), metadata, captured, scale);
}

void CCountManualDlg::keyPressEvent(QKeyEvent* event)
{
    // Return and the keypad's Enter both close the dialog and are not passed on. Other keys go to
    // QDialog, where Escape leads to reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
