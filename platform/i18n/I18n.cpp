// Loads language files and answers string lookups with English and key fallbacks.
#include "platform/i18n/I18n.h"

#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

// Reads a folder of JSON language files into memory and answers text lookups from one shared state
// guarded by a mutex. i18n_init parses and sorts the files without the lock, then installs the
// list and picks the current language under it. Lookups try the current language first, then
// English, and hand out copies. Before a successful init they find nothing, so i18n_string returns
// the key itself.
Q_LOGGING_CATEGORY(lcI18n, "orbelund.i18n")

namespace {

// Language files are small; anything larger is not one of ours.
constexpr qint64 MaxLanguageFileBytes = 8 * 1024 * 1024;

struct LoadedLanguage {
    I18nLanguage info;
    QHash<QString, QString> strings;
    QHash<QString, QHash<QString, QString>> dialogs; // "IDD_" name → control → text
};

// The two pointers refer to elements of languages, so any change to that vector must set them
// again under the same lock. Either may be null: english when there is no "en" file, current when
// the list is empty.
struct I18nState {
    QMutex lock;
    std::vector<LoadedLanguage> languages;
    const LoadedLanguage* current = nullptr;
    const LoadedLanguage* english = nullptr;
};

I18nState& State()
{
    static I18nState state;
    return state;
}

std::optional<LoadedLanguage> LoadLanguage(const QString& path)
{
    QString why;
    const std::optional<QByteArray> bytes = ReadFileByName(path, MaxLanguageFileBytes, &why);
    if (!bytes) {
        qCWarning(lcI18n) << "cannot read language file" << ShownFileName(path) << why;
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON whose top level is an array is refused too. A refused file costs only its own
    // language, as i18n_init goes on with the next.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcI18n) << "language file not valid JSON, skipped:" << path
                          << error.errorString();
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    LoadedLanguage language;
    language.info.key = QFileInfo(path).completeBaseName();
    language.info.displayName = root.value(QLatin1String("name")).toString(language.info.key);
    language.info.secondName = root.value(QLatin1String("englishName")).toString();
    language.info.offered = root.value(QLatin1String("offered")).toBool(true);
    const QJsonObject strings = root.value(QLatin1String("strings")).toObject();
    for (auto it = strings.begin(); it != strings.end(); ++it) {
        // A value that is not a string is left out, so its lookup falls through to English; an
        // empty string is kept and shown as empty.
        if (it.value().isString())
            language.strings.insert(it.key(), it.value().toString());
    }
    const QJsonObject dialogs = root.value(QLatin1String("dialogs")).toObject();
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it) {
        const QJsonObject controls = it.value().toObject();
        QHash<QString, QString>& texts = language.dialogs[it.key()];
        for (auto c = controls.begin(); c != controls.end(); ++c) {
            if (c.value().isString())
                texts.insert(c.key(), c.value().toString());
        }
    }
    return language;
}

const LoadedLanguage* FindLanguage(const std::vector<LoadedLanguage>& all, const QString& key)
{
    for (const auto& language : all) {
        // Ignoring case lets a setting of "zh_cn" find the file "zh_CN".
        if (language.info.key.compare(key, Qt::CaseInsensitive) == 0)
            return &language;
    }
    return nullptr;
}

} // namespace

bool i18n_init(const QString& folder, const QString& language)
{
    std::vector<LoadedLanguage> loaded;
    // By the folder's bytes: the program may be installed below a folder whose name is not text.
    QStringList files = FolderEntryNames(folder);
    files.sort();
    for (const QString& name : files) {
        const QString path = folder + u'/' + name;
        if (!name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) || !IsRegularFilePath(path))
            continue;
        if (auto lang = LoadLanguage(path))
            loaded.push_back(std::move(*lang));
    }
    // Gives de, en, fr the order en, de, fr. This must come before FindLanguage takes addresses
    // into the vector.
    std::stable_sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) {
        const bool aEnglish = a.info.key == QLatin1String("en");
        const bool bEnglish = b.info.key == QLatin1String("en");
        if (aEnglish != bEnglish)
            return aEnglish;
        return a.info.key < b.info.key;
    });

    auto& state = State();
    QMutexLocker guard(&state.lock);
    state.languages = std::move(loaded);
    state.english = FindLanguage(state.languages, QStringLiteral("en"));
    state.current = nullptr;

    if (language.isEmpty() || language.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        const QString system = QLocale::system().name(); // e.g. "de_DE"
        // The full locale name goes first, so "zh_CN" can have its own file; "de_DE" without one
        // falls back to "de".
        state.current = FindLanguage(state.languages, system);
        if (!state.current)
            state.current = FindLanguage(state.languages, system.section(QLatin1Char('_'), 0, 0));
    } else {
        // A named language is not shortened: "de_AT" with only a "de" file ends up in English.
        state.current = FindLanguage(state.languages, language);
    }
    if (!state.current)
        state.current = state.english;
    // Reached only without an English file, so the front is the first language by key.
    if (!state.current && !state.languages.empty())
        state.current = &state.languages.front();
    // True tells that some language loaded, not that the requested one was found.
    return !state.languages.empty();
}

std::optional<QString> i18n_find(const QString& key)
{
    auto& state = State();
    QMutexLocker guard(&state.lock);
    for (const LoadedLanguage* language : {state.current, state.english}) {
        if (!language)
            continue;
        const auto it = language->strings.constFind(key);
        if (it != language->strings.constEnd())
            return *it;
    }
    return std::nullopt;
}

QString i18n_string(const QString& key)
{
    // Takes no lock itself: i18n_find does, and the mutex is not recursive.
    return i18n_find(key).value_or(key);
}

std::optional<QString> i18n_dialog_text(const QString& dialog, const QString& control)
{
    auto& state = State();
    QMutexLocker guard(&state.lock);
    for (const LoadedLanguage* language : {state.current, state.english}) {
        if (!language)
            continue;
        const auto d = language->dialogs.constFind(dialog);
        // The fallback works per control, so a partly translated dialog shows its remaining texts
        // in English.
        if (d == language->dialogs.constEnd())
            continue;
        const auto it = d->constFind(control);
        if (it != d->constEnd())
            return *it;
    }
    return std::nullopt;
}

QString i18n_dlgtext(const QString& key)
{
    return i18n_string(key);
}

I18nLanguage i18n_current()
{
    auto& state = State();
    QMutexLocker guard(&state.lock);
    if (state.current)
        return state.current->info;
    // With no language loaded, callers still get a usable entry.
    I18nLanguage english;
    english.key = QStringLiteral("en");
    english.displayName = QStringLiteral("English");
    return english;
}

std::vector<I18nLanguage> i18n_list()
{
    auto& state = State();
    QMutexLocker guard(&state.lock);
    // Languages with offered false are included; the caller has to filter them.
    std::vector<I18nLanguage> list;
    for (const auto& language : state.languages)
        list.push_back(language.info);
    return list;
}
