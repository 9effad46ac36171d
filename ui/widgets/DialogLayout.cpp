// Control ids and localised dialog layouts.
#include "ui/widgets/DialogLayout.h"

#include "platform/i18n/I18n.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>

namespace {

// Keeps each control's numeric id in a dynamic property on the widget itself, so any QWidget can
// carry one without a subclass. i18n_dialog walks the dialog's descendants, turns each id into a
// key of the layout table and overwrites the text set in code, so ids have to be in place before
// it runs.
const char* const IdProperty = "orbControlId";

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
}

} // namespace

void SetControlId(QWidget* control, int id)
{
    control->setProperty(IdProperty, id);
}

int ControlId(const QWidget* control)
{
    // An unset property reads as an invalid QVariant, which keeps "no id" (-1) apart from a stored
    // 0.
    const QVariant v = control->property(IdProperty);
    return v.isValid() ? v.toInt() : -1;
}

void i18n_dialog(QWidget* dialog, const QString& idd)
{
    if (auto caption = i18n_dialog_text(idd, QStringLiteral("caption"));
        caption && !caption->isEmpty())
        dialog->setWindowTitle(*caption);
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        const int id = ControlId(control);
        if (id < 0)
            continue;
        // Statics share one id, so the number could not tell them apart; a static without an
        // object name is skipped.
        const QString key = id == IDC_STATIC ? control->objectName() : QString::number(id);
        if (key.isEmpty())
            continue;
        if (auto text = i18n_dialog_text(idd, key); text && !text->isEmpty())
            SetControlText(control, *text);
    }
}

QString LocalizedUnlessEnglish(const char* key, const QString& english)
{
    if (i18n_current().key == QLatin1String("en"))
        return english;
    const std::optional<QString> text = i18n_find(QString::fromLatin1(key));
    return text && !text->isEmpty() ? *text : english;
}
