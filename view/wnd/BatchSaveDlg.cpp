// The batch-save dialog: target folder, numbering and its start.
#include "view/wnd/BatchSaveDlg.h"

#include "platform/i18n/I18n.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

CBatchSaveDlg::CBatchSaveDlg(const QString& folder, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_BATCHSAVE"));
    setWindowTitle(i18n_string(QStringLiteral("ids_batchsave")));
    m_folder = new QLineEdit(folder, this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    m_numbering = new QCheckBox(i18n_string(QStringLiteral("ids_batchnumber")), this);
    m_start = new QSpinBox(this);
    m_start->setRange(0, 99999999);
    m_start->setValue(1);
    m_start->setEnabled(false);
    connect(m_numbering, &QCheckBox::toggled, m_start, &QWidget::setEnabled);
    auto* row = new QHBoxLayout;
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(i18n_string(QStringLiteral("ids_folder")), row);
    form->addRow(m_numbering, m_start);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(i18n_string(QStringLiteral("ids_cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
    resize(480, sizeHint().height());
}

QString CBatchSaveDlg::folder() const
{
    return m_folder->text();
}

bool CBatchSaveDlg::numbering() const
{
    return m_numbering->isChecked();
}

int CBatchSaveDlg::start() const
{
    return m_start->value();
}
