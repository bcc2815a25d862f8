#include "app/single_instance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include "app/hand_over_place.h"

namespace kelvo {

namespace {

constexpr int kPatienceMs = 5000;

// Files as raw bytes, as names come from the command line.
QByteArray Encode(const std::vector<std::string>& files) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << static_cast<quint32>(files.size());
    for (const std::string& file : files)
        out << QByteArray(file.data(), static_cast<qsizetype>(file.size()));
    return message;
}

bool OfThisUser(const QLocalSocket& socket) {
    return PeerUser(static_cast<int>(socket.socketDescriptor())) == ::geteuid();
}

}  // namespace

TSingleInstance::TOutcome TSingleInstance::HandOver(const QString& channel,
                                                    const std::vector<std::string>& files) {
    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(kPatienceMs)) return TOutcome::NobodyThere;
    if (!OfThisUser(socket)) {
        socket.abort();
        return TOutcome::OtherUser;
    }
    socket.write(Encode(files));
    if (!socket.waitForBytesWritten(kPatienceMs)) return TOutcome::NobodyThere;
    // The running program closes once it has read everything.
    socket.waitForDisconnected(kPatienceMs);
    return TOutcome::Taken;
}

TSingleInstance::TSingleInstance(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Listen(const QString& channel) {
    // Listening with access options renames a fresh socket over any old one, so
    // a program that answers is asked first; one that ended without closing
    // left a stale channel, which is taken over.
    QLocalSocket probe;
    probe.connectToServer(channel);
    if (probe.waitForConnected(kPatienceMs / 5)) return false;
    if (server_->listen(channel)) return true;
    QLocalServer::removeServer(channel);
    return server_->listen(channel);
}

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!OfThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            quint32 count = 0;
            in >> count;
            std::vector<std::string> files;
            for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
                QByteArray file;
                in >> file;
                files.emplace_back(file.constData(), static_cast<std::size_t>(file.size()));
            }
            if (!in.commitTransaction()) return;  // the rest is still on its way
            socket->disconnectFromServer();
            if (OnFilesHandedOver) OnFilesHandedOver(files);
        });
    }
}

}  // namespace kelvo
