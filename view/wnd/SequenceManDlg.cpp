// The sequencer's preset manager.
#include "view/wnd/SequenceManDlg.h"

// Lets the base list dialog rename and remove sequencer presets by position in m_presets, a
// private copy of the caller's list. The caller reads the result back through presets() once the
// dialog is accepted.
CSequenceManDlg::CSequenceManDlg(std::vector<SequencerPlan> presets, AskName askName,
                                 QWidget* parent)
    : CPresetListManDlg(QStringLiteral("IDD_SEQUENCEMAN"), parent), m_presets(std::move(presets)),
      m_askName(std::move(askName))
{
    // Called from this body because neither the overrides nor m_presets exist yet while the base
    // constructor runs.
    Refill();
}

QString CSequenceManDlg::NameAt(int row) const
{
    return QString::fromStdU16String(m_presets[size_t(row)].name);
}

std::optional<QString> CSequenceManDlg::AskNewName(int row)
{
    if (!m_askName)
        return std::nullopt;
    std::vector<QString> taken;
    for (const SequencerPlan& p : m_presets)
        taken.push_back(QString::fromStdU16String(p.name));
    QString name;
    if (!m_askName(NameAt(row), taken, name))
        return std::nullopt;
    return name;
}

void CSequenceManDlg::SetNameAt(int row, const QString& name)
{
    m_presets[size_t(row)].name = name.toStdU16String();
}
