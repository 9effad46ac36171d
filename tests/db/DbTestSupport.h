// Shared by the database tests: messages captured instead of shown, English texts, a profile
// in a temporary folder and a password store that lives in memory.
#pragma once

#include "db/DbPasswordStore.h"
#include "db/DbUi.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// A QString from UTF-8 text.
inline QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// Installs hooks that record every message and answer questions as told, and loads the
// English texts; the previous hooks come back at the end.
class CapturedDbUi {
public:
    CapturedDbUi();
    ~CapturedDbUi();
    CapturedDbUi(const CapturedDbUi&) = delete;
    CapturedDbUi& operator=(const CapturedDbUi&) = delete;

    QStringList messages;
    QStringList questions;
    bool answerYes = true;
    std::optional<QString> typedPassword; // what the password question returns
    int passwordQuestions = 0;
    int framesOpened = 0;
    int framesClosed = 0;
};

// The localised text of a key (English).
QString Text(const char* key);

// A secret store in memory, available or not.
class MemoryPasswordStore final : public DbPasswordStore {
public:
    explicit MemoryPasswordStore(bool isAvailable) : m_available(isAvailable) {}
    bool available() override { return m_available; }
    bool store(const DbConnectionValues& key, const QString& password) override;
    std::optional<QString> lookup(const DbConnectionValues& key) override;
    void erase(const DbConnectionValues& key) override;

    std::map<QString, QString> secrets;

private:
    static QString Key(const DbConnectionValues& v);
    bool m_available;
};
