// The manager of the sequencer's presets: renames and removes them on its own copy; the page
// writes the copy to the profile when the user confirms.
#pragma once

#include "ui/widgets/PresetListManDlg.h"
#include "video/SequencerPlan.h"

#include <functional>
#include <vector>

class CSequenceManDlg : public CPresetListManDlg {
public:
    // Asks a name: the current one, the names in use (keeping one's own is allowed), out.
    using AskName = std::function<bool(const QString& current, const std::vector<QString>& taken,
                                       QString& out)>;
    CSequenceManDlg(std::vector<SequencerPlan> presets, AskName askName, QWidget* parent = nullptr);
    const std::vector<SequencerPlan>& presets() const { return m_presets; }

protected:
    int Count() const override { return int(m_presets.size()); }
    QString NameAt(int row) const override;
    std::optional<QString> AskNewName(int row) override;
    void SetNameAt(int row, const QString& name) override;
    void RemoveAt(int row) override { m_presets.erase(m_presets.begin() + row); }

private:
    std::vector<SequencerPlan> m_presets;
    AskName m_askName;
};
