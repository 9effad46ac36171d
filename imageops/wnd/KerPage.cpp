// The kernel page: the user's kernel lists, their files, the editor, and the kernel filter.
#include "imageops/wnd/KerPage.h"

#include "imageops/FilterSheetApply.h"
#include "imageops/ImageOpsHooks.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/KernelFiles.h"
#include "imageops/wnd/KerStructDlg.h"
#include "imageops/wnd/NumberBox.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps two kernel lists, convolution and structuring, with one settings record whose listType
// says which list and which remembered position the commands work on. Initialise reads the lists
// and shows one; editing, adding and deleting change the list in use, refill the widget and write
// both files. FilterNow hands out a filter that holds copies, so it does not depend on later
// changes to the page. Without a kernel folder the path is empty: the lists then start from the
// defaults and nothing is written.
QString KernelPath(const char* file)
{
    const QString folder = KernelFileFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(file));
}

void KernelMessage(QWidget* parent, const char* key)
{
    ShowDialogMessage(parent, MsgIcon::Exclamation, i18n_string(QString::fromLatin1(key)));
}

} // namespace

// Only the settings are loaded here; both lists stay empty until Initialise reads them. RadioGroup
// sets the button group passed to it, so the connect to m_types has to come after that call.
CKerPage::CKerPage(FilterPageHost& host, QWidget* parent)
    : CFilterPage(host, FilterPageKernel, "ids_filterkern", "ids_pdkernel", parent),
      m_settings(LoadKernelPageSettings(ImageOpsKey()))
{
    setObjectName(QStringLiteral("IDD_KERPAGE"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    QGroupBox* types =
        RadioGroup(QStringLiteral("Filter type"), {"Convolution", "Morphological"}, m_types, false);
    // Id 0 is the first button, Convolution, and matches listType 0. Qt sends idClicked for
    // clicks, not for setChecked().
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 0)
            OnConvolutionType();
        else
            OnMorphologicalType();
    });
    left->addWidget(types);
    m_operationBox = RadioGroup(QStringLiteral("Option"), {"Erode", "Dilate", "Open", "Close"},
                                m_operations, false);
    left->addWidget(m_operationBox);
    auto* grid = new QGridLayout;
    m_passes = AddNumberBox(PassesRange.min, PassesRange.max);
    m_strength = AddNumberBox(StrengthRange.min, StrengthRange.max);
    grid->addWidget(new QLabel(QStringLiteral("Passes"), this), 0, 0);
    grid->addWidget(m_passes, 0, 1);
    m_strengthLabel = new QLabel(QStringLiteral("Strength"), this);
    grid->addWidget(m_strengthLabel, 1, 0);
    grid->addWidget(m_strength, 1, 1);
    left->addLayout(grid);
    left->addStretch(1);
    layout->addLayout(left);

    auto* kernels = new QGroupBox(QStringLiteral("Kernels"), this);
    auto* kernelLayout = new QVBoxLayout(kernels);
    m_list = new QListWidget(kernels);
    kernelLayout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* edit = new QPushButton(QStringLiteral("Edit..."), kernels);
    auto* add = new QPushButton(QStringLiteral("New..."), kernels);
    auto* remove = new QPushButton(QStringLiteral("Delete"), kernels);
    buttons->addWidget(edit);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    kernelLayout->addLayout(buttons);
    layout->addWidget(kernels, 1);
    connect(edit, &QPushButton::clicked, this, [this] {
        m_host.SetModified();
        OnEditKernel();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        m_host.SetModified();
        OnNewKernel();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        m_host.SetModified();
        OnDeleteKernel();
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnEditKernel(); });
    // The row is -1 when nothing is current. It is ignored so that the remembered position is not
    // lost.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        m_host.SetModified();
        PositionInUse() = row;
    });
}

// The selected kernel is copied into a list of its own, and the returned function captures
// everything by value. It can therefore run after the page's lists have changed.
CFilterPage::Filter CKerPage::FilterNow() const
{
    // The kernel page's own settings and a copy of its selected kernel, not the registry.
    const KernelPageSettings s = m_settings;
    const OwnedKernel* selected = SelectedKernel(s, m_convolution, m_elements);
    // With no kernel selected the filter does nothing and returns 0.
    if (!selected)
        return [](PackedDib*) { return 0; };
    KernelList one{*selected};
    KernelPageSettings single = s;
    // The copied list has one entry, so both positions must be 0: a kernel at position 4 of its
    // list is at 0 here. The same list is passed for both kinds, so it is found whichever listType
    // is set.
    single.convolution = single.morphological = 0;
    return [single, one](PackedDib* image) { return ApplyKernelPage(image, single, one, one); };
}

// The reference follows listType at the time of the call, so set the type before asking for the
// list.
KernelList& CKerPage::ListInUse()
{
    return m_settings.listType == 0 ? m_convolution : m_elements;
}

// Each list has its own position, so switching the type and back returns to the kernel selected
// before.
int32_t& CKerPage::PositionInUse()
{
    return m_settings.listType == 0 ? m_settings.convolution : m_settings.morphological;
}

// On the first run ReadKernelFiles gives the defaults, and these are then written out. The mark
// must come after the reading, because the reading takes the defaults only while the mark is not
// set.
void CKerPage::Initialise()
{
    ReadKernelFiles();
    if (!KernelFilesWritten(ImageOpsKey())) {
        WriteKernelFiles();
        MarkKernelFilesWritten(ImageOpsKey());
    }
    FillList();
}

void CKerPage::ReadKernelFiles()
{
    // Clearing first is what leaves a list empty when its file turns out to be damaged.
    m_convolution.clear();
    m_elements.clear();
    if (!KernelFilesWritten(ImageOpsKey()) || KernelFileFolder().isEmpty()) {
        m_elements = DefaultStructuringElements();
        m_convolution = DefaultConvolutionKernels();
        return;
    }
    // Each list from its own file; a missing file gives that list its defaults, a damaged one
    // gives nothing and says so (its bytes stay until the list is next written).
    const std::pair<const char*, KernelList*> files[] = {{StructuringKernelFile, &m_elements},
                                                         {ConvolutionKernelFile, &m_convolution}};
    for (const auto& [file, list] : files) {
        KernelFileContents read = ReadKernelFile(KernelPath(file));
        switch (read.status) {
        case KernelFileStatus::Read:
            *list = std::move(read.kernels);
            break;
        case KernelFileStatus::Missing:
            *list =
                list == &m_elements ? DefaultStructuringElements() : DefaultConvolutionKernels();
            break;
        case KernelFileStatus::Damaged:
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_kernelfiledamaged"))
                                  .arg(QDir::toNativeSeparators(KernelPath(file))));
            break;
        }
    }
}

// Both files are written whichever list was changed.
void CKerPage::WriteKernelFiles()
{
    const std::pair<const char*, const KernelList*> files[] = {
        {StructuringKernelFile, &m_elements}, {ConvolutionKernelFile, &m_convolution}};
    for (const auto& [file, list] : files) {
        const QString path = KernelPath(file);
        if (path.isEmpty())
            continue;
        QString error;
        // Each file on its own: a failure is reported and the other file still written.
        if (!WriteKernelFile(path, *list, &error))
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_kernelfilewrite"))
                                  .arg(QDir::toNativeSeparators(path), error));
    }
}

void CKerPage::FillList()
{
    // Without the blocker, setCurrentRow would reach the row handler and mark the sheet modified
    // just for showing the list.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const OwnedKernel& k : ListInUse())
        m_list->addItem(k.displayName());
    int32_t& at = PositionInUse();
    // A negative position becomes 0, but one past the end is kept and selects no row. With 5
    // kernels and position 7, Edit and Delete then show their message instead of using the
    // position.
    if (at < 0)
        at = 0;
    if (!ListInUse().empty() && size_t(at) < ListInUse().size())
        m_list->setCurrentRow(at);
}

// The boxes are read first so that typed passes and strength are kept. The type is set before the
// last two calls, since both choose what to show by it. It is saved at once, while the other
// settings wait for SaveSettings.
void CKerPage::OnConvolutionType()
{
    TakeControls(false);
    m_settings.listType = 0;
    SaveKernelListType(0, ImageOpsKey());
    UpdateControlStates();
    FillList();
}

// The same order as in OnConvolutionType, with type 1; the list then shows the structuring
// elements at their own position.
void CKerPage::OnMorphologicalType()
{
    TakeControls(false);
    m_settings.listType = 1;
    SaveKernelListType(1, ImageOpsKey());
    UpdateControlStates();
    FillList();
}

void CKerPage::OnEditKernel()
{
    const int32_t at = PositionInUse();
    if (at < 0 || size_t(at) >= ListInUse().size()) {
        KernelMessage(this, "ids_pdmuststructure");
        return;
    }
    // A copy, because RunEditor erases from and inserts into the list, which would leave a pointer
    // to the element invalid.
    const OwnedKernel kernel = ListInUse()[size_t(at)];
    RunEditor(&kernel);
}

void CKerPage::OnNewKernel()
{
    RunEditor(nullptr);
}

// The dialog keeps a reference to the list in use, so the list is changed only after exec has
// returned. A kernel is replaced only when the stored name is already in the list; after a rename
// to a new name the old kernel stays beside the new one.
void CKerPage::RunEditor(const OwnedKernel* kernel)
{
    CKerStructDlg editor(kernel, m_settings.listType == 1, ListInUse(), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    if (editor.stored()) {
        KernelList& list = ListInUse();
        // The replaced kernel goes before the new position is looked up. With three kernels and
        // the one at 1 replaced, the search sees the two that remain, and the insertion makes
        // three again. Erasing afterwards could hit a shifted position.
        if (editor.replaces() >= 0 && size_t(editor.replaces()) < list.size())
            list.erase(list.begin() + editor.replaces());
        const size_t at = SortedKernelPosition(list, editor.stored()->displayName());
        list.insert(list.begin() + long(at), *editor.stored());
        // The selection follows the stored kernel to its sorted place.
        PositionInUse() = int32_t(at);
        FillList();
    }
    WriteKernelFiles();
}

void CKerPage::OnDeleteKernel()
{
    // An empty list and a missing selection have different messages, and both are checked before
    // the user is asked to confirm.
    if (m_list->count() == 0) {
        KernelMessage(this, "ids_pdnostructure");
        return;
    }
    const int32_t at = PositionInUse();
    if (at < 0 || size_t(at) >= ListInUse().size()) {
        KernelMessage(this, "ids_pdselectstructure");
        return;
    }
    if (!AskBeforeLosingData(this, i18n_string(QStringLiteral("ids_pddeletesure"))))
        return;
    ListInUse().erase(ListInUse().begin() + at);
    // Set before FillList, which selects the row from it. If the last kernel was deleted, FillList
    // finds the list empty and selects nothing.
    PositionInUse() = 0;
    FillList();
    WriteKernelFiles();
}

// With check the boxes are validated and the result tells whether they passed; without it the
// values are taken quietly and the result is true. The type and operation are stored in both
// cases, even when a box is then refused.
bool CKerPage::TakeControls(bool check)
{
    const int type = m_types->checkedId();
    // checkedId is -1 when no button is checked; the old setting then stays.
    if (type >= 0)
        m_settings.listType = type;
    const int op = m_operations->checkedId();
    if (op >= 0)
        m_settings.operation = op;
    bool ok = true;
    for (auto [box, value] :
         {std::pair{m_passes, &m_settings.passes}, std::pair{m_strength, &m_settings.strength}}) {
        if (check) {
            // After the first refusal the second box is not validated: if passes fails, strength
            // keeps its old value.
            if (ok)
                ok = box->Validate(this, *value);
        } else {
            *value = BoxValue(box, *value);
        }
    }
    return ok;
}

void CKerPage::ShowSettings()
{
    SetChecked(m_types, m_settings.listType);
    SetChecked(m_operations, m_settings.operation);
    ShowBox(m_passes, m_settings.passes);
    ShowBox(m_strength, m_settings.strength);
}

void CKerPage::SaveSettings()
{
    SaveKernelPageSettings(m_settings, ImageOpsKey());
}

// Strength belongs to convolution and the operation to structuring elements. Hiding a control does
// not clear its setting, so it is back when the type is switched again.
void CKerPage::UpdateControlStates()
{
    const bool convolution = m_settings.listType == 0;
    m_operationBox->setVisible(!convolution);
    m_strength->setVisible(convolution);
    m_strengthLabel->setVisible(convolution);
}
