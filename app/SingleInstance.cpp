// Single instance over QLocalServer/QLocalSocket: the path of a second start goes to the first.
#include "app/SingleInstance.h"

#include "platform/win/FileNameText.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace {

constexpr char Magic[8] = {'O', 'R', 'B', 'O', 'P', 'E', 'N', '1'};
constexpr int HeaderBytes = 12; // magic and a 32-bit little-endian length

} // namespace

QString CurrentSessionKey()
{
    // A copy on another display or in another login session is another instance: a file
    // handed to it would open where its user cannot see it.
    QString key = qEnvironmentVariable("XDG_SESSION_ID") + QLatin1Char('-') +
                  qEnvironmentVariable("WAYLAND_DISPLAY") + QLatin1Char('-') +
                  qEnvironmentVariable("DISPLAY");
    for (QChar& c : key)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return key;
}

QString SingleInstanceName(const QString& product)
{
    return QStringLiteral("{1330F37E-709F-44BF-850A-EF43FBFD1662}-%1-%2-%3")
        .arg(product)
        .arg(static_cast<qulonglong>(getuid()))
        .arg(CurrentSessionKey());
}

QByteArray EncodeHandOver(const QString& path)
{
    // The path's own bytes: a name that is not text arrives as the same name.
    const QByteArray utf8 = EncodeFileNameQt(path).left(MaxHandOverPathBytes);
    QByteArray out(Magic, sizeof Magic);
    const uint32_t n = static_cast<uint32_t>(utf8.size());
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    out.append(utf8);
    return out;
}

std::optional<QString> DecodeHandOver(const QByteArray& bytes)
{
    if (bytes.size() < HeaderBytes || !bytes.startsWith(QByteArray(Magic, sizeof Magic)))
        return std::nullopt;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= uint32_t(uint8_t(bytes[8 + i])) << (8 * i);
    if (n > uint32_t(MaxHandOverPathBytes) || qsizetype(HeaderBytes + n) != bytes.size())
        return std::nullopt;
    return DecodeFileNameQt(bytes.mid(HeaderBytes, n));
}

SingleInstanceServer::SingleInstanceServer(std::function<void(const QString&)> onHandOver)
    : m_onHandOver(std::move(onHandOver))
{
}

SingleInstanceServer::~SingleInstanceServer() = default;

bool SingleInstanceServer::listen(const QString& name)
{
    // Someone answering on the name is a running instance; a socket file left by a crashed
    // one answers nobody and is removed.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    QLocalServer::removeServer(name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        return false;

    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > HeaderBytes + MaxHandOverPathBytes) {
                    socket->abort();
                    return;
                }
                if (std::optional<QString> path = DecodeHandOver(*buffer)) {
                    socket->write("OK", 2);
                    socket->flush();
                    socket->disconnectFromServer();
                    if (m_onHandOver)
                        m_onHandOver(*path);
                }
            });
        }
    });
    return true;
}

bool HandOverToRunningInstance(const QString& name, const QString& path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(EncodeHandOver(path));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (reply.size() < 2 && socket.waitForReadyRead(timeoutMs))
        reply.append(socket.readAll());
    return reply.startsWith("OK");
}
