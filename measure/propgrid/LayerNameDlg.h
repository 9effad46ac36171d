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
    // Mode 0: the edit starts as if these characters had been typed over the name (the user
    // began typing in the name's cell).
    void SetTyped(const QString& typed) { m_typed = typed.left(kMaxName); }

    QLineEdit* edit() const { return m_edit; }
    QGroupBox* groupBox() const { return m_group; }

    int exec() override;
    void accept() override;

protected:
    static constexpr int kMaxName = 62;

private:
    void InitDialog();
    // Mode 0 started from characters typed in the name's cell.
    bool OpenedByTyping() const;

    int m_mode;
    CLayer* m_layer;
    QString m_name;
    QString m_typed;
    QGroupBox* m_group;
    QLineEdit* m_edit;
};
