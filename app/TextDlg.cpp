// The text dialog: one multi-line edit where Enter starts a new line, OK and Cancel.
#include "app/TextDlg.h"

#include "measure/shapes/ShapeRecordIo.h"
#include "ui/widgets/DialogLayout.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

// Dialog units of the layout at 8-point "MS Shell Dlg": 4 × 8 base units.
QRect Du(int x, int y, int w, int h)
{
    constexpr double kx = 6.0 / 4, ky = 13.0 / 8;
    return QRect(int(x * kx), int(y * ky), int(w * kx), int(h * ky));
}

} // namespace

CTextDlg::CTextDlg(const QString& text, QWidget* parent) : QDialog(parent), m_text(text)
{
    setObjectName(QStringLiteral("IDD_TEXT"));
    setWindowTitle(QStringLiteral("Text"));
    setFixedSize(Du(0, 0, 245, 99).size());
    m_edit = new QPlainTextEdit(this);
    SetControlId(m_edit, 1048);
    m_edit->setGeometry(Du(5, 6, 234, 64));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setPlainText(text);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setGeometry(Du(64, 78, 48, 16));
    ok->setDefault(true);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    cancel->setGeometry(Du(132, 78, 48, 16));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    i18n_dialog(this, QStringLiteral("IDD_TEXT"));
    m_edit->setFocus();
    QTextCursor end = m_edit->textCursor();
    end.movePosition(QTextCursor::End);
    m_edit->setTextCursor(end);
    m_edit->ensureCursorVisible();
}

void CTextDlg::accept()
{
    // A record carries at most this many characters; longer texts are cut here, where the user
    // still sees them.
    QString text = m_edit->toPlainText();
    if (text.size() > kMaxRecordTextLength) {
        text.truncate(kMaxRecordTextLength);
        m_edit->setPlainText(text);
    }
    m_text = text;
    QDialog::accept();
}
