// User-interface strings by key from the language files res/i18n/<lang>.json.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One language file as the language list offers it.
struct I18nLanguage {
    bool offered = true; // shown in the language choice
    QString key;         // "en", "de", "zh_CN" …: the file's base name
    QString displayName; // the language's own name
    QString secondName;  // its name in English, empty when the same
};

// Reads the language list from folder and selects a language: "auto" (or an
// empty name) takes the system locale's language when a file exists for it,
// else English. Returns false when the folder holds no usable language file;
// every lookup then returns its key. Files that cannot be parsed are skipped
// with a warning.
bool i18n_init(const QString& folder, const QString& language);

// The text of key in the current language, else in English, else the key
// itself, so a missing text shows up on screen instead of failing.
QString i18n_string(const QString& key);
// The same lookup that tells a missing text apart.
std::optional<QString> i18n_find(const QString& key);
// A dialog or control text by key; the same table as strings.
QString i18n_dlgtext(const QString& key);
// A text of a dialog layout: the file's "dialogs" table holds per "IDD_" name the caption
// ("caption") and control texts by control id ("1138"). Current language, else English.
std::optional<QString> i18n_dialog_text(const QString& dialog, const QString& control);

// The language in use (key "en" before init).
I18nLanguage i18n_current();
// Every language found by i18n_init, English first, then by key.
std::vector<I18nLanguage> i18n_list();
