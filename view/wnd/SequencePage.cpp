// CSequencePage: what happens to triggered frames, and the folder and names of saved ones.
#include "view/wnd/TriggerPages.h"

#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lets the user choose where triggered frames go and, for saving, how the files are named.
// OnInitDialog loads the destination and the numbering from the profile and the rest of the naming
// from the shared context. The radio buttons then change m_destination, and OnApply checks the
// input before it writes to the profile and the context. In raw mode saving is forced, whatever
// m_destination holds.
int32_t ProfileInt(const RegistryProfile* p, const char* section, const char* entry, int32_t def)
{
    return p ? p->getInt(QString::fromLatin1(section), QString::fromLatin1(entry), def) : def;
}

void WriteInt(const RegistryProfile* p, const char* section, const char* entry, int32_t v)
{
    if (p)
        p->writeInt(QString::fromLatin1(section), QString::fromLatin1(entry), v);
}

} // namespace

// Outside the anonymous namespace because CSequencerPage reports through it too.
void TriggerPageMessage(QWidget* page, const QString& text)
{
    ShowDialogMessage(page, MsgIcon::Information, text);
}

CSequencePage::CSequencePage(TriggerSheetContext& context, QWidget* parent)
    : CTriggerPage(parent), m_ctx(context)
{
    const char* labels[3] = {"Show in the video window", "Show in a new window", "Save to disk"};
    auto* radios = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_radios[size_t(i)] = new QRadioButton(QString::fromLatin1(labels[i]), this);
        radios->addWidget(m_radios[size_t(i)]);
        // The clicked signal comes from the user, not from setChecked, so OnInitDialog can set the
        // buttons without changing m_destination.
        connect(m_radios[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            if (!raw())
                m_destination = i;
            UpdateControls();
        });
    }
    m_naming = new CCaptureNamingBox(this);
    m_naming->message = [this](const QString& text) { TriggerPageMessage(this, text); };
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(radios);
    layout->addWidget(m_naming);
    layout->addStretch(1);
}

void CSequencePage::OnInitDialog()
{
    const RegistryProfile* p = m_ctx.profile;
    // An out-of-range profile value is pulled to the nearest button: 7 becomes 2 and -1 becomes 0,
    // so the index into m_radios stays valid.
    m_destination = std::clamp(ProfileInt(p, "Auto", "seqmode", 0), 0, 2);
    if (raw()) {
        // Raw frames can only be saved.
        for (int i = 0; i < 3; ++i) {
            m_radios[size_t(i)]->setChecked(i == 2);
            m_radios[size_t(i)]->setEnabled(false);
        }
    } else {
        m_radios[size_t(m_destination)]->setChecked(true);
    }
    CaptureNamingSetup setup;
    setup.astro = m_ctx.astro;
    // File types: raw frames only as FITS (astronomy) or DNG (microscope).
    setup.formats = raw() ? QStringList{m_ctx.astro ? QStringLiteral("fit (FITS)")
                                                    : QStringLiteral("dng (DNG)")}
                          : m_ctx.formats;
    setup.naming = m_ctx.naming;
    setup.target = m_ctx.target;
    setup.captureFolder = m_ctx.captureFolder;
    setup.stem = m_ctx.stem;
    // The floor of 0 comes before the cast; a stored -5 would otherwise turn into 4294967291.
    m_naming->Fill(setup, uint32_t(std::max(0, ProfileInt(p, "Sequence", "SeqStart", 1))),
                   ProfileInt(p, "Sequence", "SeqEnable", 0) != 0);
    UpdateControls();
}

void CSequencePage::UpdateControls()
{
    // In raw mode m_destination may still be 0 from the profile, and going on would switch off the
    // naming box although raw frames are saved.
    if (raw())
        return;
    m_naming->EnableForSaving(m_destination == 2);
}

bool CSequencePage::OnApply()
{
    if (!CommitWholeNumberBoxes(this))
        return false;
    const RegistryProfile* p = m_ctx.profile;
    const bool saving = raw() || m_destination == 2;
    TriggerNaming naming;
    if (!m_naming->Read(saving, naming))
        return false;
    // The numbering entries change only with the numbered name format, and the start number only
    // while numbering is on, so a start stored earlier survives switching it off.
    if (naming.nameFormat == NumberedNameFormat) {
        const bool numbered = m_naming->sequenceEnabled();
        if (numbered)
            WriteInt(p, "Sequence", "SeqStart", int32_t(m_naming->sequenceStart()));
        WriteInt(p, "Sequence", "SeqEnable", numbered ? 1 : 0);
    }
    WriteInt(p, "Auto", "seqmode", m_destination);
    // When frames are only shown, the stored folder and the naming in the context stay as they
    // were.
    if (!saving)
        return true;
    const char* section = m_ctx.astro ? "Autoastro" : "Auto";
    WriteInt(p, section, "Subdir", naming.subfolder);
    // An empty folder does not overwrite the stored path.
    if (!naming.folder.isEmpty() && p)
        p->writeString(QString::fromLatin1(section), QStringLiteral("Path"), naming.folder);
    const bool extensionToo = NamingTakesExtension(m_naming->formatId(), m_ctx.astro);
    m_ctx.naming = naming;
    if (m_ctx.storeNaming)
        m_ctx.storeNaming(naming, extensionToo);
    return true;
}
