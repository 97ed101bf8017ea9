#pragma once
// A telemetry server the test starts on 127.0.0.1: it answers each request by hand as the test
// scripts it, so the sender meets refusals, silence, huge replies and garbage on demand.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <deque>
#include <ostream>
#include <functional>
#include <vector>

#include "tests/WaitFor.h"

namespace tarvik::testing {

struct ServerReply {
    enum Kind { Answer, Silent, Garbage, Huge };
    Kind kind = Answer;
    int status = 201;
    QByteArray body = "{\"created\": true}";
    QByteArray headers = {};  // more header lines, each ending in CR LF
};

struct ReceivedRequest {
    QByteArray method, path, contentType, body;
    QMap<QString, QString> form;  // the decoded form fields
};

class LoopbackServer : public QObject {
public:
    LoopbackServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) Accept(socket);
        });
    }

    ~LoopbackServer() override {
        // The sockets go with this object; none of them may report to it on the way.
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* socket : sockets) socket->disconnect(this);
    }

    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/api/telemetry/";
    }
    // Replies for the next requests, in order; once they are used up every request gets a 201.
    void Script(std::vector<ServerReply> replies) { script_.assign(replies.begin(), replies.end()); }

    const std::vector<ReceivedRequest>& Requests() const { return requests_; }
    int mostOpenAtOnce = 0;  // requests received and not yet answered, at their highest

private:
    struct Connection {
        QByteArray data;
        bool answered = false;  // a request came in (every connection carries one)
        bool waiting = false;   // ... and has no reply yet
    };

    void Accept(QTcpSocket* socket) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (connections_.value(socket).waiting) --open_;
            connections_.remove(socket);
            socket->deleteLater();
        });
    }

    void Read(QTcpSocket* socket) {
        Connection& c = connections_[socket];
        if (c.answered) return;
        c.data += socket->readAll();
        const qsizetype headEnd = c.data.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        ReceivedRequest request = ParseHead(c.data.left(headEnd));
        const qsizetype length = ContentLength(c.data.left(headEnd));
        if (c.data.size() - headEnd - 4 < length) return;
        request.body = c.data.mid(headEnd + 4, length);
        request.form = ParseForm(request.body);
        requests_.push_back(request);
        c.answered = true;
        c.waiting = true;
        ++open_;
        mostOpenAtOnce = std::max(mostOpenAtOnce, open_);
        const ServerReply reply = script_.empty() ? ServerReply{} : script_.front();
        if (!script_.empty()) script_.pop_front();
        Answer(socket, reply);
    }

    void Answer(QTcpSocket* socket, const ServerReply& reply) {
        if (reply.kind == ServerReply::Silent) return;  // the client's timeout has to end it
        connections_[socket].waiting = false;
        --open_;
        if (reply.kind == ServerReply::Garbage) {
            socket->write("\x01\x02 this is no HTTP at all \xff\xfe\r\n\r\n");
        } else if (reply.kind == ServerReply::Huge) {
            const QByteArray chunk(256 * 1024, 'x');
            socket->write("HTTP/1.1 201 Created\r\nContent-Length: 268435456\r\n\r\n");
            socket->write(chunk);
        } else {
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Reason\r\nContent-Type: text/plain\r\n" +
                          reply.headers +
                          "Content-Length: " + QByteArray::number(reply.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + reply.body);
        }
        socket->disconnectFromHost();
    }

    static ReceivedRequest ParseHead(const QByteArray& head) {
        ReceivedRequest r;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-type:")) r.contentType = line.mid(13).trimmed();
        return r;
    }
    static qsizetype ContentLength(const QByteArray& head) {
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:")) return line.mid(15).trimmed().toLongLong();
        return 0;
    }
    static QMap<QString, QString> ParseForm(const QByteArray& body) {
        QMap<QString, QString> form;
        for (QByteArray pair : body.split('&')) {
            pair.replace('+', ' ');
            const qsizetype eq = pair.indexOf('=');
            form[QUrl::fromPercentEncoding(pair.left(eq))] = QUrl::fromPercentEncoding(pair.mid(eq + 1));
        }
        return form;
    }

    QTcpServer server_;
    QMap<QTcpSocket*, Connection> connections_;
    std::deque<ServerReply> script_;
    std::vector<ReceivedRequest> requests_;
    int open_ = 0;
};

}  // namespace tarvik::testing
