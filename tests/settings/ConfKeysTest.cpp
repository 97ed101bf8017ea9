// conf.ini's keys against what the user reads about them: the window's man page names each key of
// the catalogue, and no key the catalogue lacks.
#include "settings/ConfKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace tarvik {
namespace {

std::string ConfIniParagraph() {
    std::ifstream in(std::filesystem::path(TARVIK_SOURCE_DIR) / "dist" / "tarvik-decoder.1");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    const std::size_t start = text.find(".I conf.ini");
    return text.substr(start, text.find(".TP", start) - start);
}

TEST(ConfKeys, TheManPageNamesEveryKeyAndNoOther) {
    const std::string paragraph = ConfIniParagraph();
    std::set<std::string> named;
    const std::regex key(R"(\.BR? ([A-Z][A-Z_]+[A-Z]))");
    for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), key); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != "YES" && (*it)[1] != "NO") named.insert((*it)[1]);
    std::set<std::string> catalogue;
    for (const conf::KeyInfo& info : conf::kCatalogue) catalogue.insert(std::string(info.name.data(), info.name.size()));
    EXPECT_EQ(named, catalogue);
}

}  // namespace
}  // namespace tarvik
