#pragma once
// A telemetry list server on 127.0.0.1 that behaves as the network's does: the token in the
// Authorization header, 400 without a satellite, start and end filters on the receive time, 25
// frames a page newest first behind an opaque cursor, 429 with Retry-After when asked too often,
// and a server error now and then. Older servers answer with one plain list; it can do that too.
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing {

struct ListedFrame {
    QJsonObject json;          // as the server lists it
    std::int64_t receivedMs;   // its timestamp, for the filters and the order
};

struct ListRequest {
    QByteArray target;         // path and query as sent
    QByteArray authorization;  // the header's value
    int status = 0;            // what the server answered
};

class TelemetryListServer : public QObject {
public:
    static constexpr int kPageSize = 25;

    explicit TelemetryListServer(QByteArray token) : token_(std::move(token)) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) Accept(socket);
        });
    }
    ~TelemetryListServer() override {
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->disconnect(this);
    }

    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/api/telemetry/";
    }
    void SetFrames(std::vector<ListedFrame> frames) {
        frames_ = std::move(frames);
        std::stable_sort(frames_.begin(), frames_.end(),
                         [](const ListedFrame& a, const ListedFrame& b) { return a.receivedMs > b.receivedMs; });
    }

    // Every throttleEvery-th request is answered 429 with Retry-After: 1, every failEvery-th 503
    // (0: never). The requests counted are all of them, refused ones included.
    int throttleEvery = 0;
    int failEvery = 0;
    bool plainList = false;   // answer as an older server: the whole list, no cursor
    int forcedStatus = 0;     // answer every request with this status (a redirect goes to /moved/)
    std::string nextBase;     // where the next pages are said to be (empty: here)
    // Called after each page is sent, with the number of pages sent so far.
    std::function<void(int)> onPage;

    const std::vector<ListRequest>& Requests() const { return requests_; }
    int Pages() const { return pages_; }

private:
    void Accept(QTcpSocket* socket) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray& data = pending_[socket];
            data += socket->readAll();
            const qsizetype headEnd = data.indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            const QByteArray head = data.left(headEnd);
            data.clear();
            Answer(socket, head);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.erase(socket);
            socket->deleteLater();
        });
    }

    void Answer(QTcpSocket* socket, const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        ListRequest request;
        request.target = lines.value(0).trimmed().split(' ').value(1);
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("authorization:")) request.authorization = line.mid(14).trimmed();
        const int number = static_cast<int>(requests_.size()) + 1;
        QByteArray extra, body;
        int status = 200;
        if (forcedStatus != 0) {
            status = forcedStatus;
            body = "{\"detail\": \"scripted\"}";
            if (status >= 300 && status < 400) extra = "Location: /moved/\r\n";
        } else if (request.authorization.isEmpty()) {
            status = 401;
            body = "{\"detail\": \"Authentication credentials were not provided.\"}";
        } else if (request.authorization != "Token " + token_) {
            status = 403;
            body = "{\"detail\": \"Invalid token.\"}";
        } else if (throttleEvery > 0 && number % throttleEvery == 0) {
            status = 429;
            extra = "Retry-After: 1\r\n";
            body = "{\"detail\": \"Request was throttled. Expected available in 1 second.\"}";
        } else if (failEvery > 0 && number % failEvery == 0) {
            status = 503;
            body = "<html>Service Unavailable</html>";
        } else {
            status = List(request.target, body, extra);
        }
        request.status = status;
        requests_.push_back(request);
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Reason\r\nContent-Type: application/json\r\n" + extra +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        if (status == 200) {
            ++pages_;
            if (onPage) onPage(pages_);
        }
    }

    // The page the query asks for; its status.
    int List(const QByteArray& target, QByteArray& body, QByteArray& extra) {
        const QUrl url(QString::fromUtf8(target));
        const QUrlQuery query(url);
        if (!query.hasQueryItem(QStringLiteral("satellite"))) {
            body = "{\"satellite\": [\"This field is required.\"]}";
            return 400;
        }
        const QString satellite = query.queryItemValue(QStringLiteral("satellite"));
        std::int64_t start = INT64_MIN, end = INT64_MAX;
        if (!Bound(query, QStringLiteral("start"), start) || !Bound(query, QStringLiteral("end"), end)) {
            body = "{\"start\": [\"Enter a valid date/time.\"]}";
            return 400;
        }
        std::vector<const ListedFrame*> matching;
        for (const ListedFrame& f : frames_)
            if (QString::number(f.json.value(QStringLiteral("norad_cat_id")).toInt()) == satellite &&
                f.receivedMs >= start && f.receivedMs <= end)
                matching.push_back(&f);
        QJsonArray results;
        if (plainList) {
            for (const ListedFrame* f : matching) results.append(f->json);
            body = QJsonDocument(results).toJson();
            return 200;
        }
        // The cursor is opaque to the client: here the offset, reversed and wrapped in base64.
        const QByteArray cursor = query.queryItemValue(QStringLiteral("cursor")).toLatin1();
        QByteArray decoded = QByteArray::fromBase64(cursor, QByteArray::Base64UrlEncoding);
        std::reverse(decoded.begin(), decoded.end());
        const std::size_t offset = cursor.isEmpty() ? 0 : decoded.mid(2).toULongLong();
        for (std::size_t i = offset; i < matching.size() && i < offset + kPageSize; ++i) results.append(matching[i]->json);
        QJsonObject page;
        page.insert(QStringLiteral("previous"), QJsonValue::Null);
        page.insert(QStringLiteral("next"), QJsonValue::Null);
        if (offset + kPageSize < matching.size()) {
            QByteArray next = "o=" + QByteArray::number(static_cast<qulonglong>(offset + kPageSize));
            std::reverse(next.begin(), next.end());
            QUrlQuery nextQuery(query);
            nextQuery.removeAllQueryItems(QStringLiteral("cursor"));
            nextQuery.addQueryItem(QStringLiteral("cursor"), QString::fromLatin1(next.toBase64(QByteArray::Base64UrlEncoding)));
            QUrl nextUrl(QString::fromStdString(nextBase.empty() ? Url() : nextBase));
            nextUrl.setQuery(nextQuery);
            page.insert(QStringLiteral("next"), nextUrl.toString(QUrl::FullyEncoded));
            extra = "Link: <" + nextUrl.toEncoded() + ">; rel=\"next\"\r\n";
        }
        page.insert(QStringLiteral("results"), results);
        body = QJsonDocument(page).toJson();
        return 200;
    }

    // The filter's time into bound when given; false when it is no ISO time.
    static bool Bound(const QUrlQuery& query, const QString& name, std::int64_t& bound) {
        if (!query.hasQueryItem(name)) return true;
        const QDateTime at = QDateTime::fromString(query.queryItemValue(name, QUrl::FullyDecoded), Qt::ISODateWithMs);
        if (!at.isValid()) return false;
        bound = at.toMSecsSinceEpoch();
        return true;
    }

    QByteArray token_;
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<ListedFrame> frames_;
    std::vector<ListRequest> requests_;
    int pages_ = 0;
};

}  // namespace tarvik::testing
