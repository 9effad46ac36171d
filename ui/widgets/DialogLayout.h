// Dialog layouts built in code: control ids on widgets, lookup by id, and the localised texts
// of an "IDD_" layout applied over the English texts the code gives.
#pragma once

#include <QString>
#include <QWidget>

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = 0xFFFF;

// A control's id (the dialog template's control id); -1 when it has none.
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);

// The first descendant of dialog with that id and type, or null.
template <class T> T* GetDlgItem(const QWidget* dialog, int id)
{
    for (T* w : dialog->findChildren<T*>()) {
        if (ControlId(w) == id)
            return w;
    }
    return nullptr;
}

// Applies the localised layout of the dialog's "IDD_" name: the caption becomes the window
// title and each control with an id takes the text its id names in the layout table (statics
// are named by their object name). Controls without a localised text keep the code's English.
void i18n_dialog(QWidget* dialog, const QString& idd);

// A localised text by "ids_" key when the UI language is not English and the text is not
// empty; else the given English text (the toolkit's own texts stay in English).
QString LocalizedUnlessEnglish(const char* key, const QString& english);
