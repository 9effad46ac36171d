// The options dialog of a format: quality, compression level or method.
#include "platform/imgora/ImgoraFormats.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

// Out is written only on OK, with one exception: when defaults is 1, iopt_get_default gets it
// before the dialog opens, so a cancel keeps what that call stored.
bool iopt_Dlg(ImgoraOptions* out, int32_t fmt, void* parent, int32_t defaults)
{
    if (!out || !iopt_bDlg(fmt))
        return false;
    if (defaults == 1)
        iopt_get_default(out, fmt);
    QDialog dialog(static_cast<QWidget*>(parent));
    dialog.setObjectName(QStringLiteral("ImgoraOptions"));
    const ImgoraFmtInfo* info = Imgora_GetFmtInfo(fmt);
    dialog.setWindowTitle(QStringLiteral("%1 Options").arg(QString::fromUtf16(info->name)));
    auto* form = new QFormLayout(&dialog);
    QSpinBox* number = nullptr;
    QComboBox* method = nullptr;
    QCheckBox* lossless = nullptr;
    switch (fmt) {
    case ImgoraJpeg:
    case ImgoraWebp:
        number = new WholeNumberSpinBox(&dialog);
        number->setRange(1, 100);
        // A value outside 1 to 100 shows as 90. A WebP value of 101 therefore ticks Lossless and
        // leaves 90 waiting in the disabled box for when the tick is removed.
        number->setValue(out->word >= 1 && out->word <= 100 ? int(out->word) : 90);
        form->addRow(QStringLiteral("Quality"), number);
        if (fmt == ImgoraWebp) {
            lossless = new QCheckBox(QStringLiteral("Lossless"), &dialog);
            lossless->setChecked(out->word > 100);
            QObject::connect(lossless, &QCheckBox::toggled, number, &QWidget::setDisabled);
            // The connection reacts only to later toggles, and setChecked ran before it was made,
            // so the starting state is set by hand.
            number->setDisabled(lossless->isChecked());
            form->addRow(lossless);
        }
        break;
    case ImgoraPng:
        number = new WholeNumberSpinBox(&dialog);
        number->setRange(0, 9);
        number->setValue(int(std::min<uint32_t>(out->word, 9)));
        form->addRow(QStringLiteral("Compression level"), number);
        break;
    case ImgoraTiff:
        method = new QComboBox(&dialog);
        method->addItems(
            {QStringLiteral("None"), QStringLiteral("LZW"), QStringLiteral("Deflate")});
        // The list index is itself the stored value (0 None, 1 LZW, 2 Deflate), so reordering the
        // entries changes what existing options mean. Larger values show as Deflate.
        method->setCurrentIndex(int(std::min<uint32_t>(out->word, 2)));
        form->addRow(QStringLiteral("Compression"), method);
        break;
    case ImgoraJpeg2000:
        number = new WholeNumberSpinBox(&dialog);
        number->setRange(1, 1000);
        number->setValue(out->word >= 1 && out->word <= 1000 ? int(out->word) : 1000);
        form->addRow(QStringLiteral("Quality (1000 = best)"), number);
        break;
    default:
        return false;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Lossless is tested first because number is set for WebP too. 101 lies just above the quality
    // range, and the check for more than 100 reads it back as lossless.
    if (lossless && lossless->isChecked())
        out->word = 101;
    else if (number)
        out->word = uint32_t(number->value());
    else if (method)
        out->word = uint32_t(method->currentIndex());
    if (defaults == 1)
        iopt_set_default(out, fmt);
    return true;
}
