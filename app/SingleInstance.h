// One running instance per user: a local socket server the second start hands its path to.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;

// The display and login session this copy runs in, as a name part.
QString CurrentSessionKey();
// The name of the instance server: per product, user, display and session.
QString SingleInstanceName(const QString& product);

// What travels from the second start to the first: a path to open, nothing else.
QByteArray EncodeHandOver(const QString& path);
// Nothing for a malformed or oversized message.
std::optional<QString> DecodeHandOver(const QByteArray& bytes);
inline constexpr int MaxHandOverPathBytes = 32768;

// The first instance's end. Each hand-over calls onHandOver with the path (possibly empty:
// a plain second start) on the UI thread.
class SingleInstanceServer {
public:
    explicit SingleInstanceServer(std::function<void(const QString& path)> onHandOver);
    ~SingleInstanceServer();
    SingleInstanceServer(const SingleInstanceServer&) = delete;
    SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

    // False when another instance answers on the name (it keeps it).
    bool listen(const QString& name);

private:
    std::function<void(const QString&)> m_onHandOver;
    std::unique_ptr<QLocalServer> m_server;
};

// The second start's end: true when a first instance took the path within the timeout.
bool HandOverToRunningInstance(const QString& name, const QString& path, int timeoutMs);
