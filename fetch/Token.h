#pragma once
// The key that lets a fetch read the network's telemetry list. It is a password: it travels only
// in the request header, is read from a file or conf.ini (never from the command line, which
// other users of the computer can read), and a conf.ini written with it is the owner's alone.
#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvik::fetch {

struct TokenRead {
    std::optional<QByteArray> token;
    QString error;    // why there is none
    QString warning;  // e.g. the file is readable by other users
};

// The token in the file at path: its first line, blanks around it dropped.
TokenRead ReadTokenFile(const QString& path);

// SATNOGS_TOKEN of a conf.ini text, read by the one parser (settings/ConfText.h); nothing when
// absent or empty.
std::optional<QByteArray> TokenFromConfText(const QString& confText);

}  // namespace tarvik::fetch
