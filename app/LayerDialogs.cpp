// The layer dialogs: name, current layer, removal and visibility.
#include "app/LayerDialogs.h"

#include "ui/widgets/DialogLayout.h"
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "platform/i18n/I18n.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Builds three dialogs from a MeasureController's layers, listed in index order, so that a
// position in a combo box or table can be turned back into a layer index. The dialogs for the
// current layer and for removal change nothing themselves: the caller reads chosen(). The
// visibility dialog writes its boxes back in accept(). Positions are worked out when a dialog is
// built, so the layers must keep their order while it is open.
QString LayerDialogsText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The connection to QDialog::accept is a virtual call, so OK in the visibility dialog reaches
// CLayerManageDlg::accept and applies the boxes. The dialog owns the returned button box.
QDialogButtonBox* AddLayerDialogButtons(QDialog* dlg, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

} // namespace

QString LayerDisplayName(const CLayer& layer)
{
    return layer.name().isEmpty() ? layer.defaultName() : layer.name();
}

// Compares exactly, including case. An empty name is never taken, because several layers may have
// no name of their own.
bool IsLayerNameTaken(const MeasureController& c, const QString& name, const CLayer* except)
{
    if (name.isEmpty())
        return false;
    if (name == LayerDialogsText("ids_layerbackground"))
        return true;
    // The exception goes by object, not by name, so a layer can be given the name it already has.
    for (const auto& l : c.layers())
        if (l.get() != except && l->name() == name)
            return true;
    return false;
}

CLayerCurrentDlg::CLayerCurrentDlg(QWidget* parent, const MeasureController& c) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_LAYER_CURRENT"));
    setWindowTitle(LayerDialogsText("ids_menu_currentlayer"));
    auto* layout = new QVBoxLayout(this);
    m_combo = new QComboBox(this);
    SetControlId(m_combo, 1143);
    m_combo->addItem(LayerDialogsText("ids_layerbackground"));
    for (const auto& l : c.layers())
        m_combo->addItem(LayerDisplayName(*l));
    // Entry 0 is the background, so layer 2 is entry 3 and the index -1 (no layer) becomes 0. The
    // max catches anything lower.
    m_combo->setCurrentIndex(std::max(0, c.currentLayerIndex() + 1));
    layout->addWidget(m_combo);
    AddLayerDialogButtons(this, layout);
    i18n_dialog(this, QStringLiteral("IDD_LAYER_CURRENT"));
}

// Undoes the shift of the constructor: entry 0 gives -1, entry 3 gives layer 2.
int32_t CLayerCurrentDlg::chosen() const
{
    return m_combo->currentIndex() - 1;
}

CLayerDeleteDlg::CLayerDeleteDlg(QWidget* parent, const MeasureController& c) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_LAYER_DELETE"));
    setWindowTitle(LayerDialogsText("ids_menu_removelayer"));
    auto* layout = new QVBoxLayout(this);
    m_combo = new QComboBox(this);
    SetControlId(m_combo, 1143);
    for (const auto& l : c.layers())
        m_combo->addItem(LayerDisplayName(*l));
    // There is no background entry here, so entry and layer index are the same. Without layers the
    // combo box stays empty and chosen() gives -1, even after OK.
    m_combo->setCurrentIndex(m_combo->count() > 0 ? 0 : -1);
    layout->addWidget(m_combo);
    AddLayerDialogButtons(this, layout);
    i18n_dialog(this, QStringLiteral("IDD_LAYER_DELETE"));
}

int32_t CLayerDeleteDlg::chosen() const
{
    return m_combo->currentIndex();
}

// Keeps a reference to the controller for accept(), so the controller must outlive the dialog.
CLayerManageDlg::CLayerManageDlg(QWidget* parent, MeasureController& c)
    : QDialog(parent), m_controller(c)
{
    setObjectName(QStringLiteral("IDD_LAYER_MANAGE"));
    setWindowTitle(LayerDialogsText("ids_menu_showhide"));
    auto* layout = new QVBoxLayout(this);
    const int32_t rows = int32_t(c.layers().size());
    m_table = new QTableWidget(rows, 3, this);
    SetControlId(m_table, 1136);
    m_table->setHorizontalHeaderLabels({LayerDialogsText("ids_index"),
                                        LayerDialogsText("ids_layer0"),
                                        LayerDialogsText("ids_name")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int32_t i = 0; i < rows; ++i) {
        const CLayer& l = *c.layers()[size_t(i)];
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(i, 0, number);
        auto* box = new QTableWidgetItem();
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The current layer is always shown: its box cannot change.
        if (i == c.currentLayerIndex())
            box->setFlags(Qt::ItemIsUserCheckable);
        // The current layer's box is checked even if IsVisible() says otherwise; accept()
        // therefore skips that row.
        box->setCheckState(l.IsVisible() || i == c.currentLayerIndex() ? Qt::Checked
                                                                       : Qt::Unchecked);
        m_table->setItem(i, 1, box);
        m_table->setItem(i, 2, new QTableWidgetItem(LayerDisplayName(l)));
    }
    // A double click anywhere on a row toggles its box, as a click on the box does.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        QTableWidgetItem* box = m_table->item(row, 1);
        // Column 1 is left out because the check box handles clicks there itself. The enabled test
        // keeps the current layer's box fixed when its number or name is double-clicked.
        if (column != 1 && box && (box->flags() & Qt::ItemIsEnabled))
            box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);
    AddLayerDialogButtons(this, layout);
    i18n_dialog(this, QStringLiteral("IDD_LAYER_MANAGE"));
    resize(360, 280);
}

void CLayerManageDlg::accept()
{
    // ToggleLayerVisibility gets an index but no controller, so this one is made the active one
    // first.
    SetActiveMeasureController(&m_controller);
    // Bounded by both counts, so a list that has become shorter than the table is not overrun.
    for (int32_t i = 0; i < m_table->rowCount() && i < int32_t(m_controller.layers().size()); ++i) {
        if (i == m_controller.currentLayerIndex())
            continue;
        const bool shown = m_table->item(i, 1)->checkState() == Qt::Checked;
        // The call flips the state rather than setting it, so it is made just for rows whose box
        // differs: a checked box on a visible layer must cause no call.
        if (shown != m_controller.layers()[size_t(i)]->IsVisible())
            ToggleLayerVisibility(i);
    }
    QDialog::accept();
}
