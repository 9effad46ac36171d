// The composite's Preset menu: exposure option, save, management and the presets to apply.
#include "multiimage/wnd/DialogColorComposite.h"

#include "image/ImageServices.h"
#include "multiimage/wnd/CompositePresetDlgs.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/ListCtrlCy.h"

#include <QMenu>

namespace {

// Builds the preset popup and carries out its commands on the composite model. The presets exist
// twice: as the list m_presets in the dialog and as one binary profile value named "save", which
// is rewritten whole after a save or an accepted management session. Applying a preset overwrites
// the model, under the lock in live mode, then refills the lists and lets AfterChange start a new
// composition. The source image command edits the same model and ends in the same refresh.
const QString PresetMenuSection = QStringLiteral("ColorComposite");

void WritePresetsToProfile(const std::vector<CompositePreset>& presets)
{
    // Without a profile nothing is written, and a saved preset stays only in the dialog's own
    // list.
    if (RegistryProfile* profile = TheImageServices().profile) {
        const std::vector<uint8_t> bytes = SerializeCompositePresets(presets);
        profile->writeBinary(
            PresetMenuSection, QStringLiteral("save"),
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
}

std::u16string PresetMenuToU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

} // namespace

// The menu is rebuilt from nothing at each call, so the check mark, the enabled states and the
// preset indices captured below agree with the current model.
void CDialogColorComposite::BuildPresetMenu(QMenu* menu)
{
    menu->clear();
    const bool exposureControl = m_mode == LiveMode && m_live.cameraExposure;
    if (exposureControl) {
        QAction* expo = menu->addAction(QStringLiteral("&Exposure && Gain"));
        expo->setCheckable(true);
        expo->setChecked(m_applyExposure);
        connect(expo, &QAction::triggered, this, [this] {
            m_applyExposure = !m_applyExposure;
            ImageWriteProfileInt(PresetMenuSection, QStringLiteral("expo"),
                                 m_applyExposure ? 1 : 0);
        });
        menu->addSeparator();
    }
    bool enabledChannel = false;
    bool waiting = false;
    for (const CompositeChannel& c : m_model.channels)
        if (c.inList && c.enabled) {
            enabledChannel = true;
            waiting = waiting || c.pending();
        }
    QAction* save = menu->addAction(QStringLiteral("&Save..."));
    // Saving needs a free place and at least one listed, enabled channel. With camera exposure it
    // also waits until none of those channels is pending, because a channel gets its exposure
    // values at capture.
    save->setEnabled(m_presets.size() < MaxCompositePresets && enabledChannel &&
                     !(exposureControl && waiting));
    connect(save, &QAction::triggered, this, [this] {
        if (m_presets.size() >= MaxCompositePresets)
            return;
        CCompositeNameDlg dlg(m_presets, QString(), this);
        if (dlg.exec() == QDialog::Accepted)
            SavePreset(dlg.chosen());
    });
    QAction* management = menu->addAction(QStringLiteral("&Management..."));
    connect(management, &QAction::triggered, this, [this] { RunManagement(); });
    if (m_presets.empty())
        return;
    menu->addSeparator();
    // Image mode compares with all loaded images, listed or not, since ApplyPreset puts each of
    // them into the list. Live mode accepts any preset because ApplyPreset resizes the channel
    // list to fit.
    const size_t loaded = m_model.channels.size();
    for (size_t i = 0; i < m_presets.size() && i < MaxCompositePresets; ++i) {
        const std::u16string text = EscapeMenuAmpersands(m_presets[i].name);
        QAction* a = menu->addAction(QString::fromUtf16(text.data(), qsizetype(text.size())));
        // The first preset carries 31481, the third 31483. The handler works from the captured
        // index, not from this number.
        a->setData(uint32_t(31481 + i));
        a->setEnabled(m_mode == LiveMode || m_presets[i].channels.size() == loaded);
        connect(a, &QAction::triggered, this, [this, i] { ApplyPreset(int(i)); });
    }
}

// Takes the enabled rows in list order and leaves disabled ones out. Returns false, with nothing
// stored, when the list is full or no row is enabled.
bool CDialogColorComposite::SavePreset(const QString& name)
{
    if (m_presets.size() >= MaxCompositePresets)
        return false;
    CompositePreset p;
    p.name = PresetMenuToU16(name.left(int(MaxCompositePresetName)));
    p.brightness = m_model.brightness;
    p.contrast = m_model.contrast;
    p.gamma = m_model.gamma;
    p.xOffset = m_model.xOffset;
    p.yOffset = m_model.yOffset;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const CompositeChannel& c = m_model.channels[size_t(ChannelOfRow(row))];
        if (!c.enabled)
            continue;
        p.channels.push_back({int32_t(c.colour), c.brightness, c.contrast, c.gamma, c.xOffset,
                              c.yOffset, c.background ? 1 : 0, c.autoExposure,
                              int32_t(c.exposureTime), int32_t(c.gain), c.dyeName});
    }
    if (p.channels.empty())
        return false;
    m_presets.push_back(std::move(p));
    WritePresetsToProfile(m_presets);
    return true;
}

void CDialogColorComposite::ApplyPreset(int index)
{
    if (index < 0 || size_t(index) >= m_presets.size())
        return;
    const CompositePreset& p = m_presets[size_t(index)];
    {
        // Only live mode locks. The block must end before the calls below, because AfterChange
        // reaches RequestCompose, which locks the same non-recursive mutex.
        std::unique_lock guard(lock(), std::defer_lock);
        if (m_mode == LiveMode) {
            guard.lock();
            for (CompositeChannel& c : m_model.channels) {
                // Frames captured under the old settings are dropped, and image is cleared with
                // owned because it may point into it.
                c.owned.reset();
                c.image = nullptr;
            }
            if (m_model.channels.size() > p.channels.size())
                m_model.channels.resize(p.channels.size());
            while (m_model.channels.size() < p.channels.size()) {
                CompositeChannel c;
                c.inList = true;
                m_model.channels.push_back(std::move(c));
            }
        }
        // Live mode has just made the counts equal. In image mode a different count leaves the
        // model untouched.
        if (m_model.channels.size() != p.channels.size())
            return;
        m_sourceIndex = 0;
        m_model.brightness = p.brightness;
        m_model.contrast = p.contrast;
        m_model.gamma = p.gamma;
        m_model.xOffset = p.xOffset;
        m_model.yOffset = p.yOffset;
        for (size_t k = 0; k < p.channels.size(); ++k) {
            const CompositePresetChannel& e = p.channels[k];
            CompositeChannel& c = m_model.channels[k];
            c.background = e.background != 0;
            // A background channel is always white; other colours are cut to their low 24 bits.
            // The levels below are clamped to the sliders' range, so a stored 130 becomes 100.
            c.colour = c.background ? 0xFFFFFF : uint32_t(e.colour) & 0xFFFFFF;
            c.brightness = std::clamp(e.brightness, 0, 100);
            c.contrast = std::clamp(e.contrast, 0, 100);
            c.gamma = std::clamp(e.gamma, 0, 100);
            c.xOffset = e.xOffset;
            c.yOffset = e.yOffset;
            c.autoExposure = e.autoExposure;
            c.exposureTime = uint32_t(e.exposureTime);
            c.gain = uint32_t(e.gain);
            c.enabled = true;
            c.inList = true;
            c.dyeName = e.dyeName.substr(0, MaxChannelDyeName);
        }
    }
    if (m_mode == LiveMode)
        SelectPendingLiveChannel();
    FillChannelLists();
    AfterChange();
}

void CDialogColorComposite::RunManagement()
{
    std::vector<CompositePreset> fromProfile;
    if (const RegistryProfile* profile = TheImageServices().profile)
        if (const auto blob = profile->getBinary(PresetMenuSection, QStringLiteral("save"));
            blob && blob->size() > 32)
            fromProfile = ParseCompositePresets(reinterpret_cast<const uint8_t*>(blob->constData()),
                                                size_t(blob->size()));
    // The dialog starts from what the profile holds, not from m_presets, and edits its own copy.
    // Cancelling changes nothing.
    CCompositeManDlg dlg(std::move(fromProfile), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    WritePresetsToProfile(dlg.presets());
    // ReloadPresets leaves m_presets alone when the stored value is too short, so without this
    // step removed presets could stay in the menu.
    m_presets.clear();
    ReloadPresets();
}

void CDialogColorComposite::RunSourceImages()
{
    if (m_mode != ImageMode || m_model.channels.size() < 2)
        return;
    QStringList names;
    for (const CompositeChannel& c : m_model.channels)
        names << QString::fromUtf16(c.name.data(), qsizetype(c.name.size()));
    CCompositeAvaDlg dlg(names, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    std::vector<int> same(m_model.channels.size());
    for (size_t i = 0; i < same.size(); ++i)
        same[i] = int(i);
    // An unchanged order must not reach the loop below, which would reset the settings of every
    // channel.
    if (dlg.order() == same)
        return;
    std::vector<CompositeChannel> edited;
    for (int i : dlg.order()) {
        // The image, name and pixel scale move along, while the settings go back to their defaults
        // and the channel returns to the source box. Images left out of the order are dropped with
        // the old vector.
        CompositeChannel c = std::move(m_model.channels[size_t(i)]);
        c.brightness = c.contrast = c.gamma = 50;
        c.inList = false;
        c.colour = 0xFFFFFF;
        c.xOffset = c.yOffset = 0;
        c.background = false;
        c.enabled = true;
        edited.push_back(std::move(c));
    }
    m_model.channels = std::move(edited);
    m_sourceIndex = 0;
    FillChannelLists();
    AfterChange();
}
