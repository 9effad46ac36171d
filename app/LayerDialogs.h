// The layer dialogs of the image view's Layer menu: the current layer, the layer to remove and
// the visibility of every layer (a layer's name has the shared name dialog).
#pragma once

#include <QDialog>

class MeasureController;
class CLayer;
class QComboBox;
class QLineEdit;
class QTableWidget;

// True when the name is already a layer's (other than except) or the background name.
bool IsLayerNameTaken(const MeasureController& c, const QString& name, const CLayer* except);

// Chooses the current layer: the background entry first, then every layer.
class CLayerCurrentDlg : public QDialog {
public:
    CLayerCurrentDlg(QWidget* parent, const MeasureController& c);
    // The chosen layer index; -1 for the background entry.
    int32_t chosen() const;
    QComboBox* combo() const { return m_combo; }

private:
    QComboBox* m_combo;
};

// Chooses the layer to remove; the first is selected.
class CLayerDeleteDlg : public QDialog {
public:
    CLayerDeleteDlg(QWidget* parent, const MeasureController& c);
    int32_t chosen() const;
    QComboBox* combo() const { return m_combo; }

private:
    QComboBox* m_combo;
};

// Every layer with its number, a visibility check box and its name; OK applies the boxes to
// every layer but the current one, which always stays visible.
class CLayerManageDlg : public QDialog {
public:
    CLayerManageDlg(QWidget* parent, MeasureController& c);
    QTableWidget* table() const { return m_table; }
    void accept() override;

private:
    MeasureController& m_controller;
    QTableWidget* m_table;
};

// The displayed name of a layer: its own, else its default name.
QString LayerDisplayName(const CLayer& layer);
