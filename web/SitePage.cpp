/*
 * Gives a site file's media type by matching its name's ending against six endings, the text types
 * marked utf-8, and falls back to application/octet-stream.
 */
#include "web/SitePage.h"

#include <array>
#include <utility>

namespace tarvik::web {

std::string_view MediaType(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTypes = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "application/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".jpg", "image/jpeg"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // The size check keeps substr in range; the match is case-sensitive, so "A.JS" falls back to
    // octet-stream.
    for (const auto& [ending, type] : kTypes)
        if (name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending) return type;
    return "application/octet-stream";
}

}  // namespace tarvik::web
