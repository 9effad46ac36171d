// The dye list editor: one record a dye, written to the user's copy after every change.
#include "multiimage/wnd/DialogDyeList.h"

#include "image/ImageServices.h"
#include "multiimage/wnd/DialogSelectColor.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageBoxFlags.h"
#include "ui/MessageFit.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>


namespace {

// Lives for the whole run and is shared by all instances of the dialog, so reopening the editor
// goes on counting instead of starting at 1 again.
int newDyeCounter = 1;

QString DyeListText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Names are held as bytes in the local 8-bit encoding. AddDye encodes with the matching
// toLocal8Bit, so both sides must change together.
QString NameOf(const DyeRow& row)
{
    return QString::fromLocal8Bit(row.name.data(), qsizetype(row.name.size()));
}

int Ask(const char* key, uint32_t buttons)
{
    return ImageMessageBox(DyeListText(key), buttons | MsgBox::IconQuestion);
}

} // namespace

// Every call uses up a number, even when the proposal is then cancelled or renamed: after "New Dye
// 1" is dismissed the next proposal is "New Dye 2".
QString NextNewDyeName()
{
    return QStringLiteral("New Dye %1").arg(newDyeCounter++);
}

// The selected dye is edited in m_excitation, m_emission and m_colour, not in its row.
// LoadSelected fills them from m_file, StoreSelected puts them back, WriteDyeFile saves the rows,
// and ShowCurrentDye brings the controls into line with them. m_modified tells that they differ
// from the row.
CDialogDyeList::CDialogDyeList(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Dye List"));
    auto* grid = new QGridLayout;
    m_combo = new QComboBox(this);
    SetControlId(m_combo, 1003);
    m_excitationBox = new WholeNumberSpinBox(this);
    SetControlId(m_excitationBox, 1005);
    m_emissionBox = new WholeNumberSpinBox(this);
    SetControlId(m_emissionBox, 1011);
    for (QSpinBox* b : {m_excitationBox, m_emissionBox})
        b->setRange(MinDyeWavelength, MaxDyeWavelength);
    m_strip = new CGradient(this);
    SetControlId(m_strip, 1118);
    m_hue = new QSlider(Qt::Horizontal, this);
    SetControlId(m_hue, 1264);
    m_hue->setRange(0, 359);
    m_swatch = new CExtraColorButton(this);
    SetControlId(m_swatch, 1020);
    m_rgb = new QLineEdit(this);
    SetControlId(m_rgb, 1272);
    m_rgb->setReadOnly(true);
    m_rgb->setMinimumWidth(m_rgb->fontMetrics().horizontalAdvance(FormatRgbText(0xFFFFFF)) + 16);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(m_combo, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Extraction Wavelength:"), this), 1, 0);
    grid->addWidget(m_excitationBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Emission Wavelength:"), this), 2, 0);
    grid->addWidget(m_emissionBox, 2, 1);
    grid->addWidget(m_strip, 3, 0, 1, 3);
    grid->addWidget(m_hue, 4, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 5, 0);
    grid->addWidget(m_swatch, 5, 1);
    grid->addWidget(m_rgb, 5, 2);

    auto* side = new QVBoxLayout;
    auto button = [&](const char* text, int id) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetControlId(b, id);
        side->addWidget(b);
        return b;
    };
    QPushButton* add = button("New...", 1022);
    QPushButton* remove = button("Delete", 1025);
    m_save = button("Save", 1028);
    m_reset = button("Reset", 1032);
    QPushButton* reload = button("Reload All", 1037);
    side->addStretch(1);
    QPushButton* close = button("Close", 1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(side);

    connect(add, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(reload, &QPushButton::clicked, this, [this] { OnReloadAll(); });
    connect(close, &QPushButton::clicked, this, [this] {
        // Either answer closes the dialog; No merely leaves the edited values out of the row and
        // the file.
        if (m_modified && SelectedRecord() >= 0 &&
            Ask("ids_extrasaveit", MsgBox::YesNo) == MsgBox::IdYes) {
            StoreSelected();
            WriteDyeFile();
        }
        QDialog::done(QDialog::Accepted);
    });
    // The slider position indexes the strip's colours, so the strip must supply at least 360 of
    // them. Moves made by ShowCurrentDye are ignored through m_updating.
    connect(m_hue, &QSlider::valueChanged, this, [this](int position) {
        if (m_updating)
            return;
        m_colour = m_strip->colors()[size_t(std::clamp(position, 0, 359))];
        SetModified(true);
        ShowCurrentDye();
    });
    for (QSpinBox* b : {m_excitationBox, m_emissionBox})
        connect(b, &QSpinBox::valueChanged, this, [this] {
            if (m_updating)
                return;
            m_excitation = m_excitationBox->value();
            m_emission = m_emissionBox->value();
            SetModified(true);
        });
    connect(m_swatch, &QPushButton::clicked, this, [this] {
        ChooserRequest request;
        request.kind = ChooserKind::Colour;
        request.colour = m_colour;
        if (const auto answer = RunChooser(this, request)) {
            // Only the low 24 bits are colour; StoreSelected splits the same three bytes.
            m_colour = answer->colour & 0xFFFFFF;
            SetModified(true);
            ShowCurrentDye();
        }
    });
    // activated fires only when the user picks an item, so the setCurrentIndex calls in this class
    // never reach OnSelectionChanged.
    connect(m_combo, &QComboBox::activated, this, [this](int index) { OnSelectionChanged(index); });
    i18n_dialog(this, QStringLiteral("IDD_DIALOG_DYE_LIST"));
    // Set once m_save and m_reset exist and before ShowCurrentDye, whose SetModified call gives
    // both buttons their first state.
    m_initialised = true;
    ReadDyeFile(false);
    ShowCurrentDye();
}

// Replaces the list in memory and refills the combo. When no text can be read it returns false and
// leaves rows, combo and selection as they were. The controls still show the old values on return,
// so the caller follows with ShowCurrentDye.
bool CDialogDyeList::ReadDyeFile(bool programOnly)
{
    bool fromUserCopy = false;
    const std::optional<std::string> text = ReadDyeFileText(programOnly, &fromUserCopy);
    // A user's copy that holds what the editor does not show is kept aside before the first
    // write: rows that did not read, or a file that could not be read at all.
    if (!programOnly && !fromUserCopy && UserDyeFileExists())
        m_keepUserFileAside = true;
    if (!text) {
        ShowDialogMessage(this, MsgIcon::Exclamation, DyeListText("ids_extraopenfail"));
        return false;
    }
    // Parsing replaces m_file as a whole, so the earlier header is saved first and put back if the
    // new text has none. Otherwise the next write would lose it.
    const std::string header = m_file.header;
    const bool hadHeader = m_file.hasHeader;
    m_file = ParseDyeFile(*text, DyeRowRule::Strict);
    if (!m_file.skipped.empty()) {
        if (fromUserCopy)
            m_keepUserFileAside = true;
        TellSkippedRows(fromUserCopy);
    }
    if (!m_file.hasHeader && hadHeader) {
        m_file.header = header;
        m_file.hasHeader = true;
    }
    m_updating = true;
    m_combo->clear();
    // Only the combo is sorted; the rows stay in file order and each item carries its row index as
    // data. Rows Cy5, DAPI, alexa give the items alexa (2), Cy5 (0), DAPI (1). The stable sort
    // keeps names that differ only in case in file order.
    std::vector<std::pair<QString, int>> items;
    for (size_t i = 0; i < m_file.rows.size(); ++i)
        items.emplace_back(NameOf(m_file.rows[i]), int(i));
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [name, index] : items)
        m_combo->addItem(name, index);
    m_updating = false;
    // -1 stands for no selection and remains when the file has no rows.
    m_current = -1;
    if (!m_file.rows.empty()) {
        m_current = 0;
        m_combo->setCurrentIndex(0);
        LoadSelected();
        m_modified = false;
    }
    return true;
}

// Builds a sorted copy and leaves m_file.rows in its own order, because the combo's item data
// still index into it. Rows skipped by the parser are not part of the copy.
bool CDialogDyeList::WriteDyeFile()
{
    // The file is written in combo order, so it ends up sorted by name.
    DyeFileContents sorted;
    sorted.header = m_file.header;
    sorted.hasHeader = m_file.hasHeader;
    for (int i = 0; i < m_combo->count(); ++i)
        sorted.rows.push_back(m_file.rows[size_t(m_combo->itemData(i).toInt())]);
    if (!WriteUserDyeFile(sorted, m_keepUserFileAside)) {
        ShowDialogMessage(this, MsgIcon::Exclamation, DyeListText("ids_extraopenfail"));
        return false;
    }
    // Cleared only after a successful write, so a failed one leaves the request standing for the
    // next attempt.
    m_keepUserFileAside = false;
    return true;
}

// Each row is limited twice, to maxChars characters and then to 400 pixels in the application
// font. With five rows and shownRows 3 the result is three numbered lines and a final line holding
// an ellipsis.
QString SkippedDyeRowsText(const std::vector<DyeSkippedLine>& rows, size_t shownRows,
                           qsizetype maxChars)
{
    const QFontMetrics metrics(QApplication::font());
    const int maxWidth = 400;
    QStringList lines;
    for (size_t i = 0; i < rows.size() && i < shownRows; ++i) {
        // A damaged file's bytes may be anything: a row is quoted as one line of plain text.
        const QString text = PlainMessageLine(
            QString::fromLocal8Bit(rows[i].text.data(), qsizetype(rows[i].text.size())), maxChars);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
        lines << QStringLiteral("%1: %2").arg(rows[i].line).arg(shown);
    }
    if (rows.size() > shownRows)
        lines << QString(QChar(0x2026));
    return lines.join(u'\n');
}

// Must run after m_file has been replaced, since it reports m_file.skipped. All three texts go
// into one arg call, which substitutes in a single pass, so a "%1" inside a quoted row is not
// taken for a placeholder.
void CDialogDyeList::TellSkippedRows(bool fromUserCopy)
{
    const DyeFilePlaces places = TheDyeFilePlaces();
    const std::string& path = fromUserCopy ? places.user : places.program;
    // The file and how many rows were left out, with the first few of them: a damaged file can
    // have thousands.
    ShowDialogMessage(this, MsgIcon::Exclamation,
                      DyeListText("ids_dyerowsskipped")
                          .arg(QDir::toNativeSeparators(QString::fromStdString(path)),
                               QString::number(m_file.skipped.size()),
                               SkippedDyeRowsText(m_file.skipped)));
}

QStringList CDialogDyeList::names() const
{
    QStringList out;
    for (int i = 0; i < m_combo->count(); ++i)
        out << m_combo->itemText(i);
    return out;
}

// Turns the combo position m_current into an index into m_file.rows, or -1 without a selection. It
// relies on m_current and not on the combo's own index, which has already moved to the new item
// when OnSelectionChanged runs.
int CDialogDyeList::SelectedRecord() const
{
    return m_current >= 0 && m_current < m_combo->count() ? m_combo->itemData(m_current).toInt()
                                                          : -1;
}

void CDialogDyeList::LoadSelected()
{
    const int r = SelectedRecord();
    if (r < 0)
        return;
    const DyeRow& row = m_file.rows[size_t(r)];
    m_excitation = row.excitation;
    m_emission = row.emission;
    m_colour = row.colour();
}

// Changes the row in memory only; WriteDyeFile has to follow to save it. Red is the lowest byte of
// the colour: 0x0080FF is stored as red 255, green 128, blue 0. The name is left alone.
void CDialogDyeList::StoreSelected()
{
    const int r = SelectedRecord();
    if (r < 0)
        return;
    DyeRow& row = m_file.rows[size_t(r)];
    row.excitation = m_excitation;
    row.emission = m_emission;
    row.red = int32_t(m_colour & 0xFF);
    row.green = int32_t((m_colour >> 8) & 0xFF);
    row.blue = int32_t((m_colour >> 16) & 0xFF);
}

// Some methods assign m_modified directly; the buttons then catch up when ShowCurrentDye passes
// the flag through here.
void CDialogDyeList::SetModified(bool on)
{
    m_modified = on;
    if (m_initialised) {
        m_save->setEnabled(on);
        m_reset->setEnabled(on);
    }
}

// Counts as an edit like one made in the controls: wavelengths are clamped to the allowed range,
// and nothing reaches the row or the file until it is saved.
void CDialogDyeList::SetCurrentValues(int32_t excitation, int32_t emission, uint32_t colour)
{
    m_excitation = std::clamp(excitation, MinDyeWavelength, MaxDyeWavelength);
    m_emission = std::clamp(emission, MinDyeWavelength, MaxDyeWavelength);
    m_colour = colour & 0xFFFFFF;
    SetModified(true);
    ShowCurrentDye();
}

void CDialogDyeList::ShowCurrentDye()
{
    // Without this guard the handlers would write back half-updated values. Setting the excitation
    // box would make its handler read the emission box too, and the previous dye's emission would
    // overwrite m_emission before it is shown.
    m_updating = true;
    // The slider shows just the nearest strip colour; m_colour itself stays exact.
    m_hue->setValue(NearestHueIndex(m_strip->colors(), m_colour));
    m_swatch->SetColor(m_colour);
    m_rgb->setText(FormatRgbText(m_colour));
    m_excitationBox->setValue(m_excitation);
    m_emissionBox->setValue(m_emission);
    m_combo->setCurrentIndex(m_current);
    m_updating = false;
    SetModified(m_modified);
}

void CDialogDyeList::OnSelectionChanged(int index)
{
    if (index == m_current)
        return;
    if (m_modified) {
        const int answer = Ask("ids_extrasaveit", MsgBox::YesNoCancel);
        if (answer == MsgBox::IdCancel) {
            // The combo already displays the newly picked item, so cancelling has to move it back.
            m_combo->setCurrentIndex(m_current);
            return;
        }
        if (answer == MsgBox::IdYes) {
            // Has to come before m_current changes, or the edits would land in the newly picked
            // dye's row.
            StoreSelected();
            WriteDyeFile();
        }
        m_modified = false;
    }
    m_current = index;
    LoadSelected();
    ShowCurrentDye();
}

// Returns false when the name is refused, with the list unchanged. The working values are replaced
// by the new dye's, so pending edits must be settled beforehand, as OnNew does. The length limit
// counts encoded bytes, not characters.
bool CDialogDyeList::AddDye(const QString& name)
{
    const QByteArray bytes = name.toLocal8Bit();
    // A longer name would not read back whole from the file.
    if (name.isEmpty() || size_t(bytes.size()) > MaxDyeNameBytes) {
        ShowDialogMessage(this, MsgIcon::Exclamation, DyeListText("ids_nametolong"));
        return false;
    }
    // A line break inside a name would split the record, as the file holds one dye a line.
    if (bytes.contains('\n') || bytes.contains('\r'))
        return false;
    // Case is ignored, so "dapi" is refused when "DAPI" exists.
    for (int i = 0; i < m_combo->count(); ++i)
        if (m_combo->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            ShowDialogMessage(this, MsgIcon::Exclamation, DyeListText("ids_extradyeexist"));
            return false;
        }
    DyeRow row;
    row.excitation = 546;
    row.emission = 647;
    row.red = 255;
    row.name = bytes.toStdString();
    // Appending leaves the row indices held by the other combo items valid.
    m_file.rows.push_back(row);
    const int record = int(m_file.rows.size() - 1);
    // Finds the first item not sorting before the name, which keeps the combo in order: CY3 added
    // to alexa, Cy5, DAPI goes to position 1.
    int at = 0;
    while (at < m_combo->count() && m_combo->itemText(at).compare(name, Qt::CaseInsensitive) < 0)
        ++at;
    m_combo->insertItem(at, name, record);
    m_current = at;
    WriteDyeFile();
    LoadSelected();
    m_modified = false;
    ShowCurrentDye();
    return true;
}

void CDialogDyeList::OnNew()
{
    if (m_modified && SelectedRecord() >= 0) {
        if (Ask("ids_extrasaveit", MsgBox::YesNo) == MsgBox::IdYes) {
            StoreSelected();
            WriteDyeFile();
        } else {
            // Declining the save goes back to the stored values, so a cancelled name dialog leaves
            // the old dye shown unedited.
            LoadSelected();
        }
        m_modified = false;
        ShowCurrentDye();
    }
    QString proposal = NextNewDyeName();
    for (;;) {
        CNameDlg dlg(QStringLiteral("New Dye"), proposal, true, this);
        i18n_dialog(&dlg, QStringLiteral("IDD_DIALOG_NEW_DYE"));
        if (dlg.exec() != QDialog::Accepted)
            return;
        // A refused name becomes the next proposal, so the user can correct it instead of typing
        // it again.
        proposal = dlg.name();
        if (AddDye(proposal))
            return;
    }
}

void CDialogDyeList::OnDelete()
{
    const int record = SelectedRecord();
    if (record < 0 ||
        Ask("ids_extradeleteitem", MsgBox::YesNo | MsgBox::DefButton2) != MsgBox::IdYes)
        return;
    // Erasing moves all later rows down by one, so item data above the erased index must drop by
    // one as well. Deleting record 1 of 0 to 3 turns 2 into 1 and 3 into 2. This has to be
    // finished before WriteDyeFile looks rows up through that data.
    m_file.rows.erase(m_file.rows.begin() + record);
    m_updating = true;
    m_combo->removeItem(m_current);
    for (int i = 0; i < m_combo->count(); ++i)
        if (const int data = m_combo->itemData(i).toInt(); data > record)
            m_combo->setItemData(i, data - 1);
    m_updating = false;
    WriteDyeFile();
    m_modified = false;
    // The item that moved into the deleted position is selected, or the new last one: deleting
    // position 3 of four items selects position 2. An emptied list gives -1.
    m_current = m_combo->count() ? std::min(m_current, m_combo->count() - 1) : -1;
    LoadSelected();
    ShowCurrentDye();
}

void CDialogDyeList::OnSave()
{
    if (SelectedRecord() < 0 || !m_modified ||
        Ask("ids_extrasavedata", MsgBox::YesNo) != MsgBox::IdYes)
        return;
    StoreSelected();
    WriteDyeFile();
    m_modified = false;
    ShowCurrentDye();
}

// Goes back to the row in memory, without reading the file or asking first.
void CDialogDyeList::OnReset()
{
    if (SelectedRecord() < 0 || !m_modified)
        return;
    LoadSelected();
    m_modified = false;
    ShowCurrentDye();
}

void CDialogDyeList::OnReloadAll()
{
    // The reload drops the user's changes to the list: Return keeps them.
    if (Ask("ids_extrareloaddata", MsgBox::YesNo | MsgBox::DefButton2) != MsgBox::IdYes)
        return;
    // The user's copy is overwritten with the program's list only after that list has been read,
    // so a failed read leaves the copy untouched.
    if (ReadDyeFile(true)) {
        WriteDyeFile();
        ShowCurrentDye();
    }
}

void CDialogDyeList::done(int result)
{
    // Esc and the close box close without asking.
    QDialog::done(result);
}
