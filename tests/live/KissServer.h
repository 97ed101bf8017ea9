#pragma once
// A KISS server on the loopback interface for the tests: it sends each connection the next script
// of chunks, then closes it or keeps it open.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/WaitFor.h"

namespace tarvik::testing {

// Cuts bytes into chunks of 1 to maxChunk bytes, the same cut for the same seed.
inline std::vector<std::string> RandomChunks(const std::string& bytes, std::size_t maxChunk, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> size(1, maxChunk);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(size(rng), bytes.size() - at);
        chunks.push_back(bytes.substr(at, n));
        at += n;
    }
    return chunks;
}

struct ConnectionScript {
    std::vector<std::string> chunks;
    bool closeAfter = true;
};

class KissServer {
public:
    KissServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { serve(); });
    }
    bool listen(quint16 port = 0) { return server_.listen(QHostAddress(QHostAddress::LocalHost), port); }
    quint16 port() const { return server_.serverPort(); }
    void close() { server_.close(); }
    void add(ConnectionScript script) { scripts_.push_back(std::move(script)); }
    int connections() const { return connections_; }
    // More bytes on the newest connection, when it is still open.
    void sendMore(const std::string& bytes) {
        if (!last_) return;
        last_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        last_->flush();
    }

private:
    void serve() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            last_ = socket;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (scripts_.empty()) continue;
            const ConnectionScript script = scripts_.front();
            scripts_.pop_front();
            for (const auto& chunk : script.chunks) {
                socket->write(chunk.data(), static_cast<qint64>(chunk.size()));
                socket->flush();  // one segment per chunk where the stack allows: small reads on the other side
            }
            if (script.closeAfter) socket->disconnectFromHost();
        }
    }

    QTcpServer server_;
    std::deque<ConnectionScript> scripts_;
    int connections_ = 0;
    QPointer<QTcpSocket> last_;
};

}  // namespace tarvik::testing
