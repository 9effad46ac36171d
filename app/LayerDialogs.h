// The layer dialogs of the image view's Layer menu: a layer's name, the current layer, the layer
// to remove and the visibility of every layer.
#pragma once

#include <QDialog>

class MeasureController;
class CLayer;
class QComboBox;
class QLineEdit;
class QTableWidget;

// The name of a new layer (layer null) or of an existing one. With a layer, OK stores the name
// after checking it against the other layers and the background name.
class CLayerNameDlg : public QDialog {
public:
    CLayerNameDlg(QWidget* parent, MeasureController* controller, CLayer* layer);
    QString name() const { return m_name; }
    QLineEdit* edit() const { return m_edit; }
    void accept() override;

private:
    MeasureController* m_controller;
    CLayer* m_layer;
    QLineEdit* m_edit;
    QString m_name;
};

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
