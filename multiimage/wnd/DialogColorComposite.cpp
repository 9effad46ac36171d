// The colour composite window: channel list, adjustment controls, image-mode composition.
#include "multiimage/wnd/DialogColorComposite.h"

#include "image/ImageServices.h"
#include "multiimage/composite/DyeFile.h"
#include "multiimage/wnd/DialogSelectColor.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/ListCtrlCy.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

// Runs the colour composite window in two modes: image mode combines loaded pictures, live mode
// combines frames captured one channel at a time. Both share one model, whose channels appear
// either as list rows or, in image mode, as entries of the source box. A command edits the model,
// refreshes the controls and asks for a composition: image mode composes at once and sends the
// result to the owner, live mode wakes a worker and sends when its message arrives. In live mode
// the model is edited under a lock that must be released before RequestCompose takes it again. A
// filling flag keeps programmatic control updates from being taken for user input.
Q_LOGGING_CATEGORY(lcComposite, "orbelund.multiimage")

namespace {

// The live composite's lock outlives its window and serves the next opening.
std::mutex liveLock;

const QString CompositeDlgSection = QStringLiteral("ColorComposite");

// These are three channels of 10, 12, 14 or 16 bits each, hence the division by 3 in LoadImages.
bool IsDeepCount(int bits)
{
    return bits == 30 || bits == 36 || bits == 42 || bits == 48;
}

// Red sits in the low byte: 0xFF8000 gives red 0, green 128 and blue 255.
QColor CompositeDlgQColor(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A file name's last part after a backslash or slash.
QString AfterLastSeparator(const QString& name)
{
    // A missing separator gives -1, so the larger position is the last separator of either kind,
    // and -1 means the name has no path.
    const qsizetype at =
        std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return at < 0 ? name : name.mid(at + 1);
}

std::u16string CompositeDlgToU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

QString CompositeDlgFromU16(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

} // namespace

// One slot per mode. QPointer turns null when the dialog is destroyed, so a window that deletes
// itself on closing leaves no dangling instance. The reference lets LoadImages fill the slot.
QPointer<CDialogColorComposite>& CDialogColorComposite::Slot(Mode mode)
{
    static QPointer<CDialogColorComposite> image;
    static QPointer<CDialogColorComposite> live;
    return mode == ImageMode ? image : live;
}

// Gives the class's code in other source files, such as ApplyPreset, the same mutex that is used
// here by name.
std::mutex& CDialogColorComposite::lock() const
{
    return liveLock;
}

bool CDialogColorComposite::AnyOpen()
{
    return !Slot(ImageMode).isNull() || !Slot(LiveMode).isNull();
}

CDialogColorComposite* CDialogColorComposite::ImageInstance()
{
    return Slot(ImageMode).data();
}

CDialogColorComposite* CDialogColorComposite::LiveInstance()
{
    return Slot(LiveMode).data();
}

// Only stores the mode and the owner and sets up the message handler. Reset and then BuildWindow
// must follow before the dialog can be used, as in LoadImages.
CDialogColorComposite::CDialogColorComposite(Mode mode, QWidget* parent, WindowHandle owner)
    : QDialog(parent), m_mode(mode), m_owner(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_messages = new MessageWindow(this);
    m_messages->onMessage(CompositeMsg::Composed, [this](WindowMessage& m) -> intptr_t {
        // The exchange merges queued notices. If the count stands at 3 when the first message is
        // handled, that one sends the result and zeroes the count, and the following ones find 0
        // and send nothing.
        if (m.wParam == 1)
            UpdateControls();
        else if (m_composeCount.exchange(0) > 0)
            SendResult(0);
        return 0;
    });
}

// Tears down in a fixed order: the live side is stopped first, then the frames are freed under the
// lock, and the owner is told last.
CDialogColorComposite::~CDialogColorComposite()
{
    StopLive();
    if (m_mode == LiveMode)
        qApp->removeEventFilter(this);
    {
        std::lock_guard guard(liveLock);
        m_model.result.reset();
        m_model.liveFrame.reset();
        m_model.channels.clear();
    }
    // The result has just been freed, so the notice must not carry the old pointer to the owner.
    m_notice.result = nullptr;
    // The owner releases every window the composite locked.
    SendMessage(m_owner, CompositeMsg::Result, uintptr_t(&m_notice), 2);
}

// Brings the model, presets, dye names and notice to their starting state; the scope starts at
// Selected. It has to run before channels are added, because it replaces the whole model.
void CDialogColorComposite::Reset()
{
    m_model = CompositeModel{};
    m_model.live = m_mode == LiveMode;
    // ReloadPresets assigns only when it finds a usable value, so the old list is emptied here
    // first.
    m_presets.clear();
    ReloadPresets();
    m_dyeNames.clear();
    for (const auto& [colour, name] : LoadDyeNameMap())
        m_dyeNames.emplace(colour, QString::fromLocal8Bit(name.data(), qsizetype(name.size())));
    m_notice = CompositeResultNotice{};
    m_scope = 1;
    m_sourceIndex = 0;
    // With no tint, Add stays disabled in live mode until a dye is chosen.
    m_liveTint.reset();
}

// Replaces m_presets from the profile. A missing profile, a missing value or one of 32 bytes or
// fewer leaves the list as it was, so callers clear it first.
void CDialogColorComposite::ReloadPresets()
{
    const RegistryProfile* profile = TheImageServices().profile;
    if (!profile)
        return;
    const std::optional<QByteArray> blob =
        profile->getBinary(CompositeDlgSection, QStringLiteral("save"));
    if (blob && blob->size() > 32)
        m_presets = ParseCompositePresets(reinterpret_cast<const uint8_t*>(blob->constData()),
                                          size_t(blob->size()));
}

// Opens the image-mode window, or returns null while a composite of either mode is open. The first
// entry with an image and a name sets the size and depth, and later entries that do not fit are
// skipped without a message. The window opens even if no entry was accepted.
CDialogColorComposite* CDialogColorComposite::LoadImages(QWidget* parent, WindowHandle owner,
                                                         const std::vector<CompositeEntry>& entries)
{
    if (AnyOpen())
        return nullptr;
    auto* dlg = new CDialogColorComposite(ImageMode, parent, owner);
    dlg->Reset();
    CompositeFormat& f = dlg->m_model.format;
    int reference = 0;
    bool first = true;
    for (const CompositeEntry& e : entries) {
        if (!e.image || e.name.isEmpty())
            continue;
        const int bits = e.image->header.biBitCount;
        const int32_t w = e.image->header.biWidth;
        // A DIB with its top row first has a negative height; the absolute value lets it match a
        // bottom-up image of the same size.
        const int32_t h = std::abs(e.image->header.biHeight);
        if (first) {
            first = false;
            f.width = w;
            f.height = h;
            reference = bits;
            // A 36-bit image, for example, gives 12 bits per channel but is still stored in 48
            // bits per pixel.
            if (IsDeepCount(bits)) {
                f.bitsPerChannel = bits / 3;
                f.storageBits = 48;
            }
        }
        // 8-bit grey and 24-bit images mix; deep images only with the same depth.
        if (w != f.width || h != f.height ||
            !(bits == reference || (!IsDeepCount(bits) && !IsDeepCount(reference))))
            continue;
        CompositeChannel c;
        c.name = CompositeDlgToU16(AfterLastSeparator(e.name));
        // Only the pointer is kept and owned stays empty, so the caller's image must live as long
        // as the dialog uses it.
        c.image = e.image;
        c.pixelScale = e.pixelScale;
        dlg->m_model.channels.push_back(std::move(c));
    }
    if (!dlg->m_model.channels.empty())
        dlg->m_model.result = AllocateCompositeResult(f);
    // The window is built after the channels are in place, because it fills its lists from them
    // and checks how many there are.
    dlg->BuildWindow();
    Slot(ImageMode) = dlg;
    return dlg;
}

// Creates the controls for the current mode. The source box, its "..." button and the overall
// Reset exist only in image mode, so code shared by both modes has to check the mode or the
// pointer before using them.
void CDialogColorComposite::BuildWindow()
{
    const bool image = m_mode == ImageMode;
    setWindowTitle(QStringLiteral("Color Composite"));
    auto* top = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* sourceRow = new QHBoxLayout;
    if (image) {
        sourceRow->addWidget(new QLabel(QStringLiteral("Source Images:"), this));
        m_source = new QComboBox(this);
        SetControlId(m_source, 1178);
        sourceRow->addWidget(m_source, 1);
        m_sources = new QPushButton(QStringLiteral("..."), this);
        SetControlId(m_sources, 1101);
        m_sources->setMaximumWidth(ScaleDpiX(32));
        sourceRow->addWidget(m_sources);
        // The activated signal comes only from a choice by the user, so refilling the box does not
        // overwrite m_sourceIndex.
        connect(m_source, &QComboBox::activated, this, [this](int i) { m_sourceIndex = i; });
        connect(m_sources, &QPushButton::clicked, this, [this] { RunSourceImages(); });
    }
    m_add = new QPushButton(QStringLiteral("Add"), this);
    SetControlId(m_add, 1175);
    sourceRow->addWidget(m_add);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(m_delete, 1181);
    sourceRow->addWidget(m_delete);
    left->addLayout(sourceRow);

    m_list = new CListCtrlEx(this);
    SetControlId(m_list, 1185);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {i18n_string(QStringLiteral("ids_en")), i18n_string(QStringLiteral("ids_dye")),
         i18n_string(image ? QStringLiteral("ids_name") : QStringLiteral("ids_imag"))});
    const QFontMetrics fm(font());
    const int c0 = std::max(24, fm.horizontalAdvance(i18n_string(QStringLiteral("ids_en"))) + 16);
    // The second column also shows the background label, so it must fit that text as well as its
    // heading. A widest text of 40 gives 56, while one of 5 gives the minimum of 24.
    const int c1 =
        std::max({24, fm.horizontalAdvance(i18n_string(QStringLiteral("ids_dye"))) + 16,
                  fm.horizontalAdvance(i18n_string(QStringLiteral("ids_background"))) + 16});
    m_list->setColumnWidth(0, ScaleDpiX(c0));
    m_list->setColumnWidth(1, ScaleDpiX(c1));
    m_list->setToolTipProvider([this](int row) { return GetItemTip(row); });
    if (!image)
        m_list->setBeginDrag([this](int row) { OnBeginDrag(row); });
    left->addWidget(m_list, 1);

    auto* buttonRow = new QHBoxLayout;
    m_dye = new QPushButton(QStringLiteral("Dye..."), this);
    SetControlId(m_dye, 1255);
    m_preset = new QPushButton(QStringLiteral("Preset"), this);
    SetControlId(m_preset, 1092);
    auto* presetMenu = new QMenu(m_preset);
    // Filling the menu just before it opens keeps its entries in step with the presets and
    // channels of that moment.
    connect(presetMenu, &QMenu::aboutToShow, this,
            [this, presetMenu] { BuildPresetMenu(presetMenu); });
    m_preset->setMenu(presetMenu);
    buttonRow->addWidget(m_dye);
    buttonRow->addWidget(m_preset);
    buttonRow->addStretch(1);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Closing the window also deletes it, because of WA_DeleteOnClose.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
    buttonRow->addWidget(close);
    left->addLayout(buttonRow);
    top->addLayout(left, 1);

    // Adjust: scope, registration and contrast.
    auto* adjust = new QGroupBox(QStringLiteral("Adjust"), this);
    auto* adjustBox = new QVBoxLayout(adjust);
    auto* scopeRow = new QHBoxLayout;
    m_all = new QRadioButton(QStringLiteral("All"), adjust);
    SetControlId(m_all, 1195);
    m_selected = new QRadioButton(QStringLiteral("Selected"), adjust);
    SetControlId(m_selected, 1200);
    scopeRow->addWidget(m_all);
    scopeRow->addWidget(m_selected);
    adjustBox->addLayout(scopeRow);
    // The clicked signal is not raised by setChecked, so UpdateControls can set these buttons
    // without calling SetScope again.
    connect(m_all, &QRadioButton::clicked, this, [this] { SetScope(0); });
    connect(m_selected, &QRadioButton::clicked, this, [this] { SetScope(1); });

    auto* registration = new QGroupBox(QStringLiteral("Registration"), adjust);
    auto* reg = new QGridLayout(registration);
    // The keyboard's repeat speed is not known here: the nudge buttons repeat every 250 ms.
    auto nudge = [&](int id, Qt::ArrowType arrow, int dx, int dy, int row, int column) {
        auto* b = new QToolButton(registration);
        SetControlId(b, id);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(250);
        b->setAutoRepeatInterval(250);
        // The steps are captured by value, because the connection outlives this helper and its
        // arguments.
        connect(b, &QToolButton::clicked, this, [this, dx, dy] { Nudge(dx, dy); });
        reg->addWidget(b, row, column);
        m_adjustControls.push_back(b);
    };
    // Up adds 1 to y and Down subtracts 1, so y grows upwards.
    nudge(1346, Qt::UpArrow, 0, 1, 0, 1);
    nudge(1225, Qt::LeftArrow, -1, 0, 1, 0);
    nudge(1213, Qt::RightArrow, 1, 0, 1, 2);
    nudge(1350, Qt::DownArrow, 0, -1, 2, 1);
    auto* zero = new QPushButton(QStringLiteral("0,0"), registration);
    SetControlId(zero, 1205);
    connect(zero, &QPushButton::clicked, this, [this] { ResetOffsets(); });
    reg->addWidget(zero, 1, 1);
    m_adjustControls.push_back(zero);
    m_xText = new QLabel(QStringLiteral("X:"), registration);
    SetControlId(m_xText, 1228);
    m_yText = new QLabel(QStringLiteral("Y:"), registration);
    SetControlId(m_yText, 1230);
    reg->addWidget(m_xText, 3, 0, 1, 2);
    reg->addWidget(m_yText, 3, 2, 1, 2);
    adjustBox->addWidget(registration);

    auto* contrast = new QGroupBox(QStringLiteral("Contrast"), adjust);
    auto* con = new QGridLayout(contrast);
    const int sliderIds[3] = {1232, 1240, 1242};
    const int valueIds[3] = {1237, 1245, 1308};
    const char* letters[3] = {"B", "C", "G"};
    for (int i = 0; i < 3; ++i) {
        con->addWidget(new QLabel(QString::fromLatin1(letters[i]), contrast), 0, i,
                       Qt::AlignHCenter);
        m_sliders[i] = new QSlider(Qt::Vertical, contrast);
        SetControlId(m_sliders[i], sliderIds[i]);
        m_sliders[i]->setRange(0, 100);
        // Position 0 at the top means the value 100; the keys and the wheel follow what is
        // shown, so Up raises the value.
        m_sliders[i]->setInvertedAppearance(true);
        m_sliders[i]->setInvertedControls(true);
        con->addWidget(m_sliders[i], 1, i, Qt::AlignHCenter);
        m_values[i] = new QLabel(contrast);
        SetControlId(m_values[i], valueIds[i]);
        con->addWidget(m_values[i], 2, i, Qt::AlignHCenter);
        // The position is the mirrored value: position 30 means level 70. The signal also comes
        // from setValue, so the flag keeps UpdateControls from writing levels back into the model.
        connect(m_sliders[i], &QSlider::valueChanged, this, [this, i](int position) {
            if (!m_filling)
                SetLevel(i, 100 - position);
        });
        m_adjustControls.push_back(m_sliders[i]);
    }
    // Best Fit stays out of m_adjustControls because UpdateControls has a separate rule for it in
    // live mode.
    m_bestFit = new QPushButton(QStringLiteral("Best Fit"), contrast);
    SetControlId(m_bestFit, 1247);
    m_reset = new QPushButton(QStringLiteral("Reset"), contrast);
    SetControlId(m_reset, 1251);
    con->addWidget(m_bestFit, 3, 0, 1, 3);
    con->addWidget(m_reset, 4, 0, 1, 3);
    m_adjustControls.push_back(m_reset);
    adjustBox->addWidget(contrast);
    if (image) {
        m_resetAll = new QPushButton(QStringLiteral("Reset"), adjust);
        SetControlId(m_resetAll, 1234);
        adjustBox->addWidget(m_resetAll);
        connect(m_resetAll, &QPushButton::clicked, this, [this] { OnResetAll(); });
    }
    top->addWidget(adjust);

    connect(m_add, &QPushButton::clicked, this, [this] { OnChannelCommand(); });
    if (image) {
        connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    } else {
        // Live mode gives Delete a menu in place of a direct click, and the chosen number tells
        // OnDelete what to remove.
        auto* menu = new QMenu(m_delete);
        const std::pair<uint32_t, const char*> items[] = {
            {31664, "&Image"}, {31665, "I&tem"}, {31666, "&All Images"}, {31667, "A&ll Items"}};
        for (const auto& [id, text] : items) {
            QAction* a = menu->addAction(QString::fromLatin1(text));
            a->setData(id);
            // The id is copied into a capture of its own, because a structured binding cannot be
            // captured directly before C++20.
            connect(a, &QAction::triggered, this, [this, id = id] { OnDelete(id); });
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            bool captured = false;
            {
                std::lock_guard guard(liveLock);
                for (const CompositeChannel& c : m_model.channels)
                    captured = captured || !c.pending();
            }
            const bool one = SelectedRow() >= 0;
            for (QAction* a : menu->actions()) {
                const uint32_t id = a->data().toUInt();
                // All Images needs at least one captured channel, All Items is always available,
                // and the two single choices need a selected row.
                a->setEnabled(id == 31666 ? captured : id == 31667 ? true : one);
            }
        });
        m_delete->setMenu(menu);
    }
    connect(m_dye, &QPushButton::clicked, this, [this] { OnDye(); });
    connect(m_bestFit, &QPushButton::clicked, this, [this] { OnBestFit(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnResetLevels(); });
    // Clearing and refilling the list also changes the selection; the flag holds back updates
    // until the rows and their channel map agree again.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            UpdateControls();
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // The signal reports changes to text and colour too. Only the check box in column 0,
        // changed by the user, concerns the model.
        if (m_filling || column != 0)
            return;
        ToggleEnabled(m_list->indexOfTopLevelItem(item));
    });
    i18n_dialog(this, QStringLiteral("IDD_COLOR_COMPOSITE"));
    FillChannelLists();
    UpdateControls();
    // A single image cannot be reordered, and RunSourceImages ignores fewer than two.
    // UpdateControls does not touch this button, so it stays disabled.
    if (image && m_model.channels.size() == 1)
        m_sources->setEnabled(false);
    resize(ScaleDpiX(640), ScaleDpiY(330));
}

// Gives -1 when nothing is selected, a value ChannelOfRow accepts and passes on as -1.
int CDialogColorComposite::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

// Rows and channels are numbered differently, since channels outside the list have no row. If
// channel 1 of 0 to 3 is not listed, the map is {0, 2, 3} and row 1 stands for channel 2.
int CDialogColorComposite::ChannelOfRow(int row) const
{
    return row >= 0 && size_t(row) < m_rowChannel.size() ? m_rowChannel[size_t(row)] : -1;
}

// The pointer leads into the channel vector and must not be kept past a step that adds, removes or
// replaces channels.
CompositeChannel* CDialogColorComposite::SelectedChannel()
{
    const int c = ChannelOfRow(SelectedRow());
    return c >= 0 ? &m_model.channels[size_t(c)] : nullptr;
}

// A row outside the list has no item, and the selection then stays as it is.
void CDialogColorComposite::SelectRow(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
}

// Rebuilds the rows, the source box and the two index maps from the model. It has to follow each
// change to the channels' number, order, colour or list membership, or the rows would point at
// wrong channels.
void CDialogColorComposite::FillChannelLists()
{
    m_filling = true;
    // The row is read before the list is cleared, which would lose the selection.
    const int keep = SelectedRow();
    m_list->clear();
    m_rowChannel.clear();
    m_comboImages.clear();
    if (m_source)
        m_source->clear();
    bool firstPending = true;
    for (size_t i = 0; i < m_model.channels.size(); ++i) {
        const CompositeChannel& c = m_model.channels[i];
        if (!c.inList) {
            if (m_source) {
                m_source->addItem(CompositeDlgFromU16(c.name));
                // Kept in step with the box: entry n of the box belongs to image n here, which is
                // how OnChannelCommand finds the channel.
                m_comboImages.push_back(c.image);
            }
            continue;
        }
        auto* item = new QTreeWidgetItem;
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, c.enabled ? Qt::Checked : Qt::Unchecked);
        if (c.background) {
            item->setText(1, i18n_string(QStringLiteral("ids_background")));
            item->setTextAlignment(1, Qt::AlignCenter);
        } else {
            item->setBackground(1, CompositeDlgQColor(c.colour));
        }
        if (m_mode == ImageMode) {
            item->setText(2, CompositeDlgFromU16(c.name));
        } else if (!c.pending()) {
            // Live rows show whether a frame has been captured. The star marks the first pending
            // row, the one the next capture fills.
            item->setText(2, i18n_string(QStringLiteral("ids_yes")));
        } else if (firstPending) {
            item->setText(2, QStringLiteral("*"));
            firstPending = false;
        }
        m_list->addTopLevelItem(item);
        m_rowChannel.push_back(int(i));
    }
    // The remembered index may lie past the end after the box has shrunk: index 2 with two entries
    // left becomes 1.
    if (m_source && m_source->count() > 0)
        m_source->setCurrentIndex(std::clamp(m_sourceIndex, 0, m_source->count() - 1));
    // The selection is restored by row number, not by channel, so after a deletion the next
    // channel moves under it. If the last row was removed, nothing is selected.
    if (keep >= 0 && keep < m_list->topLevelItemCount())
        m_list->topLevelItem(keep)->setSelected(true);
    m_filling = false;
}

// Brings the enabled states and the displayed values in line with the model, scope and selection.
// It changes no model data, so it can be called at any point after a change.
void CDialogColorComposite::UpdateControls()
{
    const bool rows = m_list->topLevelItemCount() > 0;
    const int row = SelectedRow();
    const CompositeChannel* selected = nullptr;
    if (const int c = ChannelOfRow(row); c >= 0)
        selected = &m_model.channels[size_t(c)];
    if (m_mode == LiveMode) {
        // A capture needs a colour, which exists only after a dye has been chosen.
        m_add->setEnabled(m_liveTint.has_value());
        m_delete->setEnabled(rows);
        m_dye->setEnabled(true);
    } else {
        const bool sources = m_source->count() > 0;
        m_source->setEnabled(sources);
        m_add->setEnabled(sources);
        // A background channel keeps its white and cannot be given a dye colour.
        m_dye->setEnabled(selected && !selected->background);
        m_resetAll->setEnabled(rows);
        m_delete->setEnabled(row >= 0);
    }
    // In the Selected scope this is true only with a selected channel, which is why the value
    // branch below can use the pointer without a check.
    const bool adjustable = rows && (m_scope == 0 || selected);
    for (QWidget* w : m_adjustControls)
        w->setEnabled(adjustable);
    if (m_mode == ImageMode) {
        m_bestFit->setEnabled(adjustable);
    } else if (m_scope == 1) {
        m_bestFit->setEnabled(selected && !selected->pending());
    } else {
        // For the whole composite, a live Best Fit needs at least one channel that is both enabled
        // and captured.
        bool any = false;
        for (const CompositeChannel& c : m_model.channels)
            any = any || (c.enabled && !c.pending());
        m_bestFit->setEnabled(any);
    }
    // setValue raises valueChanged, which would call SetLevel while only some of the controls have
    // been updated.
    m_filling = true;
    m_all->setChecked(m_scope == 0);
    m_selected->setChecked(m_scope == 1);
    if (!adjustable) {
        m_xText->setText(QStringLiteral("X:"));
        m_yText->setText(QStringLiteral("Y:"));
        for (int i = 0; i < 3; ++i) {
            m_values[i]->clear();
            // With nothing to adjust the sliders rest in the middle, at the same 50 that the
            // resets use.
            m_sliders[i]->setValue(50);
        }
    } else {
        int x, y, v[3];
        if (m_scope == 0) {
            x = m_model.xOffset;
            y = m_model.yOffset;
            v[0] = m_model.brightness;
            v[1] = m_model.contrast;
            v[2] = m_model.gamma;
        } else {
            x = selected->xOffset;
            y = selected->yOffset;
            v[0] = selected->brightness;
            v[1] = selected->contrast;
            v[2] = selected->gamma;
        }
        m_xText->setText(QString::asprintf("X:%3d", x));
        m_yText->setText(QString::asprintf("Y:%3d", y));
        for (int i = 0; i < 3; ++i) {
            m_values[i]->setText(QString::number(v[i]));
            // The slider runs the other way round, so level 70 is set as position 30, matching the
            // conversion in its handler.
            m_sliders[i]->setValue(100 - v[i]);
        }
    }
    m_filling = false;
}

// Image mode composes before returning, so the caller can send the result straight away. Live mode
// only raises a flag and wakes the worker. It locks liveLock itself, so a caller that still holds
// this non-recursive mutex would lock it twice.
void CDialogColorComposite::RequestCompose()
{
    if (m_mode == LiveMode) {
        {
            std::lock_guard guard(liveLock);
            m_newData = true;
        }
        // The lock is released first, so a woken thread can take it at once.
        m_wake.notify_all();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ComposeNow();
    QApplication::restoreOverrideCursor();
}

void CDialogColorComposite::ComposeNow()
{
    Compose(m_model);
}

// The notice is refreshed from the model before each sending, because the result may have been
// replaced. resultView is left alone, since the owner stores its window there.
void CDialogColorComposite::SendResult(intptr_t what)
{
    m_notice.result = m_model.result.get();
    m_notice.pixelScale = m_model.resultPixelScale;
    m_notice.lock = m_mode == LiveMode ? &liveLock : nullptr;
    SendMessage(m_owner, CompositeMsg::Result, uintptr_t(&m_notice), what);
}

// The common end of an edit. Live mode does not send here, because its result is not ready yet;
// the Composed handler sends it later.
void CDialogColorComposite::AfterChange()
{
    UpdateControls();
    RequestCompose();
    if (m_mode == ImageMode)
        SendResult(0);
}

void CDialogColorComposite::SetScope(int scope)
{
    m_scope = scope == 0 ? 0 : 1;
    UpdateControls();
}

// Moves the whole composite or the selected channel, depending on the scope. Offsets are not
// limited and may be negative.
void CDialogColorComposite::Nudge(int dx, int dy)
{
    {
        // The lock object is created unlocked and taken only in live mode, where a worker shares
        // the model. The surrounding block releases it before AfterChange, which takes the same
        // mutex in RequestCompose.
        std::unique_lock guard(liveLock, std::defer_lock);
        if (m_mode == LiveMode)
            guard.lock();
        if (m_scope == 0) {
            m_model.xOffset += dx;
            m_model.yOffset += dy;
        } else if (CompositeChannel* c = SelectedChannel()) {
            c->xOffset += dx;
            c->yOffset += dy;
        } else {
            // With the Selected scope and no selection nothing has changed, so no composition is
            // started.
            return;
        }
    }
    AfterChange();
}

// Clears only the offsets of the current scope: resetting the whole composite leaves the channels'
// own offsets in place.
void CDialogColorComposite::ResetOffsets()
{
    {
        std::unique_lock guard(liveLock, std::defer_lock);
        if (m_mode == LiveMode)
            guard.lock();
        if (m_scope == 0) {
            m_model.xOffset = m_model.yOffset = 0;
        } else if (CompositeChannel* c = SelectedChannel()) {
            c->xOffset = c->yOffset = 0;
        } else {
            return;
        }
    }
    AfterChange();
}

// Sets brightness (0), contrast (1) or gamma (2) for the current scope, limited to 0 to 100.
void CDialogColorComposite::SetLevel(int which, int value)
{
    value = std::clamp(value, 0, 100);
    {
        std::unique_lock guard(liveLock, std::defer_lock);
        if (m_mode == LiveMode)
            guard.lock();
        int32_t* target = nullptr;
        if (m_scope == 0) {
            target = which == 0   ? &m_model.brightness
                     : which == 1 ? &m_model.contrast
                                  : &m_model.gamma;
        } else if (CompositeChannel* c = SelectedChannel()) {
            target = which == 0 ? &c->brightness : which == 1 ? &c->contrast : &c->gamma;
        }
        // No target means no selected channel. An equal value ends here too, which spares a
        // composition that would change nothing.
        if (!target || *target == value)
            return;
        *target = value;
    }
    AfterChange();
}

// Puts the three levels of the current scope back to 50 and leaves the offsets as they are.
void CDialogColorComposite::OnResetLevels()
{
    {
        std::unique_lock guard(liveLock, std::defer_lock);
        if (m_mode == LiveMode)
            guard.lock();
        if (m_scope == 0) {
            m_model.brightness = m_model.contrast = m_model.gamma = 50;
        } else if (CompositeChannel* c = SelectedChannel()) {
            c->brightness = c->contrast = c->gamma = 50;
        } else {
            return;
        }
    }
    AfterChange();
}

// Takes the new state from the check box, which has already changed, and copies it to the channel
// behind the row.
void CDialogColorComposite::ToggleEnabled(int row)
{
    const int c = ChannelOfRow(row);
    if (c < 0)
        return;
    {
        std::unique_lock guard(liveLock, std::defer_lock);
        if (m_mode == LiveMode)
            guard.lock();
        CompositeChannel& ch = m_model.channels[size_t(c)];
        ch.enabled = m_list->topLevelItem(row)->checkState(0) == Qt::Checked;
    }
    RequestCompose();
    if (m_mode == ImageMode)
        SendResult(0);
    // The enabled channels decide whether Best Fit is available for the whole live composite.
    UpdateControls();
}

// The Add command. In live mode it captures the current frame into the first pending channel; in
// image mode it asks for a colour and moves the chosen source into the list. F8 also arrives here
// in live mode.
void CDialogColorComposite::OnChannelCommand()
{
    if (m_mode == LiveMode) {
        // F8 can arrive while the Add button is disabled, so the tint is checked again.
        if (!m_liveTint)
            return;
        {
            std::lock_guard guard(liveLock);
            for (CompositeChannel& c : m_model.channels) {
                if (!c.pending())
                    continue;
                c.colour = *m_liveTint;
                if (c.background)
                    c.colour = 0xFFFFFF;
                // Zero is written first, so a failed reading or a camera without exposure control
                // leaves no values from an earlier capture.
                c.autoExposure = 0;
                c.exposureTime = c.gain = 0;
                if (m_live.cameraExposure && m_live.readExposure) {
                    int32_t autoExposure = 0;
                    uint32_t time = 0, gain = 0;
                    if (m_live.readExposure(autoExposure, time, gain)) {
                        c.autoExposure = autoExposure ? 1 : 0;
                        c.exposureTime = time;
                        c.gain = gain;
                    }
                }
                // The channel gets its own copy, because the live frame changes with later
                // pictures. image points into owned and must be set again whenever owned changes.
                c.owned = CopyDib(m_model.liveFrame.get());
                c.image = c.owned.get();
                // One capture fills one channel; other pending channels wait for their own turn.
                break;
            }
        }
        SelectPendingLiveChannel();
        FillChannelLists();
        UpdateControls();
        RequestCompose();
        return;
    }
    const int index = m_source->currentIndex();
    if (index < 0 || size_t(index) >= m_comboImages.size())
        return;
    CompositeChannel* channel = nullptr;
    // The image pointer identifies the channel. Names would not do, since files from different
    // folders can share the last part that is kept as the name.
    for (CompositeChannel& c : m_model.channels)
        if (!c.inList && c.image == m_comboImages[size_t(index)])
            channel = &c;
    if (!channel)
        return;
    // A composite has at most one background channel, so the dialog offers that choice only while
    // no listed channel has it.
    bool backgroundAllowed = true;
    for (const CompositeChannel& c : m_model.channels)
        backgroundAllowed = backgroundAllowed && !(c.inList && c.background);
    CDialogAddImage dlg(channel->colour, CompositeDlgFromU16(channel->dyeName), backgroundAllowed,
                        false, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const int comboCount = m_source->count();
    channel->background = dlg.background();
    channel->colour = channel->background ? 0xFFFFFF : dlg.colour();
    channel->enabled = true;
    channel->inList = true;
    channel->xOffset = channel->yOffset = 0;
    channel->brightness = channel->contrast = channel->gamma = 50;
    channel->dyeName = CompositeDlgToU16(dlg.dyeName().left(int(MaxChannelDyeName)));
    // One entry is about to leave the box, so the last valid index is the old count less 2. With
    // three entries and index 2 this gives 1; with a single entry it gives 0.
    m_sourceIndex = std::max(0, std::min(m_sourceIndex, comboCount - 2));
    FillChannelLists();
    AfterChange();
}

// In live mode this chooses colour and dye for the next capture, adding a channel if none is
// pending. In image mode it changes the colour of the selected row.
void CDialogColorComposite::OnDye()
{
    if (m_mode == LiveMode) {
        int pending = -1;
        bool otherBackground = false;
        for (size_t i = 0; i < m_model.channels.size(); ++i) {
            // The first pending channel is the one to edit. All others, later pending ones
            // included, count when looking for an existing background.
            if (pending < 0 && m_model.channels[i].pending())
                pending = int(i);
            else if (m_model.channels[i].background)
                otherBackground = true;
        }
        const bool pendingBackground = pending >= 0 && m_model.channels[size_t(pending)].background;
        // The background choice stays open if the edited channel already is the background, or if
        // no other channel is.
        const bool allowed = pendingBackground || !otherBackground;
        CDialogAddImage dlg(m_liveTint.value_or(0xFFFFFF),
                            pending >= 0
                                ? CompositeDlgFromU16(m_model.channels[size_t(pending)].dyeName)
                                : QString(),
                            allowed, pendingBackground, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        const uint32_t colour = dlg.background() ? 0xFFFFFF : dlg.colour();
        {
            std::lock_guard guard(liveLock);
            // This is how the live list grows: with all channels captured, a new empty one is
            // appended and becomes the target.
            if (pending < 0) {
                CompositeChannel c;
                c.inList = true;
                m_model.channels.push_back(std::move(c));
                pending = int(m_model.channels.size() - 1);
            }
            CompositeChannel& c = m_model.channels[size_t(pending)];
            c.background = dlg.background();
            c.colour = colour;
            c.dyeName = CompositeDlgToU16(dlg.dyeName().left(int(MaxChannelDyeName)));
            // The tint outlives the dialog. It enables Add and is copied to the channel again at
            // capture.
            m_liveTint = colour;
        }
        FillChannelLists();
        UpdateControls();
        RequestCompose();
        return;
    }
    CompositeChannel* c = SelectedChannel();
    if (!c)
        return;
    CDialogSelectColor dlg(c->colour, CompositeDlgFromU16(c->dyeName), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    c->colour = dlg.colour();
    FillChannelLists();
    AfterChange();
}

// In image mode the selected row goes back to the source box and nothing is freed. In live mode
// the menu number selects a frame, a channel, all frames or all channels.
void CDialogColorComposite::OnDelete(uint32_t liveChoice)
{
    if (m_mode == ImageMode) {
        CompositeChannel* c = SelectedChannel();
        if (!c)
            return;
        // The channel returns with default settings, so it comes back to the source box like one
        // that was never added.
        c->brightness = c->contrast = c->gamma = 50;
        c->colour = 0xFFFFFF;
        c->background = false;
        c->inList = false;
        c->enabled = true;
        FillChannelLists();
        // The box has one entry more after the refill, so the limit is taken from its new count.
        m_sourceIndex = std::clamp(m_sourceIndex, 0, std::max(0, m_source->count() - 1));
        AfterChange();
        return;
    }
    const int row = SelectedRow();
    const int selected = ChannelOfRow(row);
    {
        std::lock_guard guard(liveLock);
        auto& channels = m_model.channels;
        switch (liveChoice) {
        case 31664: // the selected channel's frame
            if (selected >= 0) {
                // Only the frame goes; colour and dye stay, so the channel can be captured again.
                // Both members are cleared because image may point into owned.
                channels[size_t(selected)].owned.reset();
                channels[size_t(selected)].image = nullptr;
            }
            break;
        case 31665: // the selected channel
            if (selected >= 0)
                channels.erase(channels.begin() + selected);
            break;
        case 31666: // every frame
            for (CompositeChannel& c : channels) {
                c.owned.reset();
                c.image = nullptr;
            }
            break;
        case 31667: // every channel
            channels.clear();
            // Without channels the old tint has no use, and Add is disabled until a dye is chosen
            // again.
            m_liveTint.reset();
            break;
        default:
            // An unknown choice changes nothing and skips the refresh below.
            return;
        }
    }
    if (liveChoice != 31667)
        SelectPendingLiveChannel();
    FillChannelLists();
    UpdateControls();
    RequestCompose();
}

// Works out levels automatically in three ways: from the selected channel's own image, by a
// request to the live worker, or from a fresh composition in image mode.
void CDialogColorComposite::OnBestFit()
{
    if (m_scope == 1) {
        CompositeChannel* c = SelectedChannel();
        if (!c || c->pending())
            return;
        // The measuring is done outside the lock, which is then held only while the values are
        // stored.
        const BestFitValues v = ComputeBestFit(c->image);
        {
            std::unique_lock guard(liveLock, std::defer_lock);
            if (m_mode == LiveMode)
                guard.lock();
            c->brightness = v.brightness;
            c->contrast = v.contrast;
            c->gamma = 50;
        }
    } else if (m_mode == LiveMode) {
        {
            // Only the request is made here. The values come with a later composition, and a
            // Composed message with wParam 1 then refreshes the controls.
            std::lock_guard guard(liveLock);
            m_model.bestFitPending = true;
        }
        RequestCompose();
        return;
    } else {
        // This composes twice: once with the flag set, to obtain a result that can be measured,
        // and again through AfterChange with the new levels.
        m_model.bestFitPending = true;
        Compose(m_model);
        const BestFitValues v = ComputeBestFit(m_model.result.get());
        m_model.brightness = v.brightness;
        m_model.contrast = v.contrast;
        m_model.gamma = v.gamma;
        m_model.bestFitPending = false;
    }
    AfterChange();
}

// Returns each image to the source box with default settings and resets the overall values and the
// scope. Used by the image-mode Reset button, hence without the lock.
void CDialogColorComposite::OnResetAll()
{
    for (CompositeChannel& c : m_model.channels) {
        c.brightness = c.contrast = c.gamma = 50;
        c.inList = false;
        c.xOffset = c.yOffset = 0;
        c.colour = 0xFFFFFF;
        c.background = false;
        c.enabled = true;
    }
    m_model.xOffset = m_model.yOffset = 0;
    m_scope = 1;
    m_sourceIndex = 0;
    m_model.brightness = m_model.contrast = m_model.gamma = 50;
    m_model.bestFitPending = false;
    // The buffer is kept for later compositions and only blanked. Its size is the stride times the
    // absolute height, as the height may be negative.
    if (PackedDib* r = m_model.result.get())
        std::memset(DibBits(r), 0, size_t(DibStride(r) * std::abs(r->header.biHeight)));
    FillChannelLists();
    UpdateControls();
    // The value 1 asks the owner to release the result window. AfterChange would compose and send
    // an update instead.
    SendResult(1);
}

// Builds the hint for a row: the colour parts, the dye name if one is known, and the exposure in
// live mode. An unknown row gives an empty text.
QString CDialogColorComposite::GetItemTip(int row) const
{
    const int index = ChannelOfRow(row);
    if (index < 0)
        return {};
    const CompositeChannel& c = m_model.channels[size_t(index)];
    QString dye = CompositeDlgFromU16(c.dyeName);
    // A name stored in the channel comes first; otherwise the dye table is searched for exactly
    // the same 24-bit colour.
    if (dye.isEmpty())
        if (const auto it = m_dyeNames.find(c.colour & 0xFFFFFF); it != m_dyeNames.end())
            dye = it->second;
    // The low byte comes first, so the colour 0xFF8000 reads 0, 128, 255.
    QString tip = QStringLiteral("%1: %2, %3, %4")
                      .arg(i18n_string(QStringLiteral("ids_color")))
                      .arg(c.colour & 0xFF)
                      .arg((c.colour >> 8) & 0xFF)
                      .arg((c.colour >> 16) & 0xFF);
    if (!dye.isEmpty())
        tip += QStringLiteral("; %1: %2").arg(i18n_string(QStringLiteral("ids_dye")), dye);
    if (m_mode == LiveMode && m_live.cameraExposure) {
        // Without valid exposure values the hint ends here, and it is shown only if there is a dye
        // name to tell.
        if (!c.exposureValid())
            return dye.isEmpty() ? QString() : tip;
        if (c.autoExposure) {
            tip += QStringLiteral("; ") + i18n_string(QStringLiteral("ids_autoe"));
        } else {
            // The camera's own formatter is preferred; without one, 1500 is shown as "1500 us".
            const QString time = m_live.formatExposure
                                     ? m_live.formatExposure(c.exposureTime)
                                     : QStringLiteral("%1 us").arg(c.exposureTime);
            tip += QStringLiteral("; %1: %2; %3: %4")
                       .arg(i18n_string(QStringLiteral("ids_expti")), time,
                            i18n_string(QStringLiteral("ids_gain")))
                       .arg(c.gain);
        }
    }
    return tip;
}

bool CDialogColorComposite::eventFilter(QObject* watched, QEvent* event)
{
    // F8 captures the pending live channel wherever the focus is, and goes no further.
    if (m_mode == LiveMode && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F8) {
        // A held key repeats its press event. The repeats are swallowed too, but only the first
        // press captures.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            OnChannelCommand();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
