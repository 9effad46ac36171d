// Captured messages, English texts and the in-memory password store of the database tests.
#include "DbTestSupport.h"

#include "db/DbConnectionString.h"
#include "platform/i18n/I18n.h"

#include <QDir>

namespace {

void LoadEnglish()
{
    // The static makes the load run once per process, however many tests ask for a text; the
    // folder is res/i18n under ORB_SOURCE_DIR.
    static const bool loaded = [] {
        const QString source = qEnvironmentVariable("ORB_SOURCE_DIR");
        return i18n_init(QDir(source).filePath(QStringLiteral("res/i18n")), QStringLiteral("en"));
    }();
    (void)loaded;
}

// One slot for the whole process, so two CapturedDbUi objects must not overlap: the second would
// save the first one's hooks over the original ones.
DbUiHooks g_saved;

} // namespace

QString Text(const char* key)
{
    LoadEnglish();
    return i18n_string(QString::fromLatin1(key));
}

CapturedDbUi::CapturedDbUi()
{
    LoadEnglish();
    g_saved = DbUi();
    DbUiHooks hooks;
    // The hooks hold this object's address, so they must be replaced before it dies, which the
    // destructor does.
    hooks.showMessage = [this](const QString& text) { messages << text; };
    hooks.askYesNo = [this](const QString& text) {
        questions << text;
        return answerYes;
    };
    hooks.askPassword = [this](const DbConnectionValues&) {
        ++passwordQuestions;
        return typedPassword;
    };
    hooks.openFrame = [this] { ++framesOpened; };
    hooks.closeFrame = [this] { ++framesClosed; };
    SetDbUiHooks(std::move(hooks));
}

CapturedDbUi::~CapturedDbUi()
{
    SetDbUiHooks(g_saved);
}

QString MemoryPasswordStore::Key(const DbConnectionValues& v)
{
    // The line breaks keep neighbouring fields apart: host "ab" with user "c" differs from host
    // "a" with user "bc".
    return v.driver + QLatin1Char('\n') + v.host + QLatin1Char('\n') + v.user + QLatin1Char('\n') +
           v.database;
}

bool MemoryPasswordStore::store(const DbConnectionValues& key, const QString& password)
{
    if (!m_available)
        return false;
    secrets[Key(key)] = password;
    return true;
}

std::optional<QString> MemoryPasswordStore::lookup(const DbConnectionValues& key)
{
    const auto it = secrets.find(Key(key));
    // An unavailable store answers as if nothing were stored, even when secrets has the entry.
    if (!m_available || it == secrets.end())
        return std::nullopt;
    return it->second;
}

void MemoryPasswordStore::erase(const DbConnectionValues& key)
{
    secrets.erase(Key(key));
}
