#pragma once
// The page's own files (the HTML, its script and style, the chart library and its licence),
// built into the program so that a site needs nothing from outside.
#include <span>
#include <string_view>

namespace tarvik::web {

struct PageFile {
    std::string_view name;
    std::string_view content;
};

std::span<const PageFile> PageFiles();

// The media type of a site file by its name's ending. Those of scripts and data are ones the HTTP
// library does not compress by itself (its brotli at the highest quality takes a fifth of a second
// for a season's manifest): the server compresses them with gzip instead.
std::string_view MediaType(std::string_view name);

}  // namespace tarvik::web
