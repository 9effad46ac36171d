// CLayerNameDlg: asks for a name; renames a layer, names a new layer, or edits the name of a
// shape or group.
#pragma once

#include <QDialog>
#include <QString>

class CLayer;
class QGroupBox;
class QLineEdit;

class CLayerNameDlg : public QDialog {
public:
    // mode 1: the layer dialog (with a layer it renames that layer itself); 0: a plain name.
    CLayerNameDlg(QWidget* parent, int mode, CLayer* layer);

    // The name buffer: the text shown in mode 0 and the text taken on OK.
    void SetName(const QString& name) { m_name = name.left(kMaxName); }
    const QString& name() const { return m_name; }

    QLineEdit* edit() const { return m_edit; }
    QGroupBox* groupBox() const { return m_group; }

    int exec() override;
    void accept() override;

    static constexpr int kMaxName = 62;

private:
    void InitDialog();

    int m_mode;
    CLayer* m_layer;
    QString m_name;
    QGroupBox* m_group;
    QLineEdit* m_edit;
};
