// The name dialog of layers, shapes and groups.
#include "measure/propgrid/LayerNameDlg.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/TypeAheadModal.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Asks for a name in one edit and, when given a layer, renames that layer itself on OK. The
// constructor only builds the controls; exec fills them first, so SetName and SetTyped must be
// called before it, and showing the dialog without exec would leave the edit unfilled. Without a
// layer, accept just stores the text for the caller to fetch with name().
CLayerNameDlg::CLayerNameDlg(QWidget* parent, int mode, CLayer* layer)
    : QDialog(parent), m_mode(mode), m_layer(layer)
{
    setObjectName(QStringLiteral("IDD_LAYERNAME"));
    setWindowTitle(QStringLiteral("Layer"));
    // The group box frames the edit without holding it, so it can be hidden alone.
    m_group = new QGroupBox(QStringLiteral("Name"), this);
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(kMaxName);
    SetControlId(m_group, 1141);
    SetControlId(m_edit, 1412);
    auto* frame = new QGridLayout;
    frame->addWidget(m_group, 0, 0, 3, 3);
    // The spacers in the corner cells hold the middle cell, and so the edit, clear of the frame:
    // 20 high above for the caption, 8 below.
    frame->addItem(new QSpacerItem(10, 20), 0, 0);
    frame->addWidget(m_edit, 1, 1);
    frame->addItem(new QSpacerItem(10, 8), 2, 2);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLayerNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLayerNameDlg::reject);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(frame, 1);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

void CLayerNameDlg::InitDialog()
{
    if (m_mode == 0) {
        setWindowTitle(QStringLiteral("Name"));
        m_group->hide();
    }
    i18n_dialog(this, QStringLiteral("IDD_LAYERNAME"));
    // A layer's own name comes first, in either mode. Mode 1 without a layer leaves the edit
    // empty.
    if (m_layer)
        m_edit->setText(m_layer->name());
    else if (m_mode == 0)
        m_edit->setText(OpenedByTyping() ? m_typed : m_name);
    m_edit->selectAll();
    m_edit->setFocus();
}

bool CLayerNameDlg::OpenedByTyping() const
{
    return m_mode == 0 && !m_layer && !m_typed.isEmpty();
}

int CLayerNameDlg::exec()
{
    InitDialog();
    if (!OpenedByTyping())
        return QDialog::exec();
    // The user is typing: typing goes on after the characters typed in the cell, nothing
    // selected (showing focuses the name, which selects it), and every key typed on while the
    // dialog appears goes into the name.
    show();
    m_edit->end(false);
    return ExecKeepingTypeAhead(*this);
}

void CLayerNameDlg::accept()
{
    m_name = m_edit->text().left(kMaxName);
    // The dialog closes before the question below, so answering No keeps the layer's old name
    // without a second try, while name() still returns the refused text.
    QDialog::accept();
    if (!m_layer)
        return;
    MeasureController* c = m_layer->owner();
    bool take = m_name != m_layer->name();
    // An empty name is set without asking, as is a name for a layer without an owner.
    if (take && !m_name.isEmpty() && c) {
        bool same = false;
        // The layer cannot match itself here, since take already means that the name differs from
        // its own.
        for (const auto& other : c->layers())
            if (other->name() == m_name) {
                same = true;
                break;
            }
        static const QString background = i18n_string(QStringLiteral("ids_layerbackground"));
        if (same || m_name == background)
            take = MeasureMessage("ids_layersamename",
                                  MeasureBox::YesNo | MeasureBox::IconQuestion |
                                      MeasureBox::DefButton2) == MeasureBox::IdYes;
    }
    if (take)
        m_layer->SetName(m_name);
    if (c) {
        c->NotifyModified();
        c->InvalidateView();
    }
}
