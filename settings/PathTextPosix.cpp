/*
 * Converts paths between QString and the byte names of a POSIX file system without losing any
 * byte. FromFsPath decodes each valid UTF-8 sequence and carries every other byte as the lone
 * surrogate 0xDC00 plus that byte. ToFsPath reverses this: it writes such surrogates back as the
 * raw byte and encodes everything else as UTF-8. CorePathText and ArgumentsAsPaths are built on
 * these two, while FromNativeText decodes the core's texts with the locale's encoding instead.
 */
#include "settings/PathText.h"

#include "export/FilePlatform.h"

#include <QDir>
#include <QFile>

#include <system_error>

namespace tarvik {

namespace {
// Only bytes 0x80..0xFF are ever escaped, because ASCII bytes are always valid UTF-8, so
// U+DC80..U+DCFF is the whole escape range.
constexpr char16_t kEscapedByte = 0xDC00;  // + the byte, for 0x80..0xFF

// The length of the valid UTF-8 sequence at the start of bytes, 0 when it is not one.
std::size_t ValidUtf8Length(const unsigned char* bytes, std::size_t available) {
    const unsigned char lead = bytes[0];
    // An ASCII byte is a sequence of its own; a stray continuation byte or a lead of C0, C1 or
    // F5..FF falls through with length 0.
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    char32_t code = 0;
    // Leads C0 and C1 are left out because they could only start an overlong two-byte form of
    // ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    // A sequence cut off by the end of the name is invalid, so its bytes get escaped one by one.
    if (length == 0 || available < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (bytes[k] & 0x3F);
    }
    // Rejects overlong three-byte forms and encoded surrogates such as ED A0 80 (U+D800), which
    // would otherwise collide with the escapes.
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    // Rejects overlong four-byte forms and values above U+10FFFF, which a lead of F4 followed by
    // 90 or more would give.
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t code) {
    // fromUcs4 gives a surrogate pair for a code point above U+FFFF, and toUtf8 encodes that pair
    // as one four-byte sequence.
    QString one = QString::fromUcs4(&code, 1);
    out += one.toUtf8().toStdString();
}
}  // namespace

std::filesystem::path ToFsPath(const QString& path) {
    std::string bytes;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A proper surrogate pair is one code point above U+FFFF and is written as its four UTF-8
        // bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(c, path[++i].unicode()));
        } else if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF) {
            bytes.push_back(static_cast<char>(c - kEscapedByte));
        } else if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else {
            // Any other lone surrogate has no byte of its own and becomes U+FFFD.
            AppendUtf8(bytes, QChar::isSurrogate(c) ? char32_t{0xFFFD} : char32_t{c});
        }
    }
    return std::filesystem::path(bytes);
}

QString FromFsPath(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    QString out;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = ValidUtf8Length(data + i, bytes.size() - i);
        if (length == 0) {
            // An invalid byte is kept as its escape (0xFF becomes U+DCFF), and decoding resumes at
            // the next byte.
            out += QChar(static_cast<char16_t>(kEscapedByte + data[i++]));
            continue;
        }
        out += QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(length));
        i += length;
    }
    return out;
}

std::string CorePathText(const QString& path) { return platform::TextFromPath(ToFsPath(path)); }

// The core's texts are the names' bytes, in the locale's encoding.
QString FromNativeText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList ArgumentsAsPaths(int argc, char** argv) {
    QStringList arguments;
    // Starts at 1 to leave out the program's name; each argument's bytes go through FromFsPath so
    // that a name in invalid UTF-8 survives.
    for (int i = 1; i < argc; ++i) arguments.push_back(FromFsPath(std::filesystem::path(argv[i])));
    return arguments;
}

QString CurrentFolderText() {
    const QString folder = QDir::currentPath();
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // Qt's spelling is encoded back with the locale and compared with the system's bytes. On an
    // error or a mismatch, "." names the same folder without needing its spelling.
    if (ec || QFile::encodeName(folder).toStdString() != cwd.native()) return QStringLiteral(".");
    return folder;
}

}  // namespace tarvik
