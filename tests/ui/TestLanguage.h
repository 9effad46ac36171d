// Language files written for one test: English and an optional second language.
#pragma once

#include "platform/i18n/I18n.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

// Writes <lang>.json files with the given strings into a temporary folder and selects lang.
inline std::unique_ptr<QTemporaryDir>
UseTestLanguage(const std::string& lang,
                const std::map<std::string, std::map<std::string, std::string>>& files)
{
    auto dir = std::make_unique<QTemporaryDir>();
    for (const auto& [key, strings] : files) {
        QJsonObject table;
        for (const auto& [id, text] : strings)
            table.insert(QString::fromStdString(id), QString::fromStdString(text));
        QJsonObject root;
        root.insert(QStringLiteral("name"), QString::fromStdString(key));
        root.insert(QStringLiteral("strings"), table);
        QFile file(QDir(dir->path()).filePath(QString::fromStdString(key) + ".json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(root).toJson());
    }
    i18n_init(dir->path(), QString::fromStdString(lang));
    return dir;
}
